#pragma once

#include "entities/failure.h"
#include "platform/json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a Qt application object (some readers log,
// and logging wants one) and the rule that a Failure is the expected answer
// to bad input, while any other exception, crash or sanitizer report is a
// finding.
namespace FuzzSupport {

inline void initApplication(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
}

// Runs the event loop for a moment, for set-up work started in the background.
inline void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Parses the bytes as a JSON object and hands it to `read`; Failures end the
// run quietly.
template<typename Read> void readObject(const uint8_t *data, size_t size, Read read)
{
    try {
        read(Json::parseObject(bytesOf(data, size)));
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
}

} // namespace FuzzSupport

#define VANTORA_FUZZ_INIT                                                                                              \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)                                                       \
    {                                                                                                                  \
        FuzzSupport::initApplication(argc, argv);                                                                      \
        return 0;                                                                                                      \
    }
