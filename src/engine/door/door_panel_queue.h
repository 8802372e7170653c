#pragma once

#include "engine/door/door_panel.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

// The door's panel as a state machine, with no network and no timer: events
// go in (a submission with its number, an outcome, an acknowledgement, a tap)
// and the panel comes out.
//
// The newest submission owns the panel: "checking", then its outcome. An
// older scan's outcome never takes it (the caller puts it in the history and,
// where staff must know, in a notice). A panel that waits for staff (red,
// grey, an expired sign-in, a question) stays until it is acknowledged;
// scans submitted meanwhile wait behind it and are shown afterwards, one by
// one, each until the next acknowledgement. Nothing is dropped.
class DoorPanelQueue
{
public:
    enum class Placement {
        // The outcome is on the panel now.
        Shown,
        // It waits behind a panel that waits for staff.
        Waiting,
        // A newer scan owns the panel: the outcome is not shown.
        Older,
    };

    const DoorPanel &panel() const { return m_current; }
    quint64 newest() const { return m_newest; }
    // Outcomes (and scans still running) queued behind the panel.
    int waitingCount() const { return int(m_waiting.size() + m_pending.size()); }
    // Keys must not reach the field: the panel waits for staff, or more
    // outcomes (or scans) wait behind it to be shown.
    bool holdsInput() const { return m_current.waitsForStaff() || waitingCount() > 0; }

    // Called after every change of the panel.
    void onChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    void submitted(quint64 number);
    // A submission that comes after the outcome shown now, also one that does
    // not wait for staff (a retry of a panel that others waited behind).
    void submittedBehind(quint64 number);
    Placement outcome(DoorPanel panel);
    // The scan ended without an outcome of its own (the guest details
    // opened instead): its "checking" goes.
    void withdrawn(quint64 number);
    // "Weiter Scannen", Escape or Space: the next waiting outcome, or idle.
    void acknowledged();
    // A tap into the field: ends a red or grey panel as an acknowledgement.
    void tapped();
    // A panel not tied to a scan's outcome (the amber "Bereits gescannt").
    void showNotice(DoorPanel panel);
    // The history entry's success was taken back: it no longer stands.
    void entryUndone(quint64 entryId);
    // The same account signed in again: expired sign-ins are done with.
    // Returns the tickets of the panels dropped.
    QStringList dropExpiredSignIns();
    void clear();

private:
    void show(DoorPanel panel);
    void advance();

    DoorPanel m_current;
    QList<DoorPanel> m_waiting;
    // Submitted while a panel waited for staff, outcome not yet come.
    QSet<quint64> m_pending;
    quint64 m_newest = 0;
    quint64 m_serial = 0;
    std::function<void()> m_changed;
};
