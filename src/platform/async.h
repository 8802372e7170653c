#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QEventLoop>
#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

namespace Async {

// Prints the failure of a task that nobody waits for to the console.
void reportDetachedFailure(const QString &what, std::exception_ptr error);

// Starts a task without waiting for it. Its failure, if any, is printed to
// the console and goes no further; this is the only place where a task is
// left to run on its own.
template<typename T>
void startDetached(QCoro::Task<T> task, QString what = {})
{
    [](QCoro::Task<T> running, QString name) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportDetachedFailure(name, std::current_exception());
        }
    }(std::move(task), std::move(what));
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

// Waits for the given time on the event loop.
inline QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace Async
