#include "services/check_in_service.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "platform/json.h"
#include "services/bearer_api.h"

namespace {

const QString kInvalidToken = QStringLiteral("invalid_token");
const QString kLookupTokenExpired =
    QStringLiteral("Sicherheits Token abgelaufen. Bitte ein und ausloggen und nochmal versuchen");
const QString kCheckInTokenExpired = QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");

QString describe(const HttpReply &reply)
{
    return QStringLiteral("HttpReply(status: %1, headers: %2, body: %3 bytes)")
        .arg(reply.status)
        .arg(reply.headersText())
        .arg(reply.body.size());
}

// A member as text for the log and for failure messages: a string as it
// stands, any other value as compact JSON, absent (or null) as nothing.
std::optional<QString> memberText(simdjson::dom::object object, const char *key)
{
    simdjson::dom::element value;
    if (object.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    std::string_view text;
    if (!value.get_string().get(text))
        return Json::toQString(text);
    return Json::toText(value);
}

QString labelPathOf(simdjson::dom::object object)
{
    const auto labelAsset = JsonObjectReader(object).object("labelAsset");
    if (!labelAsset)
        return QString();
    const auto path = JsonObjectReader(*labelAsset).string("defaultImagePath");
    if (!path)
        throw TypeMismatchFailure(QStringLiteral("defaultImagePath"), QStringLiteral("Text"));
    return *path;
}

// Whether the person a request names is in (checked in and not out again)
// by `list`; a person the list does not hold counts as out.
bool isPresent(const CheckInOutGuest &person, const QList<GuestListElement> &list)
{
    const qsizetype row = person.mainGuest.value_or(false) ? 0 : person.escortPersonNumber.value_or(-1) + 1;
    return row >= 0 && row < list.size() && list.at(row).checkedIn;
}

// The error object of an answer other than a success, when the answer is the
// service's own refusal of the request: a 4xx other than 401, 408 and 429,
// with a JSON object. Anything else is no verdict and fails here: a 5xx
// whatever its body, 408, 429, another status, a body that is no object.
simdjson::dom::object refusalOf(const HttpReply &reply)
{
    const QByteArray retryAfter = reply.header("retry-after");
    if (ServerErrorFailure::isServerErrorStatus(reply.status))
        throw ServerErrorFailure(reply.status, retryAfter);
    if (!ServiceRefusalFailure::isRefusalStatus(reply.status))
        throw UncheckedAnswerFailure(reply.status, retryAfter);
    try {
        return Json::parseObject(reply.body);
    } catch (const Failure &) {
        throw UncheckedAnswerFailure(reply.status, retryAfter);
    }
}

const GuestListElement &mainGuestRow(const QList<GuestListElement> &list)
{
    if (list.isEmpty())
        throw EmptyGuestListFailure();
    return list.first();
}

} // namespace

CheckInService::CheckInService()
    : m_checkInApiService(locate<CheckInApiService>())
{
    log.init(QStringLiteral("CheckInService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<GuestInfo> CheckInService::getGestInfoFromQrData(QString qrData)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.requestVisitorInfoFromQrData(qrData), kLookupTokenExpired);
    co_return guestInfoFromReply(reply, LookupKind::ByTicket);
}

QCoro::Task<GuestInfo> CheckInService::getGestInfo(QString visitorId)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.sendVisitorInfoRequest(visitorId), kLookupTokenExpired);
    co_return guestInfoFromReply(reply, LookupKind::ById);
}

QCoro::Task<HttpReply> CheckInService::answerOf(QCoro::Task<HttpReply> call, QString expiredText) const
{
    try {
        co_return co_await std::move(call);
    } catch (const SignInExpiredFailure &) {
        throw signInExpired(expiredText);
    }
}

SignInExpiredFailure CheckInService::signInExpired(const QString &text) const
{
    // The words of the failure as they always were, for whoever reads the log.
    log.info(QStringLiteral("Error: ") + text);
    return SignInExpiredFailure(text);
}

GuestInfo CheckInService::guestInfoFromReply(const HttpReply &reply, LookupKind kind) const
{
    const QString text = reply.bodyText();
    log.info(QStringLiteral("GuestInfoRes: ") + describe(reply));
    log.info(QStringLiteral("code: ") + QString::number(reply.status));
    log.info(QStringLiteral("body: ") + text);
    // The server reports an expired token in the text of any status; the
    // call has already tried to renew the sign-in.
    if (text.contains(kInvalidToken))
        throw signInExpired(kLookupTokenExpired);
    // A 5xx answer says nothing about the ticket; its body is often a web page.
    if (ServerErrorFailure::isServerErrorStatus(reply.status))
        throw ServerErrorFailure(reply.status, reply.header("retry-after"));

    // Only a JSON answer is a verdict on the ticket: anything else (a
    // captive portal's page, garbled bytes) leaves the ticket unchecked.
    if (!BearerApi::isJsonBody(reply.body))
        throw UncheckedAnswerFailure(reply.status, reply.header("retry-after"));
    if (reply.status == 200) {
        // A record that cannot be read (no object, members of the wrong
        // types) says nothing about the ticket either.
        try {
            GuestInfo info = GuestInfo::fromJson(Json::parseObject(reply.body));
            log.info(info.toFormattedString());
            return info;
        } catch (const Failure &unreadable) {
            log.info(QStringLiteral("GuestInfoRes: unreadable 200 answer: ") + unreadable.displayText());
            throw UncheckedAnswerFailure(reply.status, unreadable.displayText());
        }
    }
    (void)refusalOf(reply);
    log.info(QStringLiteral("Error: Getting guestInfo unsuccessfull."));
    if (kind == LookupKind::ByTicket)
        throw ServiceRefusalFailure(reply.status, QStringLiteral("Keinen gültiger Gast gefunden"));
    throw ServiceRefusalFailure(reply.status, QStringLiteral("Keinen Gast für diese ID gefunden"));
}

QList<GuestListElement> CheckInService::getGuestList(const GuestInfo &guestInfo) const
{
    QList<GuestListElement> list;

    GuestListElement mainGuest;
    if (!guestInfo.firstName && !guestInfo.lastName)
        mainGuest.name = guestInfo.email.value_or(QString());
    else
        mainGuest.name = (guestInfo.firstName.value_or(QString()) + u' ' + guestInfo.lastName.value_or(QString()))
                             .trimmed();
    mainGuest.checkedIn = guestInfo.mainGuestCheckedIn == true && guestInfo.mainGuestCheckedOut != true;
    mainGuest.isEscort = false;
    mainGuest.presentDatesCount = guestInfo.mainGuestPresentDatesCount.value_or(0);
    list.append(mainGuest);

    if (!guestInfo.escortPersons)
        return list;
    for (const EscortInfo &escort : *guestInfo.escortPersons) {
        GuestListElement row;
        // Escort names are shown as the server spells them, blanks included.
        row.name = escort.firstName.value_or(QString()) + u' ' + escort.lastName.value_or(QString());
        row.checkedIn = isEscortCheckedIn(escort);
        row.isEscort = true;
        if (escort.number)
            row.escortNr = *escort.number + 1;
        row.presentDatesCount = escort.presentDatesCount.value_or(0);
        list.append(row);
    }
    return list;
}

bool CheckInService::isEscortCheckedIn(const EscortInfo &escort) const
{
    const bool notCheckedOut = escort.checkedOut != true;
    const bool result = escort.checkedIn == true && notCheckedOut;
    log.info(QStringLiteral("isEsc ") + Logging::orNull(escort.number) + QStringLiteral(": ")
             + Logging::orNull(escort.checkedIn) + QStringLiteral(" + ") + Logging::boolText(notCheckedOut)
             + QStringLiteral(" = ") + Logging::boolText(result));
    return result;
}

CheckInOutList CheckInService::buildCheckInAndOutLists(const QList<GuestListElement> &list, bool checkIn,
                                                       bool checkOut, bool mainGuestOnly) const
{
    CheckInOutList lists;
    const GuestListElement &mainGuest = mainGuestRow(list);
    if (!mainGuest.checkedIn && checkIn)
        lists.checkinGuests.append(CheckInOutGuest::forMainGuest());
    else if (mainGuest.checkedIn && checkOut)
        lists.checkoutGuests.append(CheckInOutGuest::forMainGuest());

    if (!mainGuestOnly) {
        for (qsizetype row = 1; row < list.size(); ++row) {
            const CheckInOutGuest escort = CheckInOutGuest::forEscortAt(row - 1);
            if (!list[row].checkedIn && checkIn)
                lists.checkinGuests.append(escort);
            else if (list[row].checkedIn && checkOut)
                lists.checkoutGuests.append(escort);
        }
    }
    logLists(QStringLiteral("CheckInAllLists built:"), lists);
    return lists;
}

CheckInOutList CheckInService::buildSelectedCheckInLists(const QList<GuestListElement> &list) const
{
    CheckInOutList lists;
    if (mainGuestRow(list).selected && !list[0].checkedIn)
        lists.checkinGuests.append(CheckInOutGuest::forMainGuest());
    for (qsizetype row = 1; row < list.size(); ++row) {
        if (list[row].selected && !list[row].checkedIn)
            lists.checkinGuests.append(CheckInOutGuest::forEscortAt(row - 1));
    }
    logLists(QStringLiteral("SelectedCheckInLists built:"), lists);
    return lists;
}

CheckInOutList CheckInService::buildSelectedCheckOutLists(const QList<GuestListElement> &list) const
{
    CheckInOutList lists;
    if (mainGuestRow(list).selected && list[0].checkedIn)
        lists.checkoutGuests.append(CheckInOutGuest::forMainGuest());
    for (qsizetype row = 1; row < list.size(); ++row) {
        if (list[row].selected && list[row].checkedIn)
            lists.checkoutGuests.append(CheckInOutGuest::forEscortAt(row - 1));
    }
    logLists(QStringLiteral("SelectedCheckOutLists built:"), lists);
    return lists;
}

void CheckInService::logLists(const QString &title, const CheckInOutList &lists) const
{
    log.info(title);
    log.info(CheckInOutList::toLogText(lists.checkinGuests));
    log.info(CheckInOutList::toLogText(lists.checkoutGuests));
}

CheckInOutList CheckInService::plannedCheckInGuests(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                                    bool mainGuestOnly) const
{
    const CheckInOutList lists = buildCheckInAndOutLists(list, checkIn, checkOut, mainGuestOnly);
    const bool submit = (lists.canCheckIn() && checkIn) || (lists.canCheckOut() && checkOut)
                        || (lists.canCheckInOrOut() && checkIn && checkOut);
    if (!submit)
        throw Failure(alreadyCheckedMessage(checkIn, checkOut));
    return lists;
}

CheckInOutList CheckInService::plannedSelectedCheckIn(const QList<GuestListElement> &list) const
{
    const CheckInOutList lists = buildSelectedCheckInLists(list);
    if (!lists.canCheckIn())
        throw Failure(QStringLiteral("Ausgewählter Gast ist bereits eingecheckt."));
    return lists;
}

CheckInOutList CheckInService::plannedSelectedCheckOut(const QList<GuestListElement> &list) const
{
    const CheckInOutList lists = buildSelectedCheckOutLists(list);
    if (!lists.canCheckOut())
        throw Failure(QStringLiteral("Ausgewählter Gast ist bereits ausgecheckt."));
    return lists;
}

QCoro::Task<QString> CheckInService::checkInGuests(QList<GuestListElement> list, bool checkIn, bool checkOut,
                                                   bool mainGuestOnly, QString visitorId)
{
    const CheckInOutList lists = plannedCheckInGuests(list, checkIn, checkOut, mainGuestOnly);
    co_return co_await checkInOutList(lists, visitorId);
}

QString CheckInService::alreadyCheckedMessage(bool checkIn, bool checkOut)
{
    QString message = QStringLiteral("Gast ist bereits ");
    if (checkIn)
        message += QStringLiteral("ein");
    if (checkIn && checkOut)
        message += QStringLiteral(" oder ");
    if (checkOut)
        message += QStringLiteral("aus");
    return message + QStringLiteral("gecheckt.");
}

QCoro::Task<QString> CheckInService::checkInSelectedGuests(QList<GuestListElement> list, QString visitorId)
{
    const CheckInOutList lists = plannedSelectedCheckIn(list);
    co_return co_await checkInOutList(lists, visitorId);
}

QCoro::Task<QString> CheckInService::checkOutSelectedGuests(QList<GuestListElement> list, QString visitorId)
{
    const CheckInOutList lists = plannedSelectedCheckOut(list);
    co_return co_await checkInOutList(lists, visitorId);
}

CheckInOutList CheckInService::missingChanges(const CheckInOutList &wanted, const QList<GuestListElement> &now)
{
    CheckInOutList missing;
    for (const CheckInOutGuest &person : wanted.checkinGuests) {
        if (!isPresent(person, now))
            missing.checkinGuests.append(person);
    }
    for (const CheckInOutGuest &person : wanted.checkoutGuests) {
        if (isPresent(person, now))
            missing.checkoutGuests.append(person);
    }
    return missing;
}

QCoro::Task<CheckInOutList> CheckInService::missingOnServer(QString visitorId, CheckInOutList wanted)
{
    const GuestInfo current = co_await getGestInfo(visitorId);
    co_return missingChanges(wanted, getGuestList(current));
}

QCoro::Task<ConfirmedChange> CheckInService::sendMissingChanges(QString visitorId, CheckInOutList wanted,
                                                                std::optional<qint64> checkinDateMs)
{
    ConfirmedChange change;
    change.sent = co_await missingOnServer(visitorId, wanted);
    for (const CheckInOutGuest &person : wanted.checkinGuests) {
        if (!change.sent.checkinGuests.contains(person))
            change.alreadyDone.checkinGuests.append(person);
    }
    for (const CheckInOutGuest &person : wanted.checkoutGuests) {
        if (!change.sent.checkoutGuests.contains(person))
            change.alreadyDone.checkoutGuests.append(person);
    }
    logLists(QStringLiteral("sendMissingChanges(): already stored:"), change.alreadyDone);
    logLists(QStringLiteral("sendMissingChanges(): still to send:"), change.sent);
    if (!change.sentNothing())
        change.labelPath = co_await checkInOutList(change.sent, visitorId, checkinDateMs);
    co_return change;
}

QCoro::Task<QString> CheckInService::checkInOutList(CheckInOutList lists, QString visitorId,
                                                    std::optional<qint64> checkinDateMs)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.checkInOutVisitor(visitorId, lists, checkinDateMs), kCheckInTokenExpired);
    co_return labelPathFromReply(reply);
}

