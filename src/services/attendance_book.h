#pragma once

#include "entities/check_in_out_list.h"
#include "entities/guest_info.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The number of guests inside each event, as the door shows it: taken from
// the event figures of each server answer about a registration and moved by
// the persons that a check-in, check-out or undo changed, without asking the
// server again.
//
// Reads and changes are numbered in the order they were sent. The figures
// of a read hold every change sent before it, none sent after it: the count
// is the newest read's figures plus the changes sent after that read. So
// answers that arrive out of order never move the count twice, nor
// backwards.
class AttendanceBook
{
public:
    // The event a registration belongs to, as far as its answer tells: the
    // answers carry no event id, so an event is known by its capacity and
    // its internal note. Empty when the answer has no figures.
    static QString eventKeyOf(const GuestInfo &info);
    // The persons a change moves into the hall: in minus out.
    static qint64 personsMoved(const CheckInOutList &change);

    // The figures of a read sent as number `order`, counted under `key`
    // (the event's id where the door knows it); an older read than the
    // newest applied changes nothing.
    void applyRead(const QString &key, const GuestInfo &info, quint64 order);
    // A change sent as number `order` moved `persons` into the hall; nothing
    // while the event has no count yet, or when the newest read was sent
    // after it (and so holds it).
    void applyChange(const QString &key, qint64 persons, quint64 order);
    // The count kept under `from` is the event's `to` from now on.
    void rename(const QString &from, const QString &to);

    // A read and what the scan changed right after it. Returns the event's key.
    QString applyRead(const GuestInfo &info, quint64 order, qint64 personsChanged);
    // Moves a known count by `persons`; nothing while unknown.
    void adjust(const QString &eventKey, qint64 persons);
    void clear();

    // The count of the event read last: "Im Saal: 523 von 1.200" (German
    // digit grouping), "Im Saal: 523" without a total, "" while nothing is
    // known.
    QString text() const;
    QString text(const QString &eventKey) const;
    // The present count of an event; -1 while unknown.
    qint64 present(const QString &eventKey) const;

private:
    struct Count
    {
        qint64 figures = 0;
        qint64 total = 0;
        quint64 readOrder = 0;
        // Changes sent after the newest read: (order, persons).
        QList<QPair<quint64, qint64>> changes;

        qint64 present() const;
    };
    QHash<QString, Count> m_counts;
    QString m_shownEvent;
    quint64 m_lastOrder = 0;
};
