#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

namespace Async {

// Announces the end of the process to whatever a background task may be
// waiting on, so that the task can run to its end instead of staying
// suspended (and its memory with it).
class ShutdownNotice : public QObject
{
    Q_OBJECT

public:
    static ShutdownNotice &instance();
    bool isShuttingDown() const { return m_shuttingDown; }

Q_SIGNALS:
    void started();
    void lastDetachedTaskFinished();

private:
    friend int shutdown(std::chrono::milliseconds limit);
    std::atomic_bool m_shuttingDown = false;
};

// Prints the failure of a task that nobody waits for to the console (not
// while the process is ending: a task cut short then has not failed).
void reportDetachedFailure(const QString &what, std::exception_ptr error);

// Bookkeeping of the tasks started by startDetached that have not ended.
void detachedTaskStarted();
void detachedTaskFinished();
int runningDetachedTasks();

// The clean end of the process, called once the windows are gone: announces
// the end, so that delays end at once and network calls are aborted, and runs
// the event loop until every detached task has ended or the limit has passed.
// Returns how many are still running.
int shutdown(std::chrono::milliseconds limit = std::chrono::seconds(5));

// Starts a task without waiting for it. Its failure, if any, is printed to
// the console and goes no further; this is the only place where a task is
// left to run on its own.
template<typename T>
void startDetached(QCoro::Task<T> task, QString what = {})
{
    detachedTaskStarted();
    [](QCoro::Task<T> running, QString name) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportDetachedFailure(name, std::current_exception());
        }
        detachedTaskFinished();
    }(std::move(task), std::move(what));
}

// Starts `task` as startDetached does and, when it ends well while `context`
// still exists, hands its result to `then`: how a screen goes on after a
// task without acting once it is gone.
template<typename T, typename Then>
void startThen(QCoro::Task<T> task, QObject *context, Then then, QString what = {})
{
    auto continuation = [](QCoro::Task<T> running, QPointer<QObject> alive, Then next) -> QCoro::Task<> {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(running);
            if (alive)
                next();
        } else {
            T result = co_await std::move(running);
            if (alive)
                next(std::move(result));
        }
    };
    startDetached(continuation(std::move(task), QPointer<QObject>(context), std::move(then)), std::move(what));
}

// Runs the task to its end in a nested event loop and hands back its result
// or rethrows its failure. (QCoro::waitFor of QCoro 0.8 hangs when the task
// fails; use this one.)
template<typename T>
T waitFor(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Waits for the given time on the event loop; ends at once when the process
// is ending. A zero duration waits for the next turn of the event loop.
inline QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    ShutdownNotice &notice = ShutdownNotice::instance();
    QObject::connect(&notice, &ShutdownNotice::started, &timer, [&timer] { timer.start(0); });
    timer.start(notice.isShuttingDown() ? std::chrono::milliseconds(0) : duration);
    co_await timer;
}

} // namespace Async
