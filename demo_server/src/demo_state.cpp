/*
 * Holds the server's data in memory and shapes it into the JSON that the endpoints answer with. A
 * seed file fills agencies, accounts, users, events and visitors, with dates counted from the
 * moment of loading; putEvent() and putVisitor() add or replace entries afterwards. Who is present
 * is kept per person in each visitor's record, and the event sums are worked out from all those
 * records whenever an answer needs them. The lookups return pointers into the lists, which a later
 * addition or reload can make invalid.
 */
#include "demo_state.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 msPerMinute = 60 * 1000;
constexpr qint64 msPerDay = 24 * 60 * msPerMinute;

// Only a null string becomes JSON null; an empty one stays "". Callers that want null for an empty
// text therefore pass QString() in its place.
QJsonValue textOrNull(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A missing key reads as undefined, and inserting undefined into a QJsonObject removes the key.
// Turning it into null keeps the key in the answer. A value of another type, such as a number,
// becomes null too.
QJsonValue seedText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value : QJsonValue(QJsonValue::Null);
}

// Always in UTC and with milliseconds: 0 gives "1970-01-01T00:00:00.000Z".
QString isoDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The check-in flag stays set after a person leaves, so presence needs both flags.
bool personPresent(bool checkedIn, bool checkedOut)
{
    return checkedIn && !checkedOut;
}

// Counts present and checked-out persons of one record.
void countPersons(const QJsonObject &record, qint64 *present, qint64 *checkedOut)
{
    *present = 0;
    *checkedOut = 0;
    // Missing flags read as false, so a record without them counts nobody. Example: a main guest
    // who is in, one escort who is in and one who has left give 2 present and 1 checked out.
    const bool mainIn = record.value("mainGuestCheckedIn"_L1).toBool();
    const bool mainOut = record.value("mainGuestCheckedOut"_L1).toBool();
    if (personPresent(mainIn, mainOut))
        ++*present;
    if (mainOut)
        ++*checkedOut;
    for (const QJsonValue &value : record.value("escortPersons"_L1).toArray()) {
        const QJsonObject escort = value.toObject();
        const bool in = escort.value("checkedIn"_L1).toBool();
        const bool out = escort.value("checkedOut"_L1).toBool();
        if (personPresent(in, out))
            ++*present;
        if (out)
            ++*checkedOut;
    }
}

// The main guest is always counted, so the smallest result is 1; a guest with two escorts gives 3.
qint64 personCount(const QJsonObject &record)
{
    return 1 + record.value("escortPersons"_L1).toArray().size();
}

// The statuses whose persons take up places in the event sums. An appeared guest still counts as
// confirmed, so checking in does not lower the confirmed sum.
bool countsAsConfirmed(const QString &status)
{
    return status == "CONFIRMED"_L1 || status == "APPEARED"_L1;
}

} // namespace

// ---------------------------------------------------------------- loading

void DemoState::clear()
{
    // load() only appends, so everything must be emptied before it. m_visitorIndex holds positions
    // in m_visitors and has to go with it.
    m_agencies.clear();
    m_accounts.clear();
    m_users.clear();
    m_events.clear();
    m_visitors.clear();
    m_visitorIndex.clear();
    m_badges.clear();
    m_badgeCounter = 0;
}

// Returns before load() when the file cannot be opened or holds no JSON object, so the data loaded
// earlier stays. The error pointer must not be null, because each failure writes through it.
bool DemoState::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot open %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = u"%1 is not a JSON object: %2"_s.arg(path, parseError.errorString());
        return false;
    }
    return load(document.object(), error);
}

bool DemoState::load(const QJsonObject &root, QString *error)
{
    // The order below matters: accounts and events are checked against the agencies, and visitors
    // against the events, so each group must be loaded before those that refer to it. Loading
    // stops at the first unknown reference.
    clear();
    // One moment for the whole load, so that all relative dates of events and visitors fit
    // together.
    m_loadedAt = QDateTime::currentMSecsSinceEpoch();

    for (const QJsonValue &value : root.value("agencies"_L1).toArray()) {
        const QJsonObject object = value.toObject();
        m_agencies.append({object.value("id"_L1).toString(), object.value("displayName"_L1).toString(),
                           object.value("internalName"_L1).toString(),
                           object.value("aboType"_L1).toString(u"PROFESSIONAL"_s)});
    }
    for (const QJsonValue &value : root.value("users"_L1).toArray()) {
        const QJsonObject object = value.toObject();
        DemoUser user;
        user.id = object.value("id"_L1).toString();
        user.email = object.value("email"_L1).toString();
        user.password = object.value("password"_L1).toString();
        user.tfaCode = object.value("tfaCode"_L1).toString();
        user.firstName = object.value("firstName"_L1).toString();
        user.lastName = object.value("lastName"_L1).toString();
        for (const QJsonValue &accountValue : object.value("accounts"_L1).toArray()) {
            const QJsonObject accountObject = accountValue.toObject();
            DemoAccount account{accountObject.value("id"_L1).toString(), accountObject.value("agency"_L1).toString(),
                                accountObject.value("userRole"_L1).toString(u"MANAGER"_s)};
            // Checked while loading, so that an account from the seed leads to an existing agency
            // when accountJson() looks it up.
            if (!agency(account.agencyId)) {
                *error = u"account %1 names unknown agency %2"_s.arg(account.id, account.agencyId);
                return false;
            }
            m_accounts.append(account);
            user.accountIds << account.id;
        }
        user.currentAccountId = object.value("currentAccount"_L1).toString();
        // Without a chosen account the first one listed becomes current. A user without accounts
        // keeps an empty id, for which currentAgencyId() returns an empty string.
        if (user.currentAccountId.isEmpty() && !user.accountIds.isEmpty())
            user.currentAccountId = user.accountIds.first();
        m_users.append(user);
    }
    for (const QJsonValue &value : root.value("events"_L1).toArray()) {
        if (!loadEvent(value.toObject(), error))
            return false;
    }
    for (const QJsonValue &value : root.value("visitors"_L1).toArray()) {
        if (!loadVisitor(value.toObject(), error))
            return false;
    }
    return true;
}

