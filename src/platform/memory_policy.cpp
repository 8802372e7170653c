/*
 * Sets malloc's mmap threshold and trims the heap on a pool thread, reached through the event
 * loop, with an atomic flag merging repeated requests.
 */
#include "platform/memory_policy.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <malloc.h>

namespace {

constexpr int kMmapThresholdBytes = 1 << 20;

std::atomic<bool> g_releaseAsked {false};

} // namespace

namespace MemoryPolicy {

void apply()
{
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
}

void releaseFreedMemory()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_releaseAsked.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            QThreadPool::globalInstance()->start([] {
                // Cleared before the trim, so a request arriving during it schedules another.
                g_releaseAsked = false;
                malloc_trim(0);
            });
        },
        Qt::QueuedConnection);
}

} // namespace MemoryPolicy
