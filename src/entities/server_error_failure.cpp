#include "entities/server_error_failure.h"

ServerErrorFailure::ServerErrorFailure(int status)
    : m_status(status)
{
}

QString ServerErrorFailure::displayText() const
{
    return QStringLiteral("Fehler auf dem Server (Status %1)").arg(m_status);
}

UnreadableConfirmationFailure::UnreadableConfirmationFailure(QString detail)
    : m_detail(std::move(detail))
{
}

QString UnreadableConfirmationFailure::displayText() const
{
    return QStringLiteral("Antwort des Servers unlesbar – Check-in nicht bestätigt");
}

bool isNoConnectionFailure(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionFailure &) {
        return true;
    } catch (const ServerErrorFailure &) {
        return true;
    } catch (const UnreadableConfirmationFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}