// Builds the event in the shape of the event search. The agency and the check-in settings are kept
// beside the JSON, since other code here needs them but the search answer does not carry them.
bool DemoState::loadEvent(const QJsonObject &object, QString *error)
{
    DemoEvent event;
    event.agencyId = object.value("agency"_L1).toString();
    if (!agency(event.agencyId)) {
        *error = u"event %1 names unknown agency %2"_s.arg(object.value("id"_L1).toString(), event.agencyId);
        return false;
    }
    event.nameBadges = object.value("nameBadges"_L1).toBool();
    event.disableCheckin = object.value("disableCheckin"_L1).toBool();
    event.internalNote = object.value("internalNote"_L1).toString();

    // Turns a number of days from the loading time into milliseconds. Fractions and negative
    // values work: -1.25 means 108,000,000 ms, or 30 hours, earlier. A missing or non-numeric
    // value gives null.
    auto dayOffset = [&](const char *key) -> QJsonValue {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isDouble())
            return QJsonValue(QJsonValue::Null);
        // Whole minutes, so the dates read well.
        const qint64 ms = m_loadedAt + qint64(std::llround(value.toDouble() * msPerDay));
        return QJsonValue(ms - ms % msPerMinute);
    };

    const QString id = object.value("id"_L1).toString();
    QJsonObject json;
    json.insert("id"_L1, id);
    json.insert("displayName"_L1, seedText(object, "displayName"));
    json.insert("internalName"_L1, seedText(object, "internalName"));
    // Four digits with leading zeros, so that sorting the texts follows the order of the seed: the
    // first event gets "0001", the twelfth "0012".
    json.insert("sortOrder"_L1, u"%1"_s.arg(m_events.size() + 1, 4, 10, QLatin1Char('0')));
    json.insert("status"_L1, object.value("status"_L1).toString(u"OK"_s));
    json.insert("eventType"_L1, object.value("eventType"_L1).toString(u"EVENT"_s));
    json.insert("isPayedEvent"_L1, object.value("isPayedEvent"_L1).toBool(false));
    json.insert("visibility"_L1, object.value("visibility"_L1).toString(u"ONLINE"_s));
    json.insert("maxVisitor"_L1, qint64(object.value("maxVisitor"_L1).toInteger(200)));
    json.insert("useDate"_L1, object.value("useDate"_L1).toBool(true));
    json.insert("startDate"_L1, dayOffset("startDays"));
    json.insert("endDate"_L1, dayOffset("endDays"));
    json.insert("registrationUntil"_L1, dayOffset("registrationUntilDays"));
    json.insert("registrationFrom"_L1, dayOffset("registrationFromDays"));
    json.insert("deletetionDate"_L1, QJsonValue::Null);
    const QJsonValue address = object.value("address"_L1);
    // Derived from the address, so the flag and the address below cannot disagree.
    json.insert("useLocation"_L1, address.isObject());
    json.insert("address"_L1, address.isObject() ? address : QJsonValue(QJsonValue::Null));
    json.insert("image"_L1, QJsonValue::Null);
    // An empty object marks that this event wants statistics; eventJson() replaces it with the
    // current sums.
    json.insert("statistic"_L1, QJsonObject());
    json.insert("seatingplan"_L1, QJsonValue::Null);
    event.json = json;
    m_events.append(event);
    return true;
}

