/*
 * Turns the HTTP answers of the check-in server into guest records, badge paths or typed failures,
 * and passes the question of who changes on to the rule object. Each request runs through
 * answerOf, which rewords an expired sign-in; its reply then goes to guestInfoFromReply for
 * lookups or to labelPathFromReply for changes. Both look for the invalid-token text first, then
 * at the status, and leave what they cannot read as a success to refusalOf. The sending calls plan
 * their lists before the request exists, so a refused plan sends nothing. Repeated sending goes
 * through sendMissingChanges, which reads the registration first.
 */
#include "services/check_in_service.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "platform/json.h"
#include "services/bearer_api.h"

namespace {

// Searched for as a substring of the whole body, so it is found in JSON, in a web page and in
// plain text alike.
const QString kInvalidToken = QStringLiteral("invalid_token");
const QString kLookupTokenExpired =
    QStringLiteral("Sicherheits Token abgelaufen. Bitte ein und ausloggen und nochmal versuchen");
const QString kCheckInTokenExpired = QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");

// Gives only the size of the body, because both callers log the text itself on a line of its own.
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
    // get() returns an error code that counts as true on failure, so is_null() is asked only once
    // value has been filled.
    simdjson::dom::element value;
    if (object.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    std::string_view text;
    // A value that is no string makes get_string() fail and falls through to the JSON form: the
    // string "A1" gives A1 without quotes, the number 17 gives 17.
    if (!value.get_string().get(text))
        return Json::toQString(text);
    return Json::toText(value);
}

// An answer without labelAsset is a normal one and gives an empty path. A labelAsset without
// defaultImagePath throws instead, so a broken label is not taken for "no badge".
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

// The error object of an answer other than a success, when the answer is the
// service's own refusal of the request: a 4xx other than 401, 408 and 429,
// with a JSON object. Anything else is no verdict and fails here: a 5xx
// whatever its body, 408, 429, another status, a body that is no object.
simdjson::dom::object refusalOf(const HttpReply &reply)
{
    const QByteArray retryAfter = reply.header("retry-after");
    // Asked before the refusal test so that a 5xx keeps its own failure type instead of ending as
    // a general unchecked answer.
    if (ServerErrorFailure::isServerErrorStatus(reply.status))
        throw ServerErrorFailure(reply.status, retryAfter);
    if (!ServiceRefusalFailure::isRefusalStatus(reply.status))
        throw UncheckedAnswerFailure(reply.status, retryAfter);
    try {
        // A 404 with a web page passes the status test and fails here: the caller gets an
        // unchecked answer, not a refusal by the service.
        return Json::parseObject(reply.body);
    } catch (const Failure &) {
        throw UncheckedAnswerFailure(reply.status, retryAfter);
    }
}

} // namespace

CheckInService::CheckInService()
    : m_checkInApiService(locate<CheckInApiService>())
{
    log.init(QStringLiteral("CheckInService"), QStringLiteral("initLog(): Ready to Log!"));
    // The rules are replaced only after log has been set up, because they are built from it and
    // write under this service's name.
    m_rules = GuestListRules(log);
}

// The coroutines here take their arguments by value: the caller may have moved on while the
// request is still waiting, and a reference could then dangle.
QCoro::Task<GuestInfo> CheckInService::getGestInfoFromQrData(QString qrData)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.requestVisitorInfoFromQrData(qrData), kLookupTokenExpired);
    co_return guestInfoFromReply(reply, LookupKind::ByTicket);
}

// Also the read behind missingOnServer, so a failure here stops a repeated sending before anything
// goes out.
QCoro::Task<GuestInfo> CheckInService::getGestInfo(QString visitorId)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.sendVisitorInfoRequest(visitorId), kLookupTokenExpired);
    co_return guestInfoFromReply(reply, LookupKind::ById);
}

// Translates only SignInExpiredFailure; other failures reach the caller unchanged.
QCoro::Task<HttpReply> CheckInService::answerOf(QCoro::Task<HttpReply> call, QString expiredText) const
{
    try {
        // The await has to stand inside the try: a task hands over its exception when it is
        // awaited, so passing the task on unawaited would bypass the catch.
        co_return co_await std::move(call);
    } catch (const SignInExpiredFailure &) {
        throw signInExpired(expiredText);
    }
}

