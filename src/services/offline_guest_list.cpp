/*
 * Keeps the guest list in an SQLite file with three tables: the list's owner, its events and their
 * registrations. A refresh goes through storeSearchAnswer, which opens a connection of its own,
 * replaces one event's rows in a single transaction and then lays the queue's waiting entries over
 * them, so that offline admissions outlive the fetch. The other methods share one connection that
 * db() opens at first use and that close and deleteAll drop again. Both paths change a guest's
 * state through the same applyChange, which has to run inside a transaction of its caller.
 */
#include "services/offline_guest_list.h"

#include "entities/failure.h"
#include "entities/guest.h"
#include "platform/local_database.h"
#include "services/check_in_queue.h"
#include "services/search_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlQuery>

#include <simdjson.h>

namespace {

// The meta row that names whose list this is; storeSearchAnswer compares it before it adds to the
// stored rows.
const QString kOwnerKey = QStringLiteral("owner");

// A missing name is written as JSON null, which escortsFromJson reads back as missing and not as
// an empty name.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

QString optionalText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The order of the array matters: applyChange finds an escort by its position in it. A check-in or
// check-out flag that is not set is stored as false.
QByteArray escortsJson(const QList<EscortInfo> &escorts)
{
    QJsonArray list;
    for (const EscortInfo &escort : escorts) {
        list.append(QJsonObject {
            {QStringLiteral("number"), escort.number ? QJsonValue(*escort.number) : QJsonValue()},
            {QStringLiteral("firstName"), orNull(escort.firstName)},
            {QStringLiteral("lastName"), orNull(escort.lastName)},
            {QStringLiteral("checkedIn"), escort.checkedIn.value_or(false)},
            {QStringLiteral("checkedOut"), escort.checkedOut.value_or(false)},
        });
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// A NULL or empty column gives an empty list, which is what a registration stored without personal
// data has. Both flags are always set after reading, unlike the number and the names.
QList<EscortInfo> escortsFromJson(const QByteArray &json)
{
    QList<EscortInfo> escorts;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        EscortInfo escort;
        // Without the type check a stored null would come back as number 0 instead of as no
        // number.
        if (object.value(QStringLiteral("number")).isDouble())
            escort.number = object.value(QStringLiteral("number")).toInteger();
        if (object.value(QStringLiteral("firstName")).isString())
            escort.firstName = object.value(QStringLiteral("firstName")).toString();
        if (object.value(QStringLiteral("lastName")).isString())
            escort.lastName = object.value(QStringLiteral("lastName")).toString();
        escort.checkedIn = object.value(QStringLiteral("checkedIn")).toBool();
        escort.checkedOut = object.value(QStringLiteral("checkedOut")).toBool();
        escorts.append(escort);
    }
    return escorts;
}

bool hasColumn(LocalDatabase &database, const QString &table, const QString &column)
{
    QSqlQuery query = database.run(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column});
    return query.next();
}

// The null value carries a type, so that it is bound as SQL NULL and the column can tell "not
// known" from an empty text.
QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

// Opens nothing yet: the file is first touched by the first method that calls db().
OfflineGuestList::OfflineGuestList(QString path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

OfflineGuestList::~OfflineGuestList() = default;

QString OfflineGuestList::defaultPath()
{
    return LocalDatabase::folder() + QStringLiteral("/offline-guest-list.sqlite");
}

// Opens the file and sets up its tables on first use. Since close and deleteAll only reset the
// pointer, a later call starts again from here, with new tables if the file is gone.
LocalDatabase &OfflineGuestList::db()
{
    if (!m_db) {
        m_db = std::make_unique<LocalDatabase>(m_path, QStringLiteral("guest-list"),
                                               LocalDatabase::Durability::AppCrash, m_busyTimeoutMs);
        try {
            createTables(*m_db);
            // Copying the log into the file after a large store takes tens
            // of milliseconds: the worker that stores does it, never the UI
            // thread.
            m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        } catch (...) {
            // Not half set up: the next use opens it anew.
            m_db.reset();
            throw;
        }
    }
    return *m_db;
}

// Runs on each connection that is opened, also on a file that is already filled, so every step has
// to tolerate what exists.
void OfflineGuestList::createTables(LocalDatabase &database)
{
    database.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)"));
    database.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS events(id TEXT PRIMARY KEY, name TEXT, end_date INTEGER, "
                                 "kept INTEGER, total INTEGER, fetched_at INTEGER, start_date INTEGER, "
                                 "personal INTEGER NOT NULL DEFAULT 1)"));
    // A list stored by an earlier version lacks the newer columns.
    for (const auto &[column, type] :
         {std::pair {QStringLiteral("start_date"), QStringLiteral("INTEGER")},
          std::pair {QStringLiteral("personal"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")}}) {
        if (hasColumn(database, QStringLiteral("events"), column))
            continue;
        try {
            // Names and types cannot be bound in ALTER TABLE, so they are joined in from the fixed
            // pairs above. SQLite adds a NOT NULL column only with a default; with it, events that
            // are already stored count as holding personal data.
            database.exec(QStringLiteral("ALTER TABLE events ADD COLUMN ") + column + QLatin1Char(' ') + type);
        } catch (const Failure &) {
            // The other connection (the worker that stores) added it first.
            if (!hasColumn(database, QStringLiteral("events"), column))
                throw;
        }
    }
    database.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS registrations(visitor_id TEXT PRIMARY KEY, event_id TEXT NOT NULL, status TEXT, "
        "first_name TEXT, last_name TEXT, email TEXT, visitor_count INTEGER, checkin_count INTEGER, "
        "checkout_count INTEGER, main_in INTEGER, main_out INTEGER, escorts BLOB, offline_checkin_at INTEGER)"));
    // Storing an event and dropping one both delete by event_id, which would otherwise scan all
    // registrations.
    database.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS registrations_by_event ON registrations(event_id)"));
}

// Empty when no list has been stored yet.
QString OfflineGuestList::owner()
{
    QSqlQuery query = db().run(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {kOwnerKey});
    return query.next() ? query.value(0).toString() : QString();
}

// Reads one registration with its event. The LEFT JOIN still finds a registration whose event row
// is missing: it then has an empty event name, end date 0 and is not admissible.
std::optional<OfflineRegistration> OfflineGuestList::registration(const QString &visitorId)
{
    QSqlQuery &query = db().runKept(
        QStringLiteral("SELECT r.event_id, e.name, r.status, r.first_name, r.last_name, r.email, r.visitor_count, "
                       "r.checkin_count, r.checkout_count, r.main_in, r.main_out, r.escorts, r.offline_checkin_at, "
                       "e.end_date, e.personal FROM registrations r LEFT JOIN events e ON e.id = r.event_id WHERE r.visitor_id = ?"),
        {visitorId});
    if (!query.next()) {
        // The statement belongs to the connection and outlives this call; left unfinished, it
        // would keep its read of the database open.
        query.finish();
        return std::nullopt;
    }
    OfflineRegistration registration;
    registration.eventId = query.value(0).toString();
    registration.eventName = optionalText(query.value(1));
    registration.status = optionalText(query.value(2));
    GuestInfo &info = registration.guestInfo;
    info.visitorId = visitorId;
    // The NULL checks leave a field unset where nothing is stored, instead of setting it to an
    // empty text or 0.
    if (!query.value(3).isNull())
        info.firstName = query.value(3).toString();
    if (!query.value(4).isNull())
        info.lastName = query.value(4).toString();
    if (!query.value(5).isNull())
        info.email = query.value(5).toString();
    if (!query.value(6).isNull())
        info.visitorCount = query.value(6).toLongLong();
    info.checkinCount = query.value(7).toLongLong();
    info.checkoutCount = query.value(8).toLongLong();
    info.mainGuestCheckedIn = query.value(9).toBool();
    info.mainGuestCheckedOut = query.value(10).toBool();
    info.escortPersons = escortsFromJson(query.value(11).toByteArray());
    info.status = registration.status;
    // Only applyChange writes this time, so a value here means that the main guest's check-in came
    // from an offline change. It also serves as the check-in date.
    if (!query.value(12).isNull()) {
        registration.offlineCheckinAt = query.value(12).toLongLong();
        info.mainGuestCheckinDate = registration.offlineCheckinAt;
    }
    registration.eventEndDate = query.value(13).toLongLong();
    // False once forgetPersonalData has cleared the event's flag, and false where the join found
    // no event.
    registration.admissible = !query.value(14).isNull() && query.value(14).toBool();
    query.finish();
    return registration;
}

QList<OfflineEvent> OfflineGuestList::events()
{
    QSqlQuery query = db().run(
        QStringLiteral("SELECT id, name, end_date, kept, total, fetched_at, start_date, personal FROM events "
                       "ORDER BY end_date, name"));
    QList<OfflineEvent> events;
    while (query.next()) {
        OfflineEvent event;
        event.id = query.value(0).toString();
        event.name = query.value(1).toString();
        event.endDate = query.value(2).toLongLong();
        event.kept = query.value(3).toLongLong();
        event.total = query.value(4).toLongLong();
        event.fetchedAt = query.value(5).toLongLong();
        event.startDate = query.value(6).toLongLong();
        event.personal = query.value(7).toBool();
        events.append(event);
    }
    return events;
}

// Looks at registrations, not events: a list whose events have no registrations counts as empty.
bool OfflineGuestList::isEmpty()
{
    return !db().run(QStringLiteral("SELECT 1 FROM registrations LIMIT 1")).next();
}

// Applies the entries in the given order, so a check-out has to come after the check-in it belongs
// to. Applying the same list twice does no harm, as flags are set and the counts are worked out
// from them.
void OfflineGuestList::applyWaiting(const QList<QueuedCheckIn> &waiting)
{
    if (waiting.isEmpty())
        return;
    LocalDatabase::Transaction write(db());
    for (const QueuedCheckIn &entry : waiting)
        applyChange(db(), entry.visitorId, entry.change, entry.createdAt);
    write.commit();
}

// For a single change from outside: gives the overload below the transaction it needs.
void OfflineGuestList::applyChange(const QString &visitorId, const CheckInOutList &change, qint64 atMs)
{
    LocalDatabase::Transaction write(db());
    applyChange(db(), visitorId, change, atMs);
    write.commit();
}

// Sets the flags of the persons in the change and derives both counts anew from all flags. A
// visitor the list does not hold is passed over without an error.
void OfflineGuestList::applyChange(LocalDatabase &database, const QString &visitorId, const CheckInOutList &change,
                                   qint64 atMs)
{
    QSqlQuery &query = database.runKept(
        QStringLiteral("SELECT main_in, main_out, escorts, offline_checkin_at FROM registrations WHERE visitor_id = ?"),
        {visitorId});
    if (!query.next()) {
        query.finish();
        return;
    }
    bool mainIn = query.value(0).toBool();
    bool mainOut = query.value(1).toBool();
    QList<EscortInfo> escorts = escortsFromJson(query.value(2).toByteArray());
    QVariant offlineCheckinAt = query.value(3);
    query.finish();
    // The escort number is used as a position counted from 0: with two escorts, 0 and 1 find one,
    // while 2 or a missing number finds none and that person is skipped.
    const auto escortAt = [&escorts](const CheckInOutGuest &person) -> EscortInfo * {
        const qint64 position = person.escortPersonNumber.value_or(-1);
        return position >= 0 && position < escorts.size() ? &escorts[position] : nullptr;
    };
    // Check-ins go before check-outs, so a person named in both ends up checked out. A check-in
    // clears an earlier check-out, which lets a guest who left come in again.
    for (const CheckInOutGuest &person : change.checkinGuests) {
        if (person.mainGuest == true) {
            mainIn = true;
            mainOut = false;
            // Only the main guest's check-in sets the time; a change with escorts alone writes the
            // old value back.
            offlineCheckinAt = atMs;
        } else if (EscortInfo *escort = escortAt(person)) {
            escort->checkedIn = true;
            escort->checkedOut = false;
        }
    }
    for (const CheckInOutGuest &person : change.checkoutGuests) {
        if (person.mainGuest == true)
            mainOut = true;
        else if (EscortInfo *escort = escortAt(person))
            escort->checkedOut = true;
    }
    // The check-in count becomes the number of persons inside, not of all who ever came. With the
    // main guest in, one escort in and another in and out again, inside is 2 and out is 1.
    qint64 inside = mainIn && !mainOut ? 1 : 0;
    qint64 out = mainOut ? 1 : 0;
    for (const EscortInfo &escort : escorts) {
        inside += escort.checkedIn == true && escort.checkedOut != true ? 1 : 0;
        out += escort.checkedOut == true ? 1 : 0;
    }
    database.runKept(
        QStringLiteral("UPDATE registrations SET main_in = ?, main_out = ?, escorts = ?, "
                       "offline_checkin_at = ?, checkin_count = ?, checkout_count = ? WHERE visitor_id = ?"),
        {mainIn, mainOut, escortsJson(escorts), offlineCheckinAt, inside, out, visitorId});
}

// Removes the events not named, together with their registrations. An empty list of ids removes
// every event.
void OfflineGuestList::keepOnlyEvents(const QStringList &eventIds)
{
    QSqlQuery query = db().run(QStringLiteral("SELECT id FROM events"));
    QStringList gone;
    while (query.next()) {
        if (!eventIds.contains(query.value(0).toString()))
            gone.append(query.value(0).toString());
    }
    // The ids are collected first and the read is ended, so that the deletes do not run beneath an
    // open cursor on the same table.
    query.finish();
    if (gone.isEmpty())
        return;
    LocalDatabase::Transaction write(db());
    for (const QString &eventId : gone) {
        db().run(QStringLiteral("DELETE FROM registrations WHERE event_id = ?"), {eventId});
        db().run(QStringLiteral("DELETE FROM events WHERE id = ?"), {eventId});
    }
    write.commit();
}

// The visitor id must be set, as it is dereferenced unchecked. Without `personal`, names, email
// and escorts are stored as NULL, while status, counts and the main guest's flags stay.
void OfflineGuestList::insertRegistration(LocalDatabase &database, const OfflineRegistration &registration,
                                          bool personal)
{
    const auto kept = [personal](const std::optional<QString> &text) {
        return textOrNull(personal ? text : std::nullopt);
    };
    const GuestInfo &info = registration.guestInfo;
    // The offline check-in time is left out on purpose of the columns: replacing a row resets it
    // to NULL until a waiting entry is applied again.
    QSqlQuery &insert = database.runKept(
        QStringLiteral("INSERT OR REPLACE INTO registrations(visitor_id, event_id, status, first_name, last_name, "
                       "email, visitor_count, checkin_count, checkout_count, main_in, main_out, escorts) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {*info.visitorId, registration.eventId, registration.status, kept(info.firstName), kept(info.lastName),
         kept(info.email),
         info.visitorCount ? QVariant(*info.visitorCount) : QVariant(QMetaType(QMetaType::LongLong)),
         info.checkinCount.value_or(0), info.checkoutCount.value_or(0), info.mainGuestCheckedIn.value_or(false),
         info.mainGuestCheckedOut.value_or(false),
         personal ? QVariant(escortsJson(info.escortPersons.value_or(QList<EscortInfo>())))
                  : QVariant(QMetaType(QMetaType::QByteArray))});
    insert.finish();
}

// Takes the personal flag from the stored event, in the same transaction as the insert, so that
// names do not return after forgetPersonalData. For an event the list does not hold, the
// registration is stored without them.
void OfflineGuestList::keepRegistration(const OfflineRegistration &registration)
{
    LocalDatabase::Transaction write(db());
    QSqlQuery query = db().run(QStringLiteral("SELECT personal FROM events WHERE id = ?"), {registration.eventId});
    const bool personal = query.next() && query.value(0).toBool();
    query.finish();
    insertRegistration(db(), registration, personal);
    write.commit();
}

// Blanks the personal columns but keeps ids, status and counts. The cleared flag makes the
// registrations inadmissible and holds for later keepRegistration calls, until the event is stored
// anew with its own flag.
void OfflineGuestList::forgetPersonalData()
{
    LocalDatabase::Transaction write(db());
    db().exec(QStringLiteral("UPDATE registrations SET first_name = NULL, last_name = NULL, email = NULL, escorts = NULL"));
    db().exec(QStringLiteral("UPDATE events SET personal = 0"));
    write.commit();
    // Nor in the write-ahead log.
    db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The connection has to go before the files: an open one would block the removal or go on using
// the removed file, depending on the platform.
void OfflineGuestList::deleteAll()
{
    m_db.reset();
    LocalDatabase::removeFiles(m_path);
}

// Replaces one event's registrations with those of a search answer and returns the event with its
// counts filled in. It works on a connection of its own, and the answer is parsed before that
// opens, so the write lock is not held meanwhile.
OfflineEvent OfflineGuestList::storeSearchAnswer(const QString &path, const QString &queuePath, const QString &owner,
                                                 OfflineEvent event, const QByteArray &answer)
{
    QList<OfflineRegistration> registrations;
    qint64 hits = 0;
    // The server's own count of the registrations, where its answer has one.
    std::optional<qint64> total;
    readSearchItems(
        answer,
        [&](simdjson::dom::object item) {
            // Counted before the conversion, so that hits which yield no registration still show
            // in the total.
            ++hits;
            if (auto registration = OfflineRegistration::fromSearchHit(Guest::fromJson(item), event.id))
                registrations.append(std::move(*registration));
        },
        &total);
    event.kept = registrations.size();
    // Never below the hits seen. With 1000 hits, 2 of them unusable, and a server count of 1200,
    // kept is 998 and total 1200; without a server count, total is 1000.
    event.total = std::max<qint64>(total.value_or(hits), hits);

    LocalDatabase database(path, QStringLiteral("guest-list-store"), LocalDatabase::Durability::AppCrash);
    createTables(database);
    LocalDatabase::Transaction write(database);
    QSqlQuery stored = database.run(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {kOwnerKey});
    // Rows of another owner go before the new owner is written, in the same transaction, so no
    // reader sees one account's guests under another's name.
    if (stored.next() && stored.value(0).toString() != owner) {
        database.exec(QStringLiteral("DELETE FROM registrations"));
        database.exec(QStringLiteral("DELETE FROM events"));
    }
    stored.finish();
    database.run(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"), {kOwnerKey, owner});
    // Deleting first also removes registrations that the new answer no longer has, which inserting
    // alone would leave behind.
    database.run(QStringLiteral("DELETE FROM registrations WHERE event_id = ?"), {event.id});
    database.run(QStringLiteral("INSERT OR REPLACE INTO events(id, name, end_date, kept, total, fetched_at, "
                                "start_date, personal) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                 {event.id, event.name, event.endDate, event.kept, event.total, event.fetchedAt, event.startDate,
                  event.personal});
    for (const OfflineRegistration &registration : registrations)
        insertRegistration(database, registration, event.personal);
    // What this door did offline and the server does not know yet stays:
    // read now, with the list's write lock held. An admission that commits
    // to the queue after this read writes its list change after this
    // transaction, as it waits for the lock.
    CheckInQueue queue(queuePath);
    const QList<QueuedCheckIn> waiting = queue.waiting(owner);
    queue.close();
    for (const QueuedCheckIn &entry : waiting) {
        // Only this event's rows were replaced, so only its entries have to be laid over them
        // again.
        if (entry.eventId == event.id)
            applyChange(database, entry.visitorId, entry.change, entry.createdAt);
    }
    write.commit();
    // Moves the committed log into the file, which the connection from db() leaves undone. PASSIVE
    // copies what it can without waiting for readers or writers.
    database.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    return event;
}

// Gives up the connection but keeps the file; the next use opens it again.
void OfflineGuestList::close()
{
    m_db.reset();
}
