#pragma once

#include "entities/check_in_out_list.h"
#include "entities/guest_info.h"
#include "entities/offline_registration.h"
#include "entities/queued_check_in.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct ScanResult;

// What the door makes of a server call's answer.
enum class ServerVerdict {
    // The server answered the request.
    Answered,
    // The API refused this request with its own error: a verdict, red.
    Refused,
    // No verdict: no answer, a time-out, 408, 429, a 5xx, a proxy's page, an
    // answer that cannot be read. Nothing is known; it may be tried again.
    NotChecked,
    // The sign-in expired and could not be renewed.
    SignInExpired,
};

struct RegistrationAnswer
{
    ServerVerdict verdict = ServerVerdict::NotChecked;
    // Answered: the registration as the server has it now.
    GuestInfo info;
    // Otherwise: the failure's display text ("Exception: …").
    QString failureText;
    // NotChecked: no service could be reached at all (the offline mode may
    // decide).
    bool serviceUnreachable = false;
};

struct ChangeAnswer
{
    ServerVerdict verdict = ServerVerdict::NotChecked;
    // Answered: the name badge path ("" for none).
    QString labelPath;
    QString failureText;
    // NotChecked: the server answered 200, but not in a form the door reads;
    // it has most likely stored the change.
    bool unreadable = false;
};

// The event server as the door uses it. Every call ends in exactly one call
// of `done`, maybe much later; the caller guards against its own end.
class DoorServer
{
public:
    virtual ~DoorServer() = default;

    virtual void lookUp(const QString &ticket, std::function<void(RegistrationAnswer)> done) = 0;
    virtual void read(const QString &visitorId, std::function<void(RegistrationAnswer)> done) = 0;
    virtual void change(const QString &visitorId, const CheckInOutList &persons,
                        std::function<void(ChangeAnswer)> done) = 0;
};

// What became of an offline admission's write.
struct AdmissionWrite
{
    enum class Outcome {
        // The queue holds it: it will be sent.
        Stored,
        // The disk failed at the commit: it may be stored or not. The guest
        // counts as admitted here; the queue is read anew to learn which.
        Uncertain,
        // Nothing is stored: the guest is not admitted.
        NotStored,
    };
    Outcome outcome = Outcome::NotStored;
    // Stored or Uncertain: the entry as written (`seq` set when Stored).
    QueuedCheckIn entry;
    // NotStored: the disk is full.
    bool diskFull = false;
    // Why, for the details and the log.
    QString reason;
};

// The door's local guest list and its durable queue of offline admissions.
class DoorOfflineBook
{
public:
    virtual ~DoorOfflineBook() = default;

    // The offline mode is on: the door admits from the list when the
    // service cannot be reached.
    virtual bool isActive() = 0;
    // The last call found no service: do not wait for the lookup's time-out.
    virtual bool isServiceKnownUnreachable() = 0;
    // Whether the ticket's text has the form of the service's own ticket
    // addresses: the list knows registrations by id alone, so only those
    // are looked up in it.
    virtual bool isServiceTicket(const QString &ticket) = 0;
    virtual std::optional<OfflineRegistration> registration(const QString &visitorId) = 0;
    // The list holds the current events: a registration it lacks is either
    // new since the list was fetched, or of no current event.
    virtual bool hasList() = 0;
    // Looks for a registration the list lacks among the current events (by
    // the guest's name as the server answered it), and keeps it in the list
    // when found. Ends in exactly one call of `done`; none when not found.
    virtual void findRegistration(const QString &visitorId, const GuestInfo &info,
                                  std::function<void(std::optional<OfflineRegistration>)> done) = 0;
    virtual bool admitsEvent(const QString &eventId) = 0;
    // Stores an admission in the queue (and the list) before anything is
    // shown, away from the caller's thread. Ends in exactly one call of
    // `done`, on the caller's thread.
    virtual void admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done) = 0;
    // This door's queue entries that the server does not have yet, oldest
    // first. Read when the queue changes, not at each scan.
    virtual QList<QueuedCheckIn> waiting() = 0;
};

// How a badge reaches the printer.
enum class BadgeDelivery {
    // The stored badge printer, without a dialog.
    Direct,
    // The print dialog beside the door, which keeps the keyboard.
    DialogBeside,
    // The print dialog.
    Dialog,
};

struct BadgePrintOutcome
{
    enum class Kind { Printed, Failed, Cancelled };
    Kind kind = Kind::Cancelled;
    QString failure;
};

class BadgePrinter
{
public:
    virtual ~BadgePrinter() = default;

    virtual void print(const QString &labelPath, const QString &guestName, BadgeDelivery delivery,
                       std::function<void(BadgePrintOutcome)> done) = 0;
};
