#include "services/snackbar_service.h"

#include "entities/failure.h"
#include "services/navigation_service.h"

#include <coroutine>

namespace {

// Waits until the notice drawn on the stack has left it; goes on at once
// where nothing was drawn.
class NoticeLeft
{
public:
    NoticeLeft(NavigatorState &state, QString message, bool isError)
        : m_state(state)
        , m_message(std::move(message))
        , m_isError(isError)
    {
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        return m_state.showNotice(m_message, m_isError, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }

private:
    NavigatorState &m_state;
    QString m_message;
    bool m_isError;
};

} // namespace

SnackbarEvents &SnackbarEvents::instance()
{
    static auto *events = new SnackbarEvents;
    return *events;
}

SnackbarService::SnackbarService()
{
    log.init(QStringLiteral("SnackbarService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<> SnackbarService::showSnackBar(QString message, bool isError)
{
    NavigatorState *state = NavigationService::navigatorKey().currentState();
    if (!state)
        throw Failure(QStringLiteral("Kein Navigationsstapel für die Meldung: ") + message);
    Q_EMIT SnackbarEvents::instance().noticeShown(message, isError);
    // Completes when the notice has left the stack, however it left.
    co_await NoticeLeft(*state, message, isError);
}