// Only makes the failure; the callers throw it. It serves both a sign-in that failed during the
// call and a body that names the invalid token, so the two look the same to the screens.
SignInExpiredFailure CheckInService::signInExpired(const QString &text) const
{
    // The words of the failure as they always were, for whoever reads the log.
    log.info(QStringLiteral("Error: ") + text);
    return SignInExpiredFailure(text);
}

// The order of the tests decides the outcome: a 500 whose body contains the invalid-token text
// counts as an expired sign-in, not as a server error. A ticket is reported as not found only
// after the service itself has refused the lookup.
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
    // Only 200 is read as a record. A 201 with a JSON object goes on to refusalOf, which fails it
    // as unchecked because it is no refusal status.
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
    // Reached only when refusalOf has returned, which means a real refusal. Its error object is
    // not used: the kind of lookup chooses the message.
    log.info(QStringLiteral("Error: Getting guestInfo unsuccessfull."));
    if (kind == LookupKind::ByTicket)
        throw ServiceRefusalFailure(reply.status, QStringLiteral("Keinen gültiger Gast gefunden"));
    throw ServiceRefusalFailure(reply.status, QStringLiteral("Keinen Gast für diese ID gefunden"));
}

QList<GuestListElement> CheckInService::getGuestList(const GuestInfo &guestInfo) const
{
    return m_rules.getGuestList(guestInfo);
}

bool CheckInService::isEscortCheckedIn(const EscortInfo &escort) const
{
    return m_rules.isEscortCheckedIn(escort);
}

CheckInOutList CheckInService::buildCheckInAndOutLists(const QList<GuestListElement> &list, bool checkIn,
                                                       bool checkOut, bool mainGuestOnly) const
{
    return m_rules.buildCheckInAndOutLists(list, checkIn, checkOut, mainGuestOnly);
}

CheckInOutList CheckInService::buildSelectedCheckInLists(const QList<GuestListElement> &list) const
{
    return m_rules.buildSelectedCheckInLists(list);
}

CheckInOutList CheckInService::buildSelectedCheckOutLists(const QList<GuestListElement> &list) const
{
    return m_rules.buildSelectedCheckOutLists(list);
}

// The two lists carry no label in the log; their order tells them apart, check-ins first and
// check-outs second.
void CheckInService::logLists(const QString &title, const CheckInOutList &lists) const
{
    log.info(title);
    log.info(CheckInOutList::toLogText(lists.checkinGuests));
    log.info(CheckInOutList::toLogText(lists.checkoutGuests));
}

// Gives the lists without sending them. checkInGuests uses this same call, so whoever asks
// beforehand gets what would be sent for the same arguments.
CheckInOutList CheckInService::plannedCheckInGuests(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                                    bool mainGuestOnly) const
{
    return m_rules.plannedCheckInGuests(list, checkIn, checkOut, mainGuestOnly);
}

CheckInOutList CheckInService::plannedSelectedCheckIn(const QList<GuestListElement> &list) const
{
    return m_rules.plannedSelectedCheckIn(list);
}

CheckInOutList CheckInService::plannedSelectedCheckOut(const QList<GuestListElement> &list) const
{
    return m_rules.plannedSelectedCheckOut(list);
}

QCoro::Task<QString> CheckInService::checkInGuests(QList<GuestListElement> list, bool checkIn, bool checkOut,
                                                   bool mainGuestOnly, QString visitorId)
{
    // Planned before the first await, so a refusal leaves the server untouched. As this is a
    // coroutine, the exception is kept in the task and comes out when the caller awaits it.
    const CheckInOutList lists = plannedCheckInGuests(list, checkIn, checkOut, mainGuestOnly);
    co_return co_await checkInOutList(lists, visitorId);
}

QString CheckInService::alreadyCheckedMessage(bool checkIn, bool checkOut)
{
    return GuestListRules::alreadyCheckedMessage(checkIn, checkOut);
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
    return GuestListRules::missingChanges(wanted, now);
}