// Turns one seed entry into a full record as the lookup by id answers it, plus the details that
// only the guest search needs. An empty id or an unknown event ends the load.
bool DemoState::loadVisitor(const QJsonObject &object, QString *error)
{
    const QString id = object.value("id"_L1).toString();
    const QString eventId = object.value("event"_L1).toString();
    const DemoEvent *ev = event(eventId);
    if (id.isEmpty() || !ev) {
        *error = u"visitor %1 names unknown event %2"_s.arg(id, eventId);
        return false;
    }
    // Cut to whole seconds, so the check-in and registration dates derived from it carry no stray
    // milliseconds.
    const qint64 now = m_loadedAt - m_loadedAt % 1000;

    // A person's state: "fresh", "in" (present) or "out" (left again).
    struct Dates
    {
        // Stays true for a person who has left, as personPresent() expects; out is then set as
        // well.
        bool in = false;
        bool out = false;
        QJsonValue checkin = QJsonValue(QJsonValue::Null);
        QJsonValue checkout = QJsonValue(QJsonValue::Null);
        QJsonArray present;
    };
    auto datesOf = [&](const QJsonObject &person, int fallbackMinutes) {
        Dates dates;
        const QString state = person.value("state"_L1).toString(u"fresh"_s);
        // Fresh persons keep the defaults: both flags false, null dates and an empty list. Any
        // state other than "fresh" and "out" is treated as present.
        if (state == "fresh"_L1)
            return dates;
        // The fallback also applies to a value that is not a whole number, such as 2.5.
        const qint64 minutesAgo = person.value("checkinMinutesAgo"_L1).toInteger(fallbackMinutes);
        const qint64 checkin = now - minutesAgo * msPerMinute;
        dates.in = true;
        dates.checkin = checkin;
        dates.present.append(checkin);
        if (state == "out"_L1) {
            dates.out = true;
            // The person left halfway between the check-in and now: in 60 minutes ago means out 30
            // minutes ago. The check-out thus lies after the check-in and not in the future.
            dates.checkout = checkin + (minutesAgo * msPerMinute) / 2;
        }
        return dates;
    };

    // Spreads the check-in times so that guests do not all arrive in the same minute, yet equally
    // on every load. The range is 15 to 134 minutes: the first visitor gets 15, the second 22, the
    // eighteenth 15 + 119 = 134, and the nineteenth starts over with 15 + 126 % 120 = 21.
    const int fallbackMinutes = 15 + int(m_visitors.size() * 7 % 120);
    const Dates main = datesOf(object, fallbackMinutes);

    QJsonArray escorts;
    int position = 0;
    for (const QJsonValue &value : object.value("escorts"_L1).toArray()) {
        const QJsonObject seed = value.toObject();
        // Without a time of their own, escorts arrive two minutes after the fallback time of the
        // main guest: 13 minutes ago where it is 15.
        const Dates dates = datesOf(seed, fallbackMinutes - 2);
        QJsonObject escort;
        escort.insert("hasChanges"_L1, false);
        // Tickets are numbered from 1 for escorts, because the main guest's ticket ends in 0,
        // while the "number" below starts at 0. The first escort of "v1" has ticket "tk-v1-1" and
        // number 0.
        escort.insert("ticketId"_L1, u"tk-%1-%2"_s.arg(id).arg(position + 1));
        escort.insert("additionalTickets"_L1, QJsonArray());
        escort.insert("selectedAmount"_L1, QJsonObject());
        escort.insert("eventChairId"_L1, QJsonValue::Null);
        escort.insert("connectedSeat"_L1, QJsonValue::Null);
        escort.insert("preSelectedTicketId"_L1, QJsonValue::Null);
        escort.insert("preSelectedAdditionalTicketIds"_L1, QJsonArray());
        escort.insert("selectedTimeslotIds"_L1, QJsonArray());
        escort.insert("number"_L1, position);
        escort.insert("firstName"_L1, seedText(seed, "firstName"));
        escort.insert("lastName"_L1, seedText(seed, "lastName"));
        escort.insert("position"_L1, QJsonValue::Null);
        escort.insert("phoneNumber"_L1, seedText(seed, "phoneNumber"));
        escort.insert("company"_L1, seedText(seed, "company"));
        escort.insert("salutation"_L1, seedText(seed, "salutation"));
        escort.insert("title"_L1, seedText(seed, "title"));
        escort.insert("email"_L1, seedText(seed, "email"));
        escort.insert("birthday"_L1, QJsonValue::Null);
        escort.insert("gender"_L1, QJsonValue::Null);
        escort.insert("covidState"_L1, QJsonValue::Null);
        escort.insert("visible"_L1, true);
        escort.insert("checkinDate"_L1, dates.checkin);
        escort.insert("checkedIn"_L1, dates.in);
        escort.insert("checkoutDate"_L1, dates.checkout);
        escort.insert("checkedOut"_L1, dates.out);
        escort.insert("presentDates"_L1, dates.present);
        escort.insert("address"_L1, QJsonValue::Null);
        escort.insert("web"_L1, QJsonValue::Null);
        escort.insert("info"_L1, QJsonValue::Null);
        escort.insert("chairInfo"_L1, QJsonValue::Null);
        escort.insert("testStatus"_L1, QJsonValue::Null);
        escort.insert("testInfo"_L1, QJsonValue::Null);
        escort.insert("mainTicket"_L1, QJsonValue::Null);
        escort.insert("latestTest"_L1, QJsonArray());
        escort.insert("additionalTests"_L1, QJsonValue::Null);
        escorts.append(escort);
        ++position;
    }

    QJsonObject record;
    record.insert("visitorId"_L1, id);
    record.insert("firstName"_L1, seedText(object, "firstName"));
    record.insert("lastName"_L1, seedText(object, "lastName"));
    record.insert("covidState"_L1, QJsonValue::Null);
    record.insert("calucatedLanguage"_L1, u"de"_s);
    record.insert("email"_L1, seedText(object, "email"));
    // A status in the seed wins. Otherwise it follows the main guest alone: a guest who has come,
    // even one who has left again, is "APPEARED", whatever the escorts did.
    record.insert("status"_L1, object.value("status"_L1).toString(main.in ? u"APPEARED"_s : u"CONFIRMED"_s));
    record.insert("internalNote"_L1, seedText(object, "internalNote"));
    // An empty note is passed as a null string, so the answer carries null instead of "".
    record.insert("eventInternalNote"_L1, textOrNull(ev->internalNote.isEmpty() ? QString() : ev->internalNote));
    record.insert("visitorCount"_L1, qint64(1 + escorts.size()));
    // This and the next count are placeholders; they are set below, once the record holds the
    // flags and escorts that countPersons() reads.
    record.insert("checkinCount"_L1, qint64(0));
    record.insert("checkoutCount"_L1, qint64(0));
    record.insert("canPrintLabels"_L1, ev->nameBadges);
    record.insert("printLabelAfterCheckin"_L1, ev->nameBadges);
    record.insert("mainGuestCheckedIn"_L1, main.in);
    record.insert("mainGuestCheckinDate"_L1, main.checkin);
    record.insert("mainGuestCheckedOut"_L1, main.out);
    record.insert("mainGuestCheckoutDate"_L1, main.checkout);
    record.insert("mainGuestPresentDates"_L1, main.present);
    record.insert("canCustomizeDate"_L1, false);
    record.insert("disableCheckin"_L1, ev->disableCheckin);
    // The event values stay 0 in the stored record. Their presence tells visitorRecord() to fill
    // in the current sums, which change whenever any guest of the event checks in or out.
    record.insert("eventTotal"_L1, qint64(0));
    record.insert("eventFreeSlots"_L1, qint64(0));
    record.insert("eventSumAppearedVisitor"_L1, qint64(0));
    record.insert("eventSumConfirmedVisitor"_L1, qint64(0));
    record.insert("eventSumCheckedOutVisitor"_L1, qint64(0));
    record.insert("eventSumOpenVisitor"_L1, qint64(0));
    record.insert("escortPersons"_L1, escorts);
    record.insert("ticketId"_L1, u"tk-%1-0"_s.arg(id));
    record.insert("additionalTicketIds"_L1, QJsonArray());
    record.insert("ticketSelectedAmount"_L1, QJsonObject());
    record.insert("mainTicket"_L1, QJsonValue::Null);
    record.insert("ticketOrder"_L1, QJsonValue::Null);
    record.insert("testStatus"_L1, QJsonValue::Null);
    record.insert("requireVisitorTest"_L1, false);
    record.insert("testInfo"_L1, QJsonValue::Null);
    record.insert("requireTestProcess"_L1, false);
    qint64 present = 0;
    qint64 checkedOut = 0;
    countPersons(record, &present, &checkedOut);
    // This is the number of persons present now, not of all who ever checked in: someone who has
    // left moves from this count to the next.
    record.insert("checkinCount"_L1, present);
    record.insert("checkoutCount"_L1, checkedOut);

    DemoVisitor visitor;
    visitor.record = record;
    visitor.eventId = eventId;
    visitor.company = object.value("company"_L1).toString();
    visitor.salutation = object.value("salutation"_L1).toString();
    visitor.userAccountId = u"ua-%1"_s.arg(id);
    visitor.userId = u"usr-%1"_s.arg(id);
    visitor.registerDate = now - object.value("registeredDaysAgo"_L1).toInteger(14) * msPerDay;
    // Only the main guest's check-in counts as a change here; without one the registration date is
    // used.
    visitor.lastModified = main.checkin.isNull() ? visitor.registerDate : main.checkin.toInteger();
    visitor.vip = object.value("vip"_L1).toBool();
    // The size before the append is the position the visitor is about to get, so this line must
    // stay above the append.
    m_visitorIndex.insert(id, m_visitors.size());
    m_visitors.append(visitor);
    return true;
}

