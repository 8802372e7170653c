#pragma once

#include "entities/guest_info.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class DoorOfflineBook;
struct OfflineRegistration;
struct ScanResult;

// What the door asks staff before it admits: a guest of an event this door
// does not admit, or of a registration whose status does not admit, gets the
// amber question first. Letting somebody out is never held up.
class AdmissionQuestions
{
public:
    explicit AdmissionQuestions(DoorOfflineBook &offline);

    // What the door knows of a registration's event.
    struct EventOfScan
    {
        // "" when unknown.
        QString id;
        // Its end, ms since 1970 UTC; 0 when unknown.
        qint64 endDate = 0;
        // The local list lacks the registration although it holds the
        // current events.
        bool missingFromList = false;
    };

    // Names the registration's event and a status that does not admit, by
    // the local list (and the lookup's newer word on the status).
    EventOfScan annotate(ScanResult &result, const QString &ticket);
    // The registration found after all: its event.
    static EventOfScan found(ScanResult &result, const OfflineRegistration &registration);
    // The question for a planned scan; "" for none. A known event the door
    // does not admit comes first, then a status that does not admit, then
    // an event that none of the current ones is. An event that has ended is
    // not asked about: the server refuses it (offline, the door does).
    QString questionFor(const ScanResult &planned, const EventOfScan &event, const QDateTime &now);

    // The question before guests of a registration are checked in elsewhere
    // than at the door (the guest details): the same as for a scan. `done`
    // gets "" for none; it is not called once this object is gone.
    void askBeforeCheckIn(const GuestInfo &info, const QDateTime &now, std::function<void(QString)> done);

private:
    DoorOfflineBook &m_offline;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
