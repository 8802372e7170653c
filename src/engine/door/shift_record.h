#pragma once

#include "engine/door/scan_flow.h"
#include "entities/queued_check_in.h"
#include "entities/scan_history_entry.h"
#include "services/attendance_book.h"

#include <QHash>
#include <QString>

class Clock;
class ScanHistoryModel;

// The shift's record: every scan in the history once, and the count of
// guests inside each event, moved by exactly what each change did.
class ShiftRecord
{
public:
    explicit ShiftRecord(const Clock &clock);
    ~ShiftRecord();

    ScanHistoryModel *history() const { return m_history; }

    // A scan's outcome, as a new entry or in place of `replaceEntry` (a
    // retry's); returns its entry.
    quint64 recordScan(quint64 number, const FlowOutcome &flow, quint64 replaceEntry);
    // An earlier entry's lost request was found stored.
    void confirmEarlier(quint64 entryId, const CheckInOutList &persons);
    // A scan that ended without a change of its own ("Nicht eingecheckt",
    // "Bereits gescannt").
    quint64 recordNotAdmitted(quint64 number, const ScanResult &result, const QString &message);
    void recordUndo(quint64 entryId, const FlowOutcome &flow);
    // The figures of a job's read that left no entry of its own.
    void noteFlowRead(const FlowOutcome &flow);
    void recordConflict(quint64 number, const QueuedCheckIn &entry);
    // A read made elsewhere (the guest details), newer than every scan so far.
    void noteRead(const GuestInfo &info, quint64 order);
    void setPrintFailure(quint64 entryId, const QString &failure);

    QString attendanceText() const { return m_attendance.text(); }
    // The present count kept for an event ("event:<id>", or its figures'
    // key); -1 while unknown.
    qint64 presentCount(const QString &eventKey) const { return m_attendance.present(eventKey); }
    void clear();

private:
    // The event's count key: the local list's event id where known, the
    // event's figures otherwise.
    QString eventKey(const GuestInfo &info, const QString &eventId);
    void applyFlow(const FlowOutcome &flow, ScanHistoryEntry &entry);

    const Clock &m_clock;
    ScanHistoryModel *m_history;
    AttendanceBook m_attendance;
    QHash<QString, QString> m_eventIdOfFigures;
};
