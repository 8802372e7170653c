/*
 * Tells a scanner's double read from a guest who really comes again. A scan calls started, then
 * ended with its outcome time and any admission; judge reads that state without changing it.
 */
#include "engine/door/repeat_guard.h"

RepeatGuard::Verdict RepeatGuard::judge(const QString &ticket, qint64 nowMs, bool toggling) const
{
    const auto it = m_tickets.constFind(ticket);
    if (it == m_tickets.cend())
        return Verdict::New;
    // An outcome at 10000 ms makes 14999 a double read, but 15000 no longer.
    if (it->running > 0 || (it->outcomeAtMs && nowMs - *it->outcomeAtMs < kWindowMs))
        return Verdict::DoubleRead;
    if (!toggling && it->admission)
        return Verdict::AlreadyScanned;
    return Verdict::New;
}

std::optional<RepeatGuard::Admission> RepeatGuard::admissionOf(const QString &ticket) const
{
    const auto it = m_tickets.constFind(ticket);
    return it == m_tickets.cend() ? std::nullopt : it->admission;
}

void RepeatGuard::started(const QString &ticket, qint64 nowMs)
{
    m_tickets.removeIf([nowMs](const QHash<QString, Ticket>::iterator &it) {
        const Ticket &entry = it.value();
        return entry.running == 0 && !entry.admission
            && (!entry.outcomeAtMs || nowMs - *entry.outcomeAtMs >= kWindowMs);
    });
    // Counted, not flagged, and added after the purge, so the running ticket cannot be purged.
    ++m_tickets[ticket].running;
}

void RepeatGuard::ended(const QString &ticket, qint64 nowMs, std::optional<Admission> admitted)
{
    Ticket &entry = m_tickets[ticket];
    entry.running = std::max(0, entry.running - 1);
    entry.outcomeAtMs = nowMs;
    // A scan that admitted nobody leaves an earlier admission standing.
    if (admitted)
        entry.admission = std::move(admitted);
}

void RepeatGuard::admissionUndone(quint64 entryId)
{
    for (Ticket &entry : m_tickets) {
        if (entry.admission && entry.admission->entryId == entryId)
            entry.admission.reset();
    }
}

void RepeatGuard::forgetWindow(const QString &ticket)
{
    const auto it = m_tickets.find(ticket);
    if (it != m_tickets.end())
        it->outcomeAtMs.reset();
}