QCoro::Task<CheckInOutList> CheckInService::missingOnServer(QString visitorId, CheckInOutList wanted)
{
    // A failed lookup is thrown on from here, so a registration that could not be read is not
    // mistaken for one where nothing is missing.
    const GuestInfo current = co_await getGestInfo(visitorId);
    co_return missingChanges(wanted, getGuestList(current));
}

// Example: `wanted` checks in A and B, and the server already shows A as in. Then sent holds B,
// alreadyDone holds A, and the request names only B. If B is in as well, sent is empty, no request
// goes out and labelPath keeps its initial value.
QCoro::Task<ConfirmedChange> CheckInService::sendMissingChanges(QString visitorId, CheckInOutList wanted,
                                                                std::optional<qint64> checkinDateMs)
{
    ConfirmedChange change;
    change.sent = co_await missingOnServer(visitorId, wanted);
    // Whoever was wanted but is not in sent was found done on the server. The two loops keep
    // check-ins and check-outs apart, as the request does.
    for (const CheckInOutGuest &person : wanted.checkinGuests) {
        if (!change.sent.checkinGuests.contains(person))
            change.alreadyDone.checkinGuests.append(person);
    }
    for (const CheckInOutGuest &person : wanted.checkoutGuests) {
        if (!change.sent.checkoutGuests.contains(person))
            change.alreadyDone.checkoutGuests.append(person);
    }
    // Logged before the request, so the split stays on record even when the sending fails.
    logLists(QStringLiteral("sendMissingChanges(): already stored:"), change.alreadyDone);
    logLists(QStringLiteral("sendMissingChanges(): still to send:"), change.sent);
    // A failure of the request leaves the coroutine here, and the caller then gets no
    // ConfirmedChange.
    if (!change.sentNothing())
        change.labelPath = co_await checkInOutList(change.sent, visitorId, checkinDateMs);
    co_return change;
}

// The common end of the three planned calls and of sendMissingChanges. It sends the lists as
// given; whether anybody is left to change has to be settled before.
QCoro::Task<QString> CheckInService::checkInOutList(CheckInOutList lists, QString visitorId,
                                                    std::optional<qint64> checkinDateMs)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.checkInOutVisitor(visitorId, lists, checkinDateMs), kCheckInTokenExpired);
    co_return labelPathFromReply(reply);
}

// Differs from checkInOutList in that the persons behind the bytes are not known here, so nothing
// is planned or compared with the server first.
QCoro::Task<QString> CheckInService::sendPreparedCheckInOut(QString visitorId, QByteArray body)
{
    const HttpReply reply =
        co_await answerOf(m_checkInApiService.checkInOutVisitorWithBody(visitorId, body), kCheckInTokenExpired);
    co_return labelPathFromReply(reply);
}

// A change may have been stored even when its answer cannot be read, so three ends are kept apart:
// a success that is unreadable, a refusal by the service, and an answer that leaves the result
// open. The last one is thrown by refusalOf.
QString CheckInService::labelPathFromReply(const HttpReply &reply) const
{
    const QString text = reply.bodyText();
    log.info(QStringLiteral("res: ") + describe(reply));
    log.info(QStringLiteral("res: ") + QString::number(reply.status));
    log.info(QStringLiteral("res: ") + text);
    if (text.contains(kInvalidToken))
        throw signInExpired(kCheckInTokenExpired);

    // Wider than the exact 200 of the lookups: a 201 also means that the request was taken, and
    // its label path is read in the same way.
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
    // A simdjson object is only a view into the document its parser holds, so the members are
    // copied out as text before anything else is parsed.
    const std::optional<QString> errorMessage = memberText(object, "errorMessage");
    log.info(QStringLiteral("Error: CheckInOut was unsuccessfull"));
    log.info(QStringLiteral("Typ: ") + Logging::orNull(memberText(object, "errorType")));
    log.info(QStringLiteral("Message: ") + Logging::orNull(errorMessage));
    // The message is the service's own and may be absent, unlike the fixed texts of the lookups.
    throw ServiceRefusalFailure(reply.status, errorMessage);
}
