#pragma once

#include <QObject>

#include <exception>

// Whether the event service answers, as the calls with the token find it:
// each call reports its outcome here. The door decides from its local list
// while the service is unreachable, and sends its queue when it is back.
class ServiceReachability : public QObject
{
    Q_OBJECT
public:
    static ServiceReachability &instance();

    bool isReachable() const { return m_reachable; }
    // The service's own answer arrived (any status).
    void noteAnswered();
    // A call found no service: refused, dropped, timed out, or a gateway in
    // front of it said so (502, 503, 504).
    void noteUnreachable();

    // Tests: reachable again, without telling anyone.
    void resetForTests() { m_reachable = true; }

    // Whether a failure means that: the failures above, not a TLS failure,
    // a redirect or a page that is not the service's (those need staff).
    static bool isUnreachableFailure(std::exception_ptr error);

Q_SIGNALS:
    void reachabilityChanged(bool reachable);

private:
    ServiceReachability() = default;

    bool m_reachable = true;
};
