#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The scanner's repeats. The same ticket while its scan runs, or within
// kWindowMs of its outcome, is the scanner reading twice. A ticket whose
// scan this door admitted earlier in the shift is "already scanned" whenever
// it comes again outside that window, also with other scans in between,
// unless the door toggles (check-in-and-out mode), where it is the guest
// going out or back in.
class RepeatGuard
{
public:
    static constexpr qint64 kWindowMs = 5000;

    enum class Verdict { New, DoubleRead, AlreadyScanned };
    struct Admission
    {
        QString guestName;
        QDateTime at;
        quint64 entryId = 0;
    };

    Verdict judge(const QString &ticket, qint64 nowMs, bool toggling) const;
    // Whom the ticket admitted and when (AlreadyScanned).
    std::optional<Admission> admissionOf(const QString &ticket) const;

    // Also forgets the tickets that no rule needs any more (ended, outside
    // the window, nothing admitted).
    void started(const QString &ticket, qint64 nowMs);
    // The scan ended; `admitted` holds the admission it made, if any.
    void ended(const QString &ticket, qint64 nowMs, std::optional<Admission> admitted);
    // The scan's admission was taken back (an undo): the ticket is new again.
    void admissionUndone(quint64 entryId);
    // "Weiter Scannen" after a refusal: the ticket may be tried again at once.
    void forgetWindow(const QString &ticket);
    void clear() { m_tickets.clear(); }

private:
    struct Ticket
    {
        int running = 0;
        std::optional<qint64> outcomeAtMs;
        std::optional<Admission> admission;
    };
    QHash<QString, Ticket> m_tickets;
};
