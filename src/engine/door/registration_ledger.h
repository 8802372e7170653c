#pragma once

#include "entities/check_in_out_list.h"
#include "entities/guest_info.h"
#include "entities/queued_check_in.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Persons of one registration as bits by guest-list row (bit 0 the main
// guest): who a change let in and who it let out, in 16 bytes.
struct PersonRows
{
    quint64 in = 0;
    quint64 out = 0;

    static PersonRows of(const CheckInOutList &change);
    CheckInOutList toList() const;
};

// What the door knows of one registration in this shift. Every path that
// can change a registration reads and updates this one record.
struct RegistrationRecord
{
    QString visitorId;
    // Who was inside by the last read, a bit per guest-list row (bit 0 the
    // main guest), and when it was read; the rest of the answer is not
    // kept, as a shift sees thousands of registrations.
    quint64 insideAtRead = 0;
    qint64 readAtMs = 0;
    // The persons of a request whose answer was lost: the server may have
    // stored them. Nothing is sent for this registration before a read.
    CheckInOutList unconfirmed;
    // The history entry of that request.
    quint64 unconfirmedEntry = 0;
    // This door's offline admissions that the server does not have yet.
    QList<QueuedCheckIn> queued;
    // The last admission this door made of the registration in this shift.
    struct Admission
    {
        QString guestName;
        QDateTime at;
        quint64 entryId = 0;
        PersonRows persons;
    };
    std::optional<Admission> admission;
};

// The door's records, one per registration seen in the shift.
class RegistrationLedger
{
public:
    RegistrationRecord &record(const QString &visitorId);
    const RegistrationRecord *find(const QString &visitorId) const;

    // A read of the server started: reads are ordered by when they start, so
    // that an older read's figures never count over a newer one's.
    quint64 nextReadOrder() { return ++m_readOrder; }
    void noteRead(const QString &visitorId, const GuestInfo &info, qint64 atMs);
    // What a read tells of this door's lost request of the registration.
    struct LostRequest
    {
        // The persons the server has stored after all, and their entry.
        CheckInOutList stored;
        quint64 entryId = 0;
        // The server does not have it: what is sent next is a re-send.
        bool notStored = false;
    };
    // A read of the registration: the record takes what the server has, and
    // forgets its lost request, which the read has settled either way.
    LostRequest takeRead(const QString &visitorId, const GuestInfo &info, qint64 atMs);

    // The queue as it stands now: each record's waiting offline admissions.
    void takeQueue(const QList<QueuedCheckIn> &waiting);
    // `info` with this door's queued changes on top, which the server does
    // not show yet: the state the door decides against.
    static GuestInfo withQueuedChanges(GuestInfo info, const RegistrationRecord &record);
    // Whether the persons of `change` are all in its target state by `info`.
    static bool isReached(const CheckInOutList &change, const GuestInfo &info);

    void clear();

private:
    QHash<QString, RegistrationRecord> m_records;
    quint64 m_readOrder = 0;
};
