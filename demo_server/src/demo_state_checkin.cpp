// Check-in and check-out of the persons of one registration.
#include "demo_state.h"

#include <QDateTime>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Escort positions count from 0, so the negative values leave room in one list of ints for the
// main guest and for bad numbers.
constexpr int mainGuest = -1;
constexpr int invalidEscort = -2;

// Callers return this before the changed record is stored, so a refused request leaves the visitor
// as it was.
DemoState::Outcome refuse(int status, const QString &type, const QString &message)
{
    return {status, QJsonObject{{"errorType"_L1, type}, {"errorMessage"_L1, message}}};
}

// Reads one list of the request into person indices (-1 main guest, else the
// escort position). False when the list or an entry has the wrong shape.
bool readGuests(const QJsonValue &value, QList<int> *persons)
{
    // A missing or null list counts as empty; checkInOut tests on its own whether either key was
    // sent.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue &entryValue : value.toArray()) {
        if (!entryValue.isObject())
            return false;
        const QJsonObject entry = entryValue.toObject();
        // The main guest flag wins: an entry that sets it is taken as the main guest, whatever its
        // escort fields say.
        if (entry.value("mainGuest"_L1).toBool(false)) {
            persons->append(mainGuest);
            continue;
        }
        const QJsonValue number = entry.value("escortPersonNumber"_L1);
        if (!entry.value("escortPerson"_L1).toBool(false) || !number.isDouble())
            return false;
        const double position = number.toDouble();
        // JSON numbers arrive as doubles. A position such as 1.5 is refused, and the limit of 1e9
        // keeps the cast to int below in range.
        if (position != std::floor(position) || std::abs(position) > 1e9)
            return false;
        // Any negative number names no escort; keep it apart from the main guest.
        persons->append(position < 0 ? invalidEscort : int(position));
    }
    return true;
}

// A check-out leaves the checked-in flag true, so both flags have to be read to tell whether
// someone is inside.
bool isPresent(const QJsonObject &record, int person)
{
    if (person == mainGuest)
        return record.value("mainGuestCheckedIn"_L1).toBool() && !record.value("mainGuestCheckedOut"_L1).toBool();
    const QJsonObject escort = record.value("escortPersons"_L1).toArray().at(person).toObject();
    return escort.value("checkedIn"_L1).toBool() && !escort.value("checkedOut"_L1).toBool();
}

QString personName(const QJsonObject &record, int person)
{
    if (person == mainGuest)
        return DemoState::mainGuestName(record);
    return DemoState::escortName(record.value("escortPersons"_L1).toArray().at(person).toObject(), person);
}

// A missing list reads as an empty array, so the first check-in starts it.
QJsonArray appended(const QJsonValue &list, qint64 date)
{
    QJsonArray array = list.toArray();
    array.append(date);
    return array;
}

// Changes the given record and nothing else. The person must already be checked against the escort
// list, because replace() needs an existing position. A new check-in clears the check-out flag and
// date; a check-out keeps the check-in date.
void applyTo(QJsonObject &record, int person, bool checkIn, qint64 date)
{
    if (person == mainGuest) {
        if (checkIn) {
            record.insert("mainGuestCheckedIn"_L1, true);
            record.insert("mainGuestCheckedOut"_L1, false);
            record.insert("mainGuestCheckinDate"_L1, date);
            record.insert("mainGuestCheckoutDate"_L1, QJsonValue::Null);
            record.insert("mainGuestPresentDates"_L1, appended(record.value("mainGuestPresentDates"_L1), date));
        } else {
            record.insert("mainGuestCheckedOut"_L1, true);
            record.insert("mainGuestCheckoutDate"_L1, date);
        }
        return;
    }
    // Qt's JSON arrays and objects are values: these are copies, so the escort goes back into the
    // array and the array back into the record at the end.
    QJsonArray escorts = record.value("escortPersons"_L1).toArray();
    QJsonObject escort = escorts.at(person).toObject();
    if (checkIn) {
        escort.insert("checkedIn"_L1, true);
        escort.insert("checkedOut"_L1, false);
        escort.insert("checkinDate"_L1, date);
        escort.insert("checkoutDate"_L1, QJsonValue::Null);
        escort.insert("presentDates"_L1, appended(escort.value("presentDates"_L1), date));
    } else {
        escort.insert("checkedOut"_L1, true);
        escort.insert("checkoutDate"_L1, date);
    }
    escorts.replace(person, escort);
    record.insert("escortPersons"_L1, escorts);
}

} // namespace