QCoro::Task<QString> CheckInService::sendPreparedCheckInOut(QString visitorId, QByteArray body)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.checkInOutVisitorWithBody(visitorId, body), kCheckInTokenExpired);
    co_return labelPathFromReply(reply);
}

QString CheckInService::labelPathFromReply(const HttpReply &reply) const
{
    const QString text = reply.bodyText();
    log.info(QStringLiteral("res: ") + describe(reply));
    log.info(QStringLiteral("res: ") + QString::number(reply.status));
    log.info(QStringLiteral("res: ") + text);
    if (text.contains(kInvalidToken))
        throw signInExpired(kCheckInTokenExpired);

    if (reply.status >= 200 && reply.status <= 299) {
        // The server took the request; an unreadable body leaves open what
        // it stored, which only a fresh read of the registration tells.
        try {
            return labelPathOf(Json::parseObject(reply.body));
        } catch (const Failure &unreadable) {
            log.info(QStringLiteral("res: unreadable %1 answer: ").arg(reply.status) + unreadable.displayText());
            throw UnreadableConfirmationFailure(unreadable.displayText());
        }
    }

    // Whether the server stored anything is unknown unless it refused.
    const simdjson::dom::object object = refusalOf(reply);
    const std::optional<QString> errorMessage = memberText(object, "errorMessage");
    log.info(QStringLiteral("Error: CheckInOut was unsuccessfull"));
    log.info(QStringLiteral("Typ: ") + Logging::orNull(memberText(object, "errorType")));
    log.info(QStringLiteral("Message: ") + Logging::orNull(errorMessage));
    throw ServiceRefusalFailure(reply.status, errorMessage);
}
