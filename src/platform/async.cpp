#include "platform/async.h"

#include "entities/failure.h"

#include <QCoreApplication>

#include <atomic>

namespace Async {

namespace {
std::atomic<int> g_runningDetachedTasks{0};
}

ShutdownNotice &ShutdownNotice::instance()
{
    // Never destroyed: tasks may still look at it while statics go away.
    static auto *notice = new ShutdownNotice;
    return *notice;
}

void reportDetachedFailure(const QString &what, std::exception_ptr error)
{
    if (ShutdownNotice::instance().isShuttingDown())
        return;
    const QString text = failureDisplayText(error);
    std::fprintf(stderr, "Unhandled failure in background task%s%s: %s\n",
                 what.isEmpty() ? "" : " ", qPrintable(what), qPrintable(text));
    std::fflush(stderr);
}

void detachedTaskStarted()
{
    ++g_runningDetachedTasks;
}

void detachedTaskFinished()
{
    if (--g_runningDetachedTasks == 0 && ShutdownNotice::instance().isShuttingDown())
        Q_EMIT ShutdownNotice::instance().lastDetachedTaskFinished();
}

int runningDetachedTasks()
{
    return g_runningDetachedTasks;
}

int shutdown(std::chrono::milliseconds limit)
{
    ShutdownNotice &notice = ShutdownNotice::instance();
    if (!notice.m_shuttingDown) {
        notice.m_shuttingDown = true;
        Q_EMIT notice.started();
    }
    if (runningDetachedTasks() > 0) {
        QEventLoop loop;
        QObject::connect(&notice, &ShutdownNotice::lastDetachedTaskFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        // A task may have ended while the announcement was being handled.
        if (runningDetachedTasks() > 0)
            loop.exec();
    }
    // What the ended tasks let go of with deleteLater goes now as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int left = runningDetachedTasks();
    if (left > 0)
        std::fprintf(stderr, "%d background task(s) still running at exit\n", left);
    return left;
}

} // namespace Async
