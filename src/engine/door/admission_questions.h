#pragma once

#include <QString>

class DoorOfflineBook;
struct ScanResult;

// What the door asks staff before it admits: a guest of an event this door
// does not admit, or of a registration whose status does not admit, gets the
// amber question first. Letting somebody out is never held up.
class AdmissionQuestions
{
public:
    explicit AdmissionQuestions(DoorOfflineBook &offline);

    // Names the registration's event and a status that does not admit, by
    // the local list (and the lookup's newer word on the status); returns
    // the event's id, "" when unknown.
    QString annotate(ScanResult &result, const QString &ticket);
    // The question for a planned scan; "" for none.
    QString questionFor(const ScanResult &planned, const QString &eventId);

private:
    DoorOfflineBook &m_offline;
};
