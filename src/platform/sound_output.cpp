#include "platform/sound_output.h"

#include "platform/effect_sound_output.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
SoundOutput *&testInstance()
{
    static SoundOutput *output = nullptr;
    return output;
}
} // namespace

SoundOutput &SoundOutput::instance()
{
    if (testInstance())
        return *testInstance();
    // A child of the application object, so that its sound thread ends
    // before the application does.
    static QPointer<EffectSoundOutput> output;
    if (!output)
        output = new EffectSoundOutput(QCoreApplication::instance());
    return *output;
}

void SoundOutput::setInstanceForTests(SoundOutput *output)
{
    testInstance() = output;
}
