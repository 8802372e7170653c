#pragma once

#include "entities/offline_registration.h"
#include "entities/queued_check_in.h"
#include "services/check_in_queue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class MenuEntry;
class OfflineDoor;
class QLabel;
class QVBoxLayout;

// The door's offline section of the menu, a view of OfflineDoor that follows
// its signals:
// - while the offline mode is on, the row "Offline-Liste aktualisieren"
//   with the state of the local list (or "Wird geladen …", or "Noch nicht
//   geladen") and, after a failed refresh, why in red below it;
// - while the mode is on and events did not fit into the list, an amber
//   notice naming them with how many of their guests it holds;
// - whatever the mode, the conflicts of this shift: check-ins the door made
//   offline that the server refused, each with the guest, the time and the
//   server's message, in red;
// - whatever the mode, the check-ins that wait for another agency of the
//   account, how many for which, in blue: they go once it is selected again.
// The section takes no room while it has nothing to show.
class OfflineMenuSection : public QWidget
{
    Q_OBJECT
public:
    explicit OfflineMenuSection(OfflineDoor &door, QWidget *parent = nullptr);

    MenuEntry *refreshEntry() const { return m_refreshEntry; }
    QWidget *incompleteNotice() const { return m_incompleteNotice; }
    QWidget *queueNotice() const { return m_queueNotice; }
    QWidget *conflictsBox() const { return m_conflictsBox; }
    QWidget *otherAgenciesBox() const { return m_otherAgenciesBox; }
    // One line per other agency with check-ins waiting for it.
    QStringList otherAgencyLines() const { return m_otherAgencyLines; }
    // The lines of the notice below its heading "Offline-Liste
    // unvollständig", one per incomplete event.
    QStringList incompleteLines() const { return m_incompleteLines; }
    // One row per conflict, oldest first.
    QList<QWidget *> conflictRows() const { return m_conflictRows; }

    // "Stand 19:42 · 2 Events · 1.234 Gäste" ("Stand 19:42 (14.12.) · …"
    // when the list is not of today's date).
    static QString listStandText(const QDateTime &stand, const QList<OfflineEvent> &events, const QDateTime &now);
    // "Fachtagung (9.999 von 12.000 Gästen)"; for a full page without a larger
    // count of the server "Fachtagung (9.999 Gäste, vielleicht nicht alle)"
    static QString incompleteText(const OfflineEvent &event);
    // "Gast ohne Name" when the entry has none.
    static QString conflictGuestName(const QueuedCheckIn &conflict);
    // The local time the door admitted the guest, "19:42".
    static QString conflictTime(const QueuedCheckIn &conflict);
    // "2 Check-ins für Spreeforum Veranstaltungen"
    static QString otherAgencyText(const CheckInQueue::AgencyBacklog &backlog);
    // "Offline-Check-ins nicht lesbar", and what becomes of them.
    static QString queueUnreadableText();
    static QString queueUnreadableDetail(const QString &failure);

Q_SIGNALS:
    // "Offline-Liste aktualisieren" was tapped.
    void refreshPressed();

private:
    void showAll();
    void showListState();
    void showConflicts();
    void showOtherAgencies();
    void showQueueState();
    void buildConflictRows();
    void updateVisibility();

    OfflineDoor &m_door;
    MenuEntry *m_refreshEntry;
    QWidget *m_notes;
    // The queue's file cannot be read: what waits is unknown.
    QWidget *m_queueNotice;
    QLabel *m_queueText;
    QWidget *m_incompleteNotice;
    QLabel *m_incompleteText;
    QWidget *m_conflictsBox;
    QVBoxLayout *m_conflictRowsLayout;
    QWidget *m_otherAgenciesBox;
    QLabel *m_otherAgenciesText;
    QWidget *m_divider;
    QStringList m_incompleteLines;
    QList<QWidget *> m_conflictRows;
    QStringList m_otherAgencyLines;
};