// Runs in three stages: refusals that concern the visitor and event, checks of the persons in the
// request, then the changes. The first failing check decides the error that the client sees.
DemoState::Outcome DemoState::checkInOut(const QString &visitorId, const QJsonObject &request,
                                         const QString &agencyId)
{
    DemoVisitor *entry = visitor(visitorId);
    if (!entry)
        return refuse(404, u"NOT_FOUND"_s, u"Es wurde kein Gast mit dieser ID gefunden."_s);
    const DemoEvent *ev = event(entry->eventId);
    // A working copy; the stored record changes at the assignment near the end, after the last
    // possible refusal.
    QJsonObject record = entry->record;

    if (record.value("disableCheckin"_L1).toBool() || (ev && ev->disableCheckin))
        return refuse(400, u"CHECKIN_DISABLED"_s, u"Der Check-in ist für diese Veranstaltung deaktiviert."_s);
    // An empty agency id skips this check, as does a visitor whose event is not found.
    if (ev && !agencyId.isEmpty() && ev->agencyId != agencyId)
        return refuse(403, u"FOREIGN_EVENT"_s,
                      u"Dieses Ticket gehört zu einer Veranstaltung eines anderen Veranstalters."_s);
    if (ev && ev->json.value("status"_L1).toString().compare("CANCELLED"_L1, Qt::CaseInsensitive) == 0)
        return refuse(400, u"EVENT_CANCELLED"_s, u"Die Veranstaltung „%1“ wurde abgesagt."_s.arg(ev->displayName()));
    // Without an event this is a null value, which is no number, so the end check is skipped.
    const QJsonValue endDate = ev ? ev->json.value("endDate"_L1) : QJsonValue();
    if (endDate.isDouble() && qint64(endDate.toDouble()) < QDateTime::currentMSecsSinceEpoch())
        return refuse(400, u"EVENT_ENDED"_s, u"Die Veranstaltung „%1“ ist bereits beendet."_s.arg(ev->displayName()));

    QList<int> checkIns;
    QList<int> checkOuts;
    // The last condition tells a request with neither key from one with empty lists: {} gives
    // INVALID_REQUEST, while an empty checkinGuests array gives NO_GUESTS below.
    if (!readGuests(request.value("checkinGuests"_L1), &checkIns)
        || !readGuests(request.value("checkoutGuests"_L1), &checkOuts)
        || (!request.contains("checkinGuests"_L1) && !request.contains("checkoutGuests"_L1)))
        return refuse(400, u"INVALID_REQUEST"_s, u"Die Anfrage ist ungültig."_s);
    if (checkIns.isEmpty() && checkOuts.isEmpty())
        return refuse(400, u"NO_GUESTS"_s, u"Es wurden keine Gäste zum Ein- oder Auschecken ausgewählt."_s);

    const int escortCount = int(record.value("escortPersons"_L1).toArray().size());
    // Shared by both lists, so a person may appear once in the whole request. Nothing is applied
    // until later, so the same absent escort listed twice would pass the presence test both times
    // and get two entries in presentDates.
    QSet<int> seen;
    for (const QList<int> *list : {&checkIns, &checkOuts}) {
        for (int person : *list) {
            // Tested before the range, since the message there would turn -2 into person -1.
            if (person == invalidEscort)
                return refuse(400, u"ESCORT_NOT_FOUND"_s, u"Die Nummer der Begleitperson ist ungültig."_s);
            // With two escorts, positions 0 and 1 are valid; position 2 is refused and named as
            // Begleitperson 3, because the message counts from 1.
            if (person != mainGuest && (person < 0 || person >= escortCount))
                return refuse(400, u"ESCORT_NOT_FOUND"_s,
                              u"Die Begleitperson %1 gehört nicht zu dieser Anmeldung."_s.arg(person + 1));
            if (seen.contains(person))
                return refuse(400, u"INVALID_REQUEST"_s,
                              u"%1 ist mehrfach in der Anfrage enthalten."_s.arg(personName(record, person)));
            seen.insert(person);
        }
    }
    // Both lists are tested in full before anyone is changed, so a request takes effect for all
    // its persons or for none.
    for (int person : checkIns) {
        if (isPresent(record, person))
            return refuse(400, u"ALREADY_CHECKED_IN"_s,
                          u"%1 ist bereits eingecheckt."_s.arg(personName(record, person)));
    }
    for (int person : checkOuts) {
        if (!isPresent(record, person))
            return refuse(400, u"NOT_CHECKED_IN"_s,
                          u"%1 ist nicht eingecheckt und kann nicht ausgecheckt werden."_s.arg(personName(record, person)));
    }

    // The optional date in milliseconds applies to check-outs as well as check-ins; lastModified
    // takes the server's clock regardless.
    const QJsonValue requestedDate = request.value("checkinDate"_L1);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 date = requestedDate.isDouble() ? qint64(requestedDate.toDouble()) : now;
    for (int person : checkIns)
        applyTo(record, person, true, date);
    for (int person : checkOuts)
        applyTo(record, person, false, date);

    // A check-in moves a waiting registration to APPEARED. Other statuses stay, a record without a
    // status gets none, and a check-out alone changes nothing here.
    if (!checkIns.isEmpty() && record.contains("status"_L1)) {
        static const QStringList waiting = {u"CONFIRMED"_s, u"OPEN"_s, u"INVITED"_s, u"ADDED"_s};
        if (waiting.contains(record.value("status"_L1).toString()))
            record.insert("status"_L1, u"APPEARED"_s);
    }
    // Counted afresh from the flags instead of adjusted by the size of the lists. With the main
    // guest and one escort inside and another escort checked out, present is 2 and checkedOut is
    // 1; persons who have not come yet count in neither.
    qint64 present = 0;
    qint64 checkedOut = 0;
    {
        if (record.value("mainGuestCheckedIn"_L1).toBool() && !record.value("mainGuestCheckedOut"_L1).toBool())
            ++present;
        if (record.value("mainGuestCheckedOut"_L1).toBool())
            ++checkedOut;
        for (const QJsonValue &value : record.value("escortPersons"_L1).toArray()) {
            const QJsonObject escort = value.toObject();
            if (escort.value("checkedIn"_L1).toBool() && !escort.value("checkedOut"_L1).toBool())
                ++present;
            if (escort.value("checkedOut"_L1).toBool())
                ++checkedOut;
        }
    }
    // The counters are updated where the record already has them, not added to records without
    // them.
    if (record.contains("checkinCount"_L1))
        record.insert("checkinCount"_L1, present);
    if (record.contains("checkoutCount"_L1))
        record.insert("checkoutCount"_L1, checkedOut);

    // From here the change is visible to other requests; the answer is built from the entry and so
    // has to come after.
    entry->record = record;
    entry->lastModified = now;

    QJsonObject answer = visitorRecord(*entry);
    if (ev && ev->nameBadges && !checkIns.isEmpty()) {
        // One number ties the file to its label: for visitor v-1 and number 7 the badge is
        // v-1-7.pdf and the label la-7. The badge covers the persons checked in, not those checked
        // out in the same request.
        const int number = ++m_badgeCounter;
        const QString file = u"%1-%2.pdf"_s.arg(visitorId).arg(number);
        m_badges.insert(file, DemoBadge{visitorId, checkIns});
        answer.insert("labelAsset"_L1, QJsonObject{{"id"_L1, u"la-%1"_s.arg(number)},
                                                   {"defaultImagePath"_L1, u"badges/"_s + file},
                                                   {"mimeType"_L1, u"application/pdf"_s}});
    } else {
        // A request with check-outs alone, or an event without name badges, still gets the key,
        // with null as its value.
        answer.insert("labelAsset"_L1, QJsonValue::Null);
    }
    return {200, answer};
}
