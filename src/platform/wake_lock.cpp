/*
 * Counts the enabled WakeLock objects in one process-wide inhibitor and turns the changes between
 * none and some into asynchronous D-Bus calls. enable() and disable() lead to switchTo() when the
 * count leaves or reaches zero, and the cookie from the Inhibit reply is what a later UnInhibit
 * must hand back. The count and the pending flag are not locked, so calls belong on one thread.
 */
#include "platform/wake_lock.h"

#include "logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kApplicationName = QStringLiteral("vantora-checkin");
const QString kReason = QStringLiteral("Check-in screen is open: guests are being scanned");

// The process-wide lock. The calls go out asynchronously; a release asked
// for while the inhibit call is still under way is sent once its cookie has
// arrived.
class ScreenSaverInhibitor
{
public:
    static ScreenSaverInhibitor &instance()
    {
        static auto *inhibitor = new ScreenSaverInhibitor;
        return *inhibitor;
    }

    void addHolder()
    {
        if (++m_holders == 1)
            switchTo(true);
    }

    void removeHolder()
    {
        if (m_holders > 0 && --m_holders == 0)
            switchTo(false);
    }

    bool isInhibiting() const { return m_cookie.has_value(); }
    WakeLock::Recorder recorder;

private:
    ScreenSaverInhibitor()
    {
        log.init(QStringLiteral("WakeLock"), QStringLiteral("initLog(): Ready to Log!"));
    }

    void switchTo(bool inhibit)
    {
        // A recorder takes the switch before any D-Bus state is touched, so isInhibiting() does
        // not follow recorded switches.
        if (recorder) {
            recorder(inhibit);
            return;
        }
        // No second Inhibit goes out while one is pending or held. Off and on again before the
        // reply: the count goes 1, 0, 1, nothing is sent, and the arriving cookie is kept.
        if (inhibit && !m_inhibitPending && !m_cookie)
            sendInhibit();
        else if (!inhibit && m_cookie)
            sendRelease();
        // Otherwise the pending inhibit reply settles it (see onInhibitReply).
    }

    void sendInhibit()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Later, so that the line is not dropped before the log handle
            // of this class is ready.
            QTimer::singleShot(0, &m_context, [this] { logUnavailable(QStringLiteral("no session bus")); });
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << kApplicationName << kReason;
        m_inhibitPending = true;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [this](QDBusPendingCallWatcher *w) {
            // The watcher is still emitting `finished`, so it is deleted later and can be read on
            // the next line.
            w->deleteLater();
            onInhibitReply(*w);
        });
    }

    void onInhibitReply(QDBusPendingCallWatcher &watcher)
    {
        m_inhibitPending = false;
        const QDBusPendingReply<uint> reply = watcher;
        // No cookie is set, so the call is tried again the next time a first holder switches on.
        if (reply.isError()) {
            logUnavailable(reply.error().message());
            return;
        }
        m_cookie = reply.value();
        log.info(QStringLiteral("Screen saver inhibited"));
        // The last holder left while the call was under way; switchTo() had no cookie to release
        // then.
        if (m_holders == 0)
            sendRelease();
    }

    void sendRelease()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        // Dropped without awaiting an answer, so a holder arriving right away sends a new Inhibit.
        m_cookie.reset();
        QDBusConnection::sessionBus().asyncCall(call);
        log.info(QStringLiteral("Screen saver released"));
    }

    void logUnavailable(const QString &why)
    {
        log.info(QStringLiteral("No screen saver service to keep the display awake (") + why + QStringLiteral(")"));
    }

    int m_holders = 0;
    bool m_inhibitPending = false;
    std::optional<uint> m_cookie;
    QObject m_context;
    ClassLog log;
};

} // namespace

WakeLock::~WakeLock()
{
    disable();
}

void WakeLock::enable()
{
    if (m_enabled)
        return;
    // The flag limits each object to one share of the count, and the destructor's disable() gives
    // it back if still held.
    m_enabled = true;
    ScreenSaverInhibitor::instance().addHolder();
}

void WakeLock::disable()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    ScreenSaverInhibitor::instance().removeHolder();
}

bool WakeLock::isInhibiting()
{
    return ScreenSaverInhibitor::instance().isInhibiting();
}

void WakeLock::setRecorderForTests(Recorder recorder)
{
    ScreenSaverInhibitor::instance().recorder = std::move(recorder);
}