// ---------------------------------------------------------------- users

DemoUser *DemoState::userByEmail(const QString &email)
{
    // Ignores case and blanks around the address given. The pointer is writable, so a caller
    // changes the stored user and not a copy.
    for (DemoUser &user : m_users) {
        if (user.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

const DemoAccount *DemoState::account(const QString &id) const
{
    for (const DemoAccount &account : m_accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

const DemoAgency *DemoState::agency(const QString &id) const
{
    for (const DemoAgency &agency : m_agencies) {
        if (agency.id == id)
            return &agency;
    }
    return nullptr;
}

// An account holds no personal name, so the names come from the user. If the agency is unknown,
// "agency" is an empty object rather than null.
QJsonObject DemoState::accountJson(const DemoAccount &account, const DemoUser &user) const
{
    QJsonObject agencyJson;
    if (const DemoAgency *ag = agency(account.agencyId)) {
        agencyJson.insert("id"_L1, ag->id);
        agencyJson.insert("displayName"_L1, textOrNull(ag->displayName.isEmpty() ? QString() : ag->displayName));
        agencyJson.insert("internalName"_L1, ag->internalName);
        agencyJson.insert("aboType"_L1, ag->aboType);
        agencyJson.insert("designSettings"_L1, QJsonObject{{"primaryColor"_L1, u"#00C853"_s}});
        agencyJson.insert("exportPassword"_L1, QJsonValue::Null);
        agencyJson.insert("customExportTypes"_L1, QJsonArray());
    }
    return QJsonObject{
        {"id"_L1, account.id},
        {"agency"_L1, agencyJson},
        {"userRole"_L1, account.userRole},
        {"firstName"_L1, user.firstName},
        {"lastName"_L1, user.lastName},
        {"newLogin"_L1, false},
        {"activated"_L1, true},
    };
}

QJsonObject DemoState::userInfoJson(const DemoUser &user) const
{
    // Two-factor sign-in counts as enabled as soon as the user has a code in the data. An unknown
    // current account gives an empty object, so the key is still there.
    QJsonObject info;
    info.insert("id"_L1, user.id);
    info.insert("origin"_L1, u"LOCAL"_s);
    const DemoAccount *current = account(user.currentAccountId);
    info.insert("currentAccount"_L1, current ? QJsonValue(accountJson(*current, user)) : QJsonValue(QJsonObject()));
    info.insert("validAccounts"_L1, qint64(user.accountIds.size()));
    info.insert("systemAdmin"_L1, false);
    info.insert("onboardingTeam"_L1, false);
    info.insert("tfaEnabled"_L1, !user.tfaCode.isEmpty());
    info.insert("language"_L1, u"de"_s);
    info.insert("features"_L1, QJsonArray{u"CHECKIN"_s, u"NAME_BADGES"_s});
    info.insert("availableAccounts"_L1, qint64(user.accountIds.size()));
    return info;
}

QString DemoState::currentAgencyId(const DemoUser &user) const
{
    const DemoAccount *current = account(user.currentAccountId);
    return current ? current->agencyId : QString();
}

// ---------------------------------------------------------------- events

const DemoEvent *DemoState::event(const QString &id) const
{
    for (const DemoEvent &event : m_events) {
        if (event.id() == id)
            return &event;
    }
    return nullptr;
}

// Returns the events in the order they were added. The pointers lead into m_events, so they should
// be used before an event is added.
QList<const DemoEvent *> DemoState::eventsOfAgency(const QString &agencyId) const
{
    QList<const DemoEvent *> events;
    for (const DemoEvent &event : m_events) {
        if (event.agencyId == agencyId)
            events << &event;
    }
    return events;
}

// Goes through all visitors on every call instead of keeping running totals, so no change of a
// record can leave the sums out of date. The cost grows with the number of visitors, not only with
// those of this event.
DemoState::EventSums DemoState::eventSums(const QString &eventId) const
{
    EventSums sums;
    for (const DemoVisitor &visitor : m_visitors) {
        if (visitor.eventId != eventId)
            continue;
        qint64 present = 0;
        qint64 checkedOut = 0;
        countPersons(visitor.record, &present, &checkedOut);
        sums.appeared += present;
        sums.checkedOut += checkedOut;
        // Confirmed counts whole parties by status, while appeared and checkedOut count persons
        // with any status. A declined guest who is present therefore raises appeared but not
        // confirmed.
        if (countsAsConfirmed(visitor.record.value("status"_L1).toString()))
            sums.confirmed += personCount(visitor.record);
    }
    return sums;
}

QJsonObject DemoState::eventJson(const DemoEvent &event) const
{
    QJsonObject json = event.json;
    // Events that came through putEvent() without a "statistic" object are answered as they were
    // given; the key is not added.
    if (json.value("statistic"_L1).isObject()) {
        const EventSums sums = eventSums(event.id());
        // Open are the confirmed persons who have not come yet: 10 confirmed, 4 present and 3 gone
        // leave 3. The floor of 0 is needed because persons with other statuses can be present
        // too, which could make the difference negative.
        json.insert("statistic"_L1, QJsonObject{
                                        {"confirmed"_L1, sums.confirmed},
                                        {"appeared"_L1, sums.appeared},
                                        {"checkedOut"_L1, sums.checkedOut},
                                        {"open"_L1, std::max<qint64>(0, sums.confirmed - sums.appeared - sums.checkedOut)},
                                    });
    }
    return json;
}

void DemoState::putEvent(const QJsonObject &eventObject)
{
    QJsonObject json = eventObject;
    const QString id = json.value("id"_L1).toString();
    DemoEvent *existing = nullptr;
    for (DemoEvent &event : m_events) {
        if (event.id() == id)
            existing = &event;
    }
    // Starts from a copy of the stored event, so settings that the new object does not name keep
    // their values. The JSON itself is replaced as a whole, not merged.
    DemoEvent event = existing ? *existing : DemoEvent();
    if (!existing && !m_agencies.isEmpty())
        event.agencyId = m_agencies.first().id;
    // take() reads the value and removes the key, so these settings do not show up in the JSON of
    // the event search. The same holds for the three keys below.
    if (json.contains("agency"_L1))
        event.agencyId = json.take("agency"_L1).toString();
    if (json.contains("nameBadges"_L1))
        event.nameBadges = json.take("nameBadges"_L1).toBool();
    if (json.contains("disableCheckin"_L1))
        event.disableCheckin = json.take("disableCheckin"_L1).toBool();
    if (json.contains("internalNote"_L1))
        event.internalNote = json.take("internalNote"_L1).toString();
    event.json = json;
    if (existing)
        *existing = event;
    else
        m_events.append(event);
}

// ---------------------------------------------------------------- visitors

DemoVisitor *DemoState::visitor(const QString &id)
{
    // The index gives the position in m_visitors directly, so a lookup does not search the list.
    // An unknown id gives null, which callers have to check.
    const auto it = m_visitorIndex.constFind(id);
    return it == m_visitorIndex.constEnd() ? nullptr : &m_visitors[*it];
}

const DemoVisitor *DemoState::visitor(const QString &id) const
{
    const auto it = m_visitorIndex.constFind(id);
    return it == m_visitorIndex.constEnd() ? nullptr : &m_visitors[*it];
}

// Keeps the order in which the visitors were added, which the ticket listing of the server
// follows.
QList<const DemoVisitor *> DemoState::visitors() const
{
    QList<const DemoVisitor *> list;
    list.reserve(m_visitors.size());
    for (const DemoVisitor &visitor : m_visitors)
        list << &visitor;
    return list;
}

QJsonObject DemoState::visitorRecord(const DemoVisitor &visitor) const
{
    // Works on a copy; the sums are never written back to the stored record.
    QJsonObject record = visitor.record;
    static const QStringList sumKeys = {u"eventTotal"_s, u"eventFreeSlots"_s, u"eventSumAppearedVisitor"_s,
                                        u"eventSumConfirmedVisitor"_s, u"eventSumCheckedOutVisitor"_s,
                                        u"eventSumOpenVisitor"_s};
    // Adding up the sums visits all registrations, so this is skipped when the record has none of
    // these keys.
    const bool wantsSums = std::any_of(sumKeys.cbegin(), sumKeys.cend(),
                                       [&](const QString &key) { return record.contains(key); });
    const DemoEvent *ev = event(visitor.eventId);
    if (wantsSums && ev) {
        const EventSums sums = eventSums(visitor.eventId);
        const qint64 total = ev->json.value("maxVisitor"_L1).toInteger(0);
        // Sets only keys that the record already has, so a fixture that leaves some of them out
        // gets an answer without them.
        auto set = [&](const QString &key, qint64 value) {
            if (record.contains(key))
                record.insert(key, value);
        };
        set(u"eventTotal"_s, total);
        set(u"eventFreeSlots"_s, std::max<qint64>(0, total - sums.confirmed));
        set(u"eventSumAppearedVisitor"_s, sums.appeared);
        set(u"eventSumConfirmedVisitor"_s, sums.confirmed);
        set(u"eventSumCheckedOutVisitor"_s, sums.checkedOut);
        set(u"eventSumOpenVisitor"_s, std::max<qint64>(0, sums.confirmed - sums.appeared - sums.checkedOut));
    }
    return record;
}

QJsonObject DemoState::guestJson(const DemoVisitor &visitor) const
{
    const QJsonObject &record = visitor.record;
    const QString status = record.value("status"_L1).toString();
    // Guests with the status "ADDED" count as not invited, so their invitation dates below are
    // null.
    const bool invited = status != "ADDED"_L1;
    const QJsonValue email = record.value("email"_L1);

    QJsonObject user{
        {"id"_L1, visitor.userId},
        {"created"_L1, isoDate(visitor.registerDate)},
        {"lastModified"_L1, isoDate(visitor.lastModified)},
        {"email"_L1, email.isString() ? email : QJsonValue(QJsonValue::Null)},
        {"userStatus"_L1, u"ACTIVE"_s},
        {"language"_L1, u"de"_s},
        {"isAccount"_L1, false},
        {"tfaEnabled"_L1, false},
    };
    QJsonObject userAccount{
        {"id"_L1, visitor.userAccountId},
        {"firstName"_L1, record.value("firstName"_L1).isString() ? record.value("firstName"_L1) : QJsonValue()},
        {"lastName"_L1, record.value("lastName"_L1).isString() ? record.value("lastName"_L1) : QJsonValue()},
        {"image"_L1, QJsonValue::Null},
        {"emailInfoErrorText"_L1, QJsonValue::Null},
        {"company"_L1, textOrNull(visitor.company.isEmpty() ? QString() : visitor.company)},
        {"email"_L1, email.isString() ? email : QJsonValue(QJsonValue::Null)},
        {"userStatus"_L1, u"ACTIVE"_s},
        {"covidState"_L1, QJsonValue::Null},
        {"user"_L1, user},
        {"calucatedLanguage"_L1, QJsonObject{{"key"_L1, u"de"_s}, {"name"_L1, u"Deutsch"_s}}},
    };

    // Counted from the flags of the persons, not read from the record, so the numbers are right
    // even for a fixture record that has no counts.
    qint64 present = 0;
    qint64 checkedOut = 0;
    countPersons(record, &present, &checkedOut);
    // The record's own number wins if it has one; otherwise the main guest and the escorts are
    // counted.
    const QJsonValue visitorCount = record.value("visitorCount"_L1).isDouble() ? record.value("visitorCount"_L1)
                                                                                : QJsonValue(personCount(record));
    // One hour after registration. It serves as the date of the confirmation or of the refusal,
    // depending on the status; with any other status both dates are null.
    const qint64 confirmDate = visitor.registerDate + 3600 * 1000;

    QJsonObject guest;
    guest.insert("id"_L1, visitor.id());
    guest.insert("created"_L1, isoDate(visitor.registerDate));
    guest.insert("lastModified"_L1, isoDate(visitor.lastModified));
    guest.insert("confirmed"_L1, countsAsConfirmed(status));
    guest.insert("visitorCount"_L1, visitorCount);
    guest.insert("checkinCount"_L1, present);
    guest.insert("checkoutCount"_L1, checkedOut);
    guest.insert("originalCheckinCount"_L1, present);
    guest.insert("originalCheckoutCount"_L1, checkedOut);
    // A missing or malformed list becomes an empty one, so a client always gets an array.
    guest.insert("escortPersons"_L1, record.value("escortPersons"_L1).isArray() ? record.value("escortPersons"_L1)
                                                                               : QJsonValue(QJsonArray()));
    guest.insert("confirmedDOI"_L1, countsAsConfirmed(status));
    guest.insert("delegateEmail"_L1, QJsonValue::Null);
    guest.insert("vip"_L1, visitor.vip);
    guest.insert("emailNotifications"_L1, true);
    guest.insert("additionalEmailReceivers"_L1, QJsonArray());
    guest.insert("forceConfirmed"_L1, false);
    guest.insert("forceConfirmedReason"_L1, QJsonValue::Null);
    guest.insert("forceConfirmedUser"_L1, QJsonValue::Null);
    guest.insert("skipWaitingList"_L1, QJsonValue::Null);
    guest.insert("status"_L1, status);
    guest.insert("disableDoi"_L1, false);
    guest.insert("invitationDate"_L1, invited ? QJsonValue(visitor.registerDate - 7 * msPerDay) : QJsonValue());
    guest.insert("invited"_L1, invited);
    // Counted back from the registration, so the dates keep a sensible order: for a registration
    // on the 15th at 12:00, the invitation is from the 8th at 12:00, its mail from 12:05 that day,
    // and a confirmation from the 15th at 13:00.
    guest.insert("invitationMailSentDate"_L1,
                 invited ? QJsonValue(visitor.registerDate - 7 * msPerDay + 5 * msPerMinute) : QJsonValue());
    guest.insert("registerDate"_L1, visitor.registerDate);
    guest.insert("confirmDate"_L1, countsAsConfirmed(status) ? QJsonValue(confirmDate) : QJsonValue());
    guest.insert("declineDate"_L1, status == "DECLINED"_L1 ? QJsonValue(confirmDate) : QJsonValue());
    guest.insert("declineType"_L1, status == "DECLINED"_L1 ? QJsonValue(u"GUEST"_s) : QJsonValue());
    guest.insert("eventType"_L1, u"EVENT"_s);
    guest.insert("testStatus"_L1, QJsonValue::Null);
    guest.insert("trackingInvitationLink"_L1, QJsonValue::Null);
    guest.insert("trackingInvitationMailOpened"_L1, QJsonValue::Null);
    guest.insert("userAccount"_L1, userAccount);
    guest.insert("ticketOrder"_L1, QJsonValue::Null);
    guest.insert("visitorPreset"_L1, QJsonValue::Null);
    guest.insert("visitorPresetMax"_L1, QJsonValue::Null);
    guest.insert("visitorPresetUsed"_L1, QJsonValue::Null);
    guest.insert("invitedMailingId"_L1, QJsonValue::Null);
    guest.insert("publicDeclined"_L1, false);
    const QJsonValue note = record.value("internalNote"_L1);
    guest.insert("internalNote"_L1, note.isString() ? note : QJsonValue(QJsonValue::Null));
    return guest;
}

// Without statuses every status passes, while an empty list lets none through. The hits keep the
// order of m_visitors.
QList<const DemoVisitor *> DemoState::searchVisitors(const QString &eventId,
                                                      const std::optional<QStringList> &statuses,
                                                      const QString &text) const
{
    // Runs of blanks count as one. An empty text gives no words, and all_of() is true for an empty
    // list, so every visitor of the event then matches.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<const DemoVisitor *> hits;
    for (const DemoVisitor &visitor : m_visitors) {
        if (visitor.eventId != eventId)
            continue;
        if (statuses && !statuses->contains(visitor.record.value("status"_L1).toString()))
            continue;
        const QStringList fields = {visitor.record.value("firstName"_L1).toString(),
                                    visitor.record.value("lastName"_L1).toString(),
                                    visitor.record.value("email"_L1).toString(), visitor.company};
        // Each word must occur in some field, but not all in the same one: "anna berg" finds Anna
        // Bergmann, and "berg anna" finds her too.
        const bool matches = std::all_of(words.cbegin(), words.cend(), [&](const QString &word) {
            return std::any_of(fields.cbegin(), fields.cend(), [&](const QString &field) {
                return field.contains(word, Qt::CaseInsensitive);
            });
        });
        if (matches)
            hits << &visitor;
    }
    return hits;
}

// Adds a registration or replaces the one with the same id. The record is stored as a whole, so
// keys of an earlier record that are missing in the new one are gone.
void DemoState::putVisitor(const QJsonObject &recordObject, const QString &eventId)
{
    QJsonObject record = recordObject;
    const QString id = record.value("visitorId"_L1).toString();
    DemoVisitor *existing = visitor(id);
    // The copy keeps what the record does not carry: the user ids, the registration date and,
    // unless a new one is given, the company.
    DemoVisitor entry = existing ? *existing : DemoVisitor();
    if (!existing) {
        entry.userAccountId = u"ua-%1"_s.arg(id);
        entry.userId = u"usr-%1"_s.arg(id);
        // New entries count as registered 14 days ago, the same default as for seed visitors
        // without a value of their own.
        entry.registerDate = QDateTime::currentMSecsSinceEpoch() - 14 * msPerDay;
    }
    // The company is kept beside the record, where guestJson() and the search read it, and is
    // removed from the record so that the lookup by id does not answer it.
    if (record.contains("company"_L1))
        entry.company = record.take("company"_L1).toString();
    entry.lastModified = QDateTime::currentMSecsSinceEpoch();
    entry.record = record;
    entry.eventId = eventId;
    if (existing) {
        *existing = entry;
    } else {
        // As in loadVisitor(), the index entry must be made before the append. Replacing an entry
        // keeps its position and needs no change to the index.
        m_visitorIndex.insert(id, m_visitors.size());
        m_visitors.append(entry);
    }
}

QString DemoState::mainGuestName(const QJsonObject &record)
{
    // Trimming removes the blank left over when one of the two names is missing, so a last name
    // alone gives "Berg" and not " Berg".
    const QString name = (record.value("firstName"_L1).toString() + QLatin1Char(' ')
                          + record.value("lastName"_L1).toString()).trimmed();
    // Without a name the e-mail address is used, which may be empty as well.
    return name.isEmpty() ? record.value("email"_L1).toString() : name;
}

QString DemoState::escortName(const QJsonObject &escort, int position)
{
    const QString name = (escort.value("firstName"_L1).toString() + QLatin1Char(' ')
                          + escort.value("lastName"_L1).toString()).trimmed();
    if (!name.isEmpty())
        return name;
    const QString email = escort.value("email"_L1).toString();
    // The last resort counts from 1 for the reader although positions start at 0: position 0
    // without name and address gives "Begleitperson 1".
    return email.isEmpty() ? u"Begleitperson %1"_s.arg(position + 1) : email;
}

// Returns null for an unknown file name. The pointer leads into m_badges, so it should not be kept
// beyond a change of the badges or a reload.
const DemoBadge *DemoState::badge(const QString &file) const
{
    const auto it = m_badges.constFind(file);
    return it == m_badges.constEnd() ? nullptr : &*it;
}
