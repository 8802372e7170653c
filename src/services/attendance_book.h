#pragma once

#include "entities/check_in_out_list.h"
#include "entities/guest_info.h"

#include <QHash>
#include <QString>

// The number of guests inside each event, as the door shows it: taken from
// the event figures of each server answer about a registration and moved by
// the persons that a check-in, check-out or undo changed, without asking the
// server again. The figures of a read only count when no newer read of that
// event has been applied, so answers that arrive out of order never move the
// count backwards.
class AttendanceBook
{
public:
    // The event a registration belongs to, as far as its answer tells: the
    // answers carry no event id, so an event is known by its capacity and
    // its internal note. Empty when the answer has no figures.
    static QString eventKeyOf(const GuestInfo &info);

    // Takes the figures of a read that was started as number `order`, plus
    // the persons that the scan then changed; a read older than the one
    // applied last for its event changes nothing. Returns the event's key.
    QString applyRead(const GuestInfo &info, quint64 order, qint64 personsChanged);
    // The same, counted under `key` (the event's id where the door knows it).
    void applyRead(const QString &key, const GuestInfo &info, quint64 order, qint64 personsChanged);
    // The persons a change moves into the hall: in minus out.
    static qint64 personsMoved(const CheckInOutList &change);
    // Moves a known count by `persons` (an undo); nothing while unknown.
    void adjust(const QString &eventKey, qint64 persons);
    void clear();

    // The count of the event read last: "Im Saal: 523 von 1.200" (German
    // digit grouping), "Im Saal: 523" without a total, "" while nothing is
    // known.
    QString text() const;
    QString text(const QString &eventKey) const;

private:
    struct Count
    {
        qint64 present = 0;
        qint64 total = 0;
        quint64 order = 0;
    };
    QHash<QString, Count> m_counts;
    QString m_shownEvent;
};
