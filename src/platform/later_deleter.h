#pragma once

#include <QObject>

// A std::unique_ptr deleter for QObjects that may still be in the middle of
// emitting when their owner lets go (a reply, a keychain job, a dialog that
// a coroutine awaits): they are deleted once control is back in the event
// loop.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
