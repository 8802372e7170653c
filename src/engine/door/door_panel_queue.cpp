/*
 * Decides which scan owns the door's panel and which outcomes wait behind it. A submission either
 * shows "checking" or joins m_pending; outcome then shows the answer, queues it in m_waiting or
 * calls it older. Acknowledging or tapping moves on through advance. Panel changes go through
 * show, which numbers the panel and tells the listener.
 */
#include "engine/door/door_panel_queue.h"

#include <algorithm>

void DoorPanelQueue::submitted(quint64 number)
{
    m_newest = std::max(m_newest, number);
    if (holdsInput()) {
        // The panel stays as it is, but the number is remembered so that its outcome will queue up
        // instead of counting as older.
        m_pending.insert(number);
        return;
    }
    DoorPanel checking;
    checking.kind = DoorPanel::Kind::Checking;
    checking.number = number;
    show(checking);
}

void DoorPanelQueue::submittedBehind(quint64 number)
{
    // With no outcome on the panel there is nothing to stay behind, so the scan takes the normal
    // path.
    if (!m_current.isOutcome()) {
        submitted(number);
        return;
    }
    m_newest = std::max(m_newest, number);
    m_pending.insert(number);
    if (m_changed)
        m_changed();
}

DoorPanelQueue::Placement DoorPanelQueue::outcome(DoorPanel panel)
{
    if (m_pending.remove(panel.number)) {
        // Shown in the order the scans were submitted, not as they answer.
        const auto later = std::find_if(m_waiting.begin(), m_waiting.end(),
                                        [&panel](const DoorPanel &waiting) { return waiting.number > panel.number; });
        // With 4 and 7 waiting, an outcome numbered 5 goes in before 7; if no later one waits, it
        // goes to the end.
        m_waiting.insert(later, std::move(panel));
        if (m_changed)
            m_changed();
        return Placement::Waiting;
    }
    // Shown only if the panel is still checking this very scan. If 6 was submitted while 5 was
    // being checked, the panel checks 6, and the answer to 5 is Older.
    if (panel.number != m_newest || m_current.kind != DoorPanel::Kind::Checking || m_current.number != panel.number)
        return Placement::Older;
    show(std::move(panel));
    return Placement::Shown;
}

void DoorPanelQueue::withdrawn(quint64 number)
{
    if (m_pending.remove(number)) {
        if (m_changed)
            m_changed();
        return;
    }
    if (m_current.kind == DoorPanel::Kind::Checking && m_current.number == number)
        show(DoorPanel {});
}

void DoorPanelQueue::acknowledged()
{
    if (m_current.kind == DoorPanel::Kind::Idle && m_waiting.isEmpty())
        return;
    advance();
}

void DoorPanelQueue::tapped()
{
    // A tap puts away a success if something waits behind it, but leaves a question standing,
    // since that needs an answer.
    if (m_current.endsOnTap() || (!m_current.waitsForStaff() && !m_waiting.isEmpty()))
        advance();
}

void DoorPanelQueue::showNotice(DoorPanel panel)
{
    if (holdsInput())
        return;
    show(std::move(panel));
}

void DoorPanelQueue::entryUndone(quint64 entryId)
{
    // Waiting panels go first; otherwise advance could bring up a success that has just been
    // undone.
    m_waiting.removeIf([entryId](const DoorPanel &panel) {
        return panel.kind == DoorPanel::Kind::Success && panel.entryId == entryId;
    });
    if (m_current.kind == DoorPanel::Kind::Success && m_current.entryId == entryId)
        advance();
    else if (m_changed)
        m_changed();
}

QStringList DoorPanelQueue::dropExpiredSignIns()
{
    QStringList tickets;
    m_waiting.removeIf([&tickets](const DoorPanel &panel) {
        if (panel.kind != DoorPanel::Kind::SignInExpired)
            return false;
        tickets << panel.ticket;
        return true;
    });
    if (m_current.kind == DoorPanel::Kind::SignInExpired) {
        tickets << m_current.ticket;
        advance();
    } else if (m_changed) {
        m_changed();
    }
    return tickets;
}

void DoorPanelQueue::clear()
{
    m_waiting.clear();
    m_pending.clear();
    // An answer to a scan from before the clearing finds neither a pending number nor a checking
    // panel and comes out as Older.
    m_newest = 0;
    show(DoorPanel {});
}

void DoorPanelQueue::advance()
{
    if (!m_waiting.isEmpty()) {
        DoorPanel next = m_waiting.takeFirst();
        // Scans older than the one shown now lose their place on the panel.
        m_pending.removeIf([&next](quint64 number) { return number < next.number; });
        show(std::move(next));
        return;
    }
    // Stays Idle unless the newest scan is still pending.
    DoorPanel next;
    // The newest scan is still running: its "checking" comes back.
    if (m_pending.remove(m_newest)) {
        next.kind = DoorPanel::Kind::Checking;
        next.number = m_newest;
    }
    // Older scans still running behind the panel lose their place: the
    // newest owns the panel now.
    m_pending.clear();
    show(next);
}

void DoorPanelQueue::show(DoorPanel panel)
{
    // Raised even when the same kind is shown again, and set before the listener runs.
    panel.serial = ++m_serial;
    m_current = std::move(panel);
    if (m_changed)
        m_changed();
}
