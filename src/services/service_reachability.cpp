/*
 * Holds one process-wide flag and signals only its changes: a repeated note of the same outcome
 * returns early, so listeners get one signal for each switch.
 */
#include "services/service_reachability.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"

ServiceReachability &ServiceReachability::instance()
{
    static auto *reachability = new ServiceReachability;
    return *reachability;
}

void ServiceReachability::noteAnswered()
{
    if (m_reachable)
        return;
    m_reachable = true;
    emit reachabilityChanged(true);
}

void ServiceReachability::noteUnreachable()
{
    if (!m_reachable)
        return;
    m_reachable = false;
    emit reachabilityChanged(false);
}

bool ServiceReachability::isUnreachableFailure(std::exception_ptr error)
{
    if (isFailureOf<ConnectionFailure>(error))
        return true;
    // The type and status behind the pointer can only be read by rethrowing, so `error` must not
    // be null.
    try {
        std::rethrow_exception(error);
    } catch (const ServerErrorFailure &failure) {
        return failure.status() == 502 || failure.status() == 503 || failure.status() == 504;
    } catch (...) {
        return false;
    }
}
