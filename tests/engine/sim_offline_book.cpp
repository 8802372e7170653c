/*
 * Keeps the door's local guest list and the queue of admissions made from it. The list is a copy
 * of the server's truth with the waiting changes applied on top; refresh rebuilds it, and between
 * refreshes it may fall behind the server. registration reads from that list, while admit goes
 * through store, which queues the change and updates the list at once. store also records in
 * m_fresh whether the list was up to date at that moment.
 */
#include "sim_offline_book.h"

#include "engine/door/guest_list_rules.h"
#include "entities/failure.h"
#include "entities/scan_result.h"

SimOfflineBook::SimOfflineBook(SimEventServer &server)
    : m_server(server)
{
}

namespace {

// Sets the rows without checking their present state, unlike the server's apply. Every row must
// lie within the list.
void applyTo(QList<bool> &present, const CheckInOutList &change)
{
    for (const CheckInOutGuest &guest : change.checkinGuests)
        present[GuestListRules::rowOf(guest)] = true;
    for (const CheckInOutGuest &guest : change.checkoutGuests)
        present[GuestListRules::rowOf(guest)] = false;
}

} // namespace

void SimOfflineBook::refresh()
{
    m_list = m_server.truth();
    // Replays the waiting changes in queue order. Without this, a guest admitted offline but not
    // yet sent would show as absent after a refresh and could be admitted again.
    for (const QueuedCheckIn &entry : m_queue) {
        if (entry.state == QueuedCheckIn::State::Waiting && m_list.contains(entry.visitorId))
            applyTo(m_list[entry.visitorId].present, entry.change);
    }
}

std::optional<OfflineRegistration> SimOfflineBook::registration(const QString &visitorId)
{
    const auto it = m_list.constFind(visitorId);
    // The list is kept in every mode; only the offline mode admits from it.
    if (it == m_list.cend())
        return std::nullopt;
    OfflineRegistration registration;
    registration.admissible = active;
    registration.eventId = it->eventId;
    registration.eventName = it->eventId == QLatin1String("e1") ? QStringLiteral("Gala") : QStringLiteral("Workshop");
    registration.status = it->status;
    // Names, status and note come from the server's record, but presence is overwritten from the
    // local list, so the door sees what the list knows even when the server has moved on. The list
    // must not hold more rows than the server's record.
    GuestInfo info = m_server.infoOf(visitorId);
    info.mainGuestCheckedIn = it->present.value(0);
    if (info.escortPersons) {
        for (qsizetype row = 1; row < it->present.size(); ++row)
            (*info.escortPersons)[row - 1].checkedIn = it->present.at(row);
    }
    // The local list has no event figures.
    info.eventSumAppearedVisitor.reset();
    info.eventTotal.reset();
    registration.guestInfo = info;
    return registration;
}

// Answers before it returns. With a full disk nothing is queued and the list stays as it was.
void SimOfflineBook::admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done)
{
    AdmissionWrite written;
    if (diskFull) {
        written.diskFull = true;
        written.reason = QStringLiteral("Speicher voll");
    } else {
        written.outcome = AdmissionWrite::Outcome::Stored;
        written.entry = store(planned);
    }
    done(written);
}

QueuedCheckIn SimOfflineBook::store(const ScanResult &planned)
{
    QueuedCheckIn entry;
    entry.seq = ++m_nextSeq;
    entry.visitorId = planned.visitorId;
    entry.change = planned.requestedPersons;
    entry.guestName = planned.visitorId;
    auto it = m_list.find(entry.visitorId);
    if (it != m_list.end()) {
        // Fresh: the list shows what the server will have once the queue
        // ahead of this entry is sent.
        QList<bool> expected = m_server.truth().value(entry.visitorId).present;
        // and every entry ahead of it was fresh itself.
        bool aheadFresh = true;
        // Example: the server has both rows out and one waiting entry checks in row 0, so in, out
        // is expected and a list showing the same is fresh. If the server has since checked in row
        // 1, in, in is expected and the list is stale.
        for (const QueuedCheckIn &earlier : waitingFor(entry.visitorId)) {
            applyTo(expected, earlier.change);
            // One stale entry ahead makes this one stale too, even if the rows happen to match.
            aheadFresh = aheadFresh && m_fresh.contains(earlier.seq);
        }
        bool fresh = aheadFresh && it->present == expected;
        if (checkAdmission)
            checkAdmission(entry.visitorId, fresh);
        if (fresh)
            m_fresh.insert(entry.seq);
        // Must follow the comparison, or the list would already contain this entry's own change.
        // For the same reason the entry joins the queue only afterwards.
        applyTo(it->present, entry.change);
    }
    m_queue << entry;
    // Setting the variable is enough, even to an empty value.
    if (qEnvironmentVariableIsSet("VANTORA_SIM_TRACE"))
        qInfo("admitted offline: entry %lld of %s, fresh %d", entry.seq, qPrintable(entry.visitorId),
              int(m_fresh.contains(entry.seq)));
    return entry;
}

QList<QueuedCheckIn> SimOfflineBook::waiting()
{
    QList<QueuedCheckIn> entries = m_queue;
    entries.removeIf([](const QueuedCheckIn &entry) { return entry.state != QueuedCheckIn::State::Waiting; });
    return entries;
}

// Keeps queue order, which store relies on: a check-in followed by a check-out of the same row
// ends differently when swapped.
QList<QueuedCheckIn> SimOfflineBook::waitingFor(const QString &visitorId)
{
    QList<QueuedCheckIn> entries;
    for (const QueuedCheckIn &entry : m_queue) {
        if (entry.visitorId == visitorId && entry.state == QueuedCheckIn::State::Waiting)
            entries << entry;
    }
    return entries;
}
