#pragma once

#include "entities/check_in_out_list.h"
#include "entities/confirmed_change.h"
#include "entities/escort_info.h"
#include "entities/guest_info.h"
#include "engine/door/guest_list_rules.h"
#include "entities/guest_list_element.h"
#include "logging.h"
#include "services/check_in_api_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class SignInExpiredFailure;

// Interprets the check-in subsystem's server answers, turns a visitor into
// its guest list and decides whom one request checks in or out. Failures
// carry the German message the screens show.
class CheckInService
{
public:
    CheckInService();

    // Visitor lookups by ticket text and by visitor id.
    QCoro::Task<GuestInfo> getGestInfoFromQrData(QString qrData);
    QCoro::Task<GuestInfo> getGestInfo(QString visitorId);

    // The main guest first, then the escorts in the server's order.
    QList<GuestListElement> getGuestList(const GuestInfo &guestInfo) const;
    bool isEscortCheckedIn(const EscortInfo &escort) const;

    // Row 0 must exist (EmptyGuestListFailure otherwise).
    CheckInOutList buildCheckInAndOutLists(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                           bool mainGuestOnly) const;
    CheckInOutList buildSelectedCheckInLists(const QList<GuestListElement> &list) const;
    CheckInOutList buildSelectedCheckOutLists(const QList<GuestListElement> &list) const;

    // The lists the three calls below send, or their refusal (a Failure with
    // the German message) when nobody would change.
    CheckInOutList plannedCheckInGuests(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                        bool mainGuestOnly) const;
    CheckInOutList plannedSelectedCheckIn(const QList<GuestListElement> &list) const;
    CheckInOutList plannedSelectedCheckOut(const QList<GuestListElement> &list) const;

    // Each completes with the name badge path of the answer ("" when none).
    QCoro::Task<QString> checkInGuests(QList<GuestListElement> list, bool checkIn, bool checkOut, bool mainGuestOnly,
                                       QString visitorId);
    QCoro::Task<QString> checkInSelectedGuests(QList<GuestListElement> list, QString visitorId);
    QCoro::Task<QString> checkOutSelectedGuests(QList<GuestListElement> list, QString visitorId);
    QCoro::Task<QString> checkInOutList(CheckInOutList lists, QString visitorId,
                                        std::optional<qint64> checkinDateMs = std::nullopt);
    // A request built before (a queued offline check-in), sent with its exact
    // body and answered as checkInOutList.
    QCoro::Task<QString> sendPreparedCheckInOut(QString visitorId, QByteArray body);

    // The part of `wanted` that `now` (a guest list read from the server) does
    // not show yet: persons to check in who are not in, persons to check out
    // who are.
    static CheckInOutList missingChanges(const CheckInOutList &wanted, const QList<GuestListElement> &now);
    // Reads the registration first and sends only the part of `wanted` that
    // the server does not have yet; sends nothing when that part is empty.
    // For anything sent a second time (a retry, an undo): a person the
    // server already has in that state is never sent again.
    // `checkinDateMs` dates what is sent, as checkInOutList.
    QCoro::Task<ConfirmedChange> sendMissingChanges(QString visitorId, CheckInOutList wanted,
                                                    std::optional<qint64> checkinDateMs = std::nullopt);
    // Only the read: the part of `wanted` the server does not have yet.
    QCoro::Task<CheckInOutList> missingOnServer(QString visitorId, CheckInOutList wanted);

    // The refusal of checkInGuests when nobody is to be changed.
    static QString alreadyCheckedMessage(bool checkIn, bool checkOut);

private:
    enum class LookupKind { ByTicket, ById };
    // The answer of `call`; a sign-in that could not be renewed fails with
    // `expiredText`, the words of this service for an expired token.
    QCoro::Task<HttpReply> answerOf(QCoro::Task<HttpReply> call, QString expiredText) const;
    // Logs `text` and makes the failure of an expired sign-in with it.
    SignInExpiredFailure signInExpired(const QString &text) const;
    GuestInfo guestInfoFromReply(const HttpReply &reply, LookupKind kind) const;
    QString labelPathFromReply(const HttpReply &reply) const;
    void logLists(const QString &title, const CheckInOutList &lists) const;

    CheckInApiService &m_checkInApiService;
    ClassLog log;
    GuestListRules m_rules;

public:
    // The pure rules, logged under this service's name.
    const GuestListRules &rules() const { return m_rules; }
};
