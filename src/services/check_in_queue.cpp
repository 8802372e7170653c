/*
 * Keeps offline check-ins as rows of one SQLite table whose state column steers everything: 0
 * waits, 1 is confirmed, 2 was refused. add() inserts a row in state 0, and markSent() or
 * markConflict() takes it out of the set that the waiting queries read. Database access goes
 * through db(), which opens the file and completes its table on first use. endShift() deletes an
 * owner's finished rows, and deleteIfDone() removes the whole file once no row is in state 0.
 */
#include "services/check_in_queue.h"

#include "platform/local_database.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <nlohmann/json.hpp>

namespace {

// The columns readWaiting() reads, in its order.
const QString kWaitingColumns = QStringLiteral("SELECT seq, visitor_id, event_id, guest_name, body, checkin, checkout, "
                                               "created_at, attempts, agency_id, agency_name, message FROM entries ");

// personsFromJson() reads this text back and looks for the keys "mainGuest" and
// "escortPersonNumber", so the keys written by toJsonArray() and those read there have to change
// together.
QByteArray personsJson(const QList<CheckInOutGuest> &persons)
{
    return QByteArray::fromStdString(CheckInOutList::toJsonArray(persons).dump());
}

} // namespace

CheckInQueue::CheckInQueue(QString path)
    : m_path(std::move(path))
{
}

CheckInQueue::~CheckInQueue() = default;

QString CheckInQueue::defaultPath()
{
    return LocalDatabase::folder() + QStringLiteral("/check-in-queue.sqlite");
}

LocalDatabase &CheckInQueue::db()
{
    // Opened on first use, so even a mere query sets up the table. endShift() and deleteIfDone()
    // therefore look for the file first instead of creating one just to clear it.
    if (!m_db) {
        m_db = std::make_unique<LocalDatabase>(m_path, QStringLiteral("queue"));
        try {
            // Names removed from it are overwritten, not left in free pages.
            m_db->exec(QStringLiteral("PRAGMA secure_delete=ON"));
            // A table that already exists is left as it is, which is why addAgencyColumns()
            // follows. AUTOINCREMENT never gives out a seq again within one file, even after its
            // row is deleted, so a late mark cannot hit a newer entry.
            m_db->exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS entries(seq INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL, "
                "visitor_id TEXT NOT NULL, event_id TEXT, guest_name TEXT, body BLOB NOT NULL, checkin BLOB, "
                "checkout BLOB, created_at INTEGER, state INTEGER NOT NULL DEFAULT 0, attempts INTEGER NOT NULL "
                "DEFAULT 0, message TEXT, agency_id TEXT, agency_name TEXT)"));
            addAgencyColumns();
        } catch (...) {
            // Not half set up: the next use opens it anew.
            m_db.reset();
            throw;
        }
    }
    return *m_db;
}

void CheckInQueue::addAgencyColumns()
{
    auto hasAgencyColumn = [this] {
        QSqlQuery columns = m_db->run(QStringLiteral("SELECT 1 FROM pragma_table_info('entries') WHERE name = "
                                                     "'agency_id'"));
        return columns.next();
    };
    // This first look spares the usual opening a write transaction. The look is repeated inside
    // the transaction because another connection may have added the columns in between, and adding
    // an existing column is an error in SQLite.
    if (hasAgencyColumn())
        return;
    // One writer adds them, and a crash between the two leaves neither.
    LocalDatabase::Transaction transaction(*m_db);
    if (!hasAgencyColumn()) {
        m_db->exec(QStringLiteral("ALTER TABLE entries ADD COLUMN agency_id TEXT"));
        m_db->exec(QStringLiteral("ALTER TABLE entries ADD COLUMN agency_name TEXT"));
    }
    transaction.commit();
}

void CheckInQueue::add(QueuedCheckIn &entry)
{
    // An explicit transaction: a failure of its commit (the disk's sync) is
    // told apart from one before it, which leaves nothing stored.
    LocalDatabase::Transaction write(db());
    // An empty agencyId is stored as NULL, because the other queries recognise an unassigned entry
    // by IS NULL; an empty string would count as an agency of its own.
    QSqlQuery &query = db().runKept(
        QStringLiteral("INSERT INTO entries(owner, visitor_id, event_id, guest_name, body, checkin, checkout, "
                       "created_at, state, attempts, agency_id, agency_name) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, "
                       "?)"),
        {entry.owner, entry.visitorId, entry.eventId, entry.guestName, entry.body,
         personsJson(entry.change.checkinGuests), personsJson(entry.change.checkoutGuests), entry.createdAt,
         entry.agencyId.isEmpty() ? QVariant() : QVariant(entry.agencyId),
         entry.agencyId.isEmpty() ? QVariant() : QVariant(entry.agencyName)});
    const qint64 seq = query.lastInsertId().toLongLong();
    // The statement is kept for reuse, so its run is ended before the commit.
    query.finish();
    write.commit();
    // The caller's entry changes only after the commit; if anything above throws, its seq and
    // state are as before.
    entry.seq = seq;
    entry.state = QueuedCheckIn::State::Waiting;
}

QList<QueuedCheckIn> CheckInQueue::conflicts(const QString &owner)
{
    QSqlQuery query = db().run(kWaitingColumns + QStringLiteral("WHERE owner = ? AND state = 2 ORDER BY seq"), {owner});
    return readEntries(query, owner, QueuedCheckIn::State::Conflict);
}

void CheckInQueue::endShift(const QString &owner)
{
    if (!QFile::exists(m_path))
        return;
    // Takes states 1 and 2 of this owner only; rows of other owners are untouched.
    db().run(QStringLiteral("DELETE FROM entries WHERE owner = ? AND state <> 0"), {owner});
    // Nor left in the write-ahead log.
    db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QList<QueuedCheckIn> CheckInQueue::waiting(const QString &owner)
{
    QSqlQuery query = db().run(kWaitingColumns + QStringLiteral("WHERE owner = ? AND state = 0 ORDER BY seq"), {owner});
    return readEntries(query, owner, QueuedCheckIn::State::Waiting);
}

QList<QueuedCheckIn> CheckInQueue::waiting(const QString &owner, const QString &agencyId)
{
    // With waiting rows 1 (no agency), 2 (agency A), 3 and 4 (agency B), asking for A gives rows 1
    // and 2, while waitingElsewhere() reports B with a count of 2.
    QSqlQuery query = db().run(
        kWaitingColumns
            + QStringLiteral("WHERE owner = ? AND state = 0 AND (agency_id IS NULL OR agency_id = ?) ORDER BY seq"),
        {owner, agencyId});
    return readEntries(query, owner, QueuedCheckIn::State::Waiting);
}

// The column numbers follow the order of kWaitingColumns, so a column added there belongs at its
// end or shifts every number here. Owner and state are not selected; they come from the caller and
// have to match its WHERE clause. A NULL column turns into an empty text or 0.
QList<QueuedCheckIn> CheckInQueue::readEntries(QSqlQuery &query, const QString &owner, QueuedCheckIn::State state)
{
    QList<QueuedCheckIn> entries;
    while (query.next()) {
        QueuedCheckIn entry;
        entry.owner = owner;
        entry.seq = query.value(0).toLongLong();
        entry.visitorId = query.value(1).toString();
        entry.eventId = query.value(2).toString();
        entry.guestName = query.value(3).toString();
        entry.body = query.value(4).toByteArray();
        entry.change.checkinGuests = personsFromJson(query.value(5).toByteArray());
        entry.change.checkoutGuests = personsFromJson(query.value(6).toByteArray());
        entry.createdAt = query.value(7).toLongLong();
        entry.attempts = query.value(8).toInt();
        entry.agencyId = query.value(9).toString();
        entry.agencyName = query.value(10).toString();
        entry.message = query.value(11).toString();
        entry.state = state;
        entries.append(entry);
    }
    return entries;
}

int CheckInQueue::waitingCount(const QString &owner)
{
    QSqlQuery &query =
        db().runKept(QStringLiteral("SELECT COUNT(*) FROM entries WHERE owner = ? AND state = 0"), {owner});
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

int CheckInQueue::waitingCount(const QString &owner, const QString &agencyId)
{
    // The condition has to stay the same as in the waiting() overload for one agency, or the count
    // and the list disagree.
    QSqlQuery &query = db().runKept(QStringLiteral("SELECT COUNT(*) FROM entries WHERE owner = ? AND state = 0 AND "
                                                   "(agency_id IS NULL OR agency_id = ?)"),
                                    {owner, agencyId});
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

// The conditions are the exact complement of waitingCount() for the same agency, so that count and
// the counts returned here add up to the owner's total. The inner query for the name does not look
// at the state, so a confirmed or refused entry can supply it too.
QList<CheckInQueue::AgencyBacklog> CheckInQueue::waitingElsewhere(const QString &owner, const QString &agencyId)
{
    // The name of an agency's newest entry: the one the server gave last.
    QSqlQuery query = db().run(
        QStringLiteral("SELECT agency_id, (SELECT agency_name FROM entries AS named WHERE named.owner = entries.owner "
                       "AND named.agency_id = entries.agency_id ORDER BY seq DESC LIMIT 1), COUNT(*) FROM entries "
                       "WHERE owner = ? AND state = 0 AND agency_id IS NOT NULL AND agency_id <> ? GROUP BY agency_id "
                       "ORDER BY MIN(seq)"),
        {owner, agencyId});
    QList<AgencyBacklog> backlogs;
    while (query.next())
        backlogs.append({{query.value(0).toString(), query.value(1).toString()}, query.value(2).toInt()});
    return backlogs;
}

void CheckInQueue::claimUnassigned(const QString &owner, const SelectedAgency &agency)
{
    // Rows of every state are claimed, not only waiting ones. A repeated call finds no NULL left
    // and changes nothing.
    db().run(QStringLiteral("UPDATE entries SET agency_id = ?, agency_name = ? WHERE owner = ? AND agency_id IS NULL"),
             {agency.id, agency.name, owner});
}

void CheckInQueue::markAttempted(qint64 seq)
{
    // Counted in the database only; a QueuedCheckIn read earlier keeps its old number until it is
    // read again.
    db().run(QStringLiteral("UPDATE entries SET attempts = attempts + 1 WHERE seq = ?"), {seq});
}

void CheckInQueue::markSent(qint64 seq)
{
    // The server has it: the name is not needed here any more.
    db().run(QStringLiteral("UPDATE entries SET state = 1, guest_name = NULL WHERE seq = ?"), {seq});
}

void CheckInQueue::markConflict(qint64 seq, const QString &message)
{
    // guest_name stays, unlike in markSent(), so that conflicts() can return it along with the
    // message.
    db().run(QStringLiteral("UPDATE entries SET state = 2, message = ? WHERE seq = ?"), {message, seq});
}

void CheckInQueue::deleteIfDone()
{
    if (!QFile::exists(m_path))
        return;
    // There is no owner in the condition: one waiting row of any account keeps the file. Without
    // one, the confirmed and refused rows of all owners go with it.
    QSqlQuery query = db().run(QStringLiteral("SELECT 1 FROM entries WHERE state = 0 LIMIT 1"));
    if (query.next())
        return;
    // The order matters: the statement ends, the connection closes, and only then are the files
    // removed, so that no open connection still holds them.
    query.finish();
    m_db.reset();
    LocalDatabase::removeFiles(m_path);
}

QList<CheckInOutGuest> CheckInQueue::personsFromJson(const QByteArray &json)
{
    QList<CheckInOutGuest> persons;
    // Text that is NULL or no JSON array yields an empty list rather than an error. For example,
    // [{"mainGuest":true},{"escortPersonNumber":2}] gives the main guest and then escort 2; an
    // object with neither key is read as escort 0.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        if (object.value(QStringLiteral("mainGuest")).toBool())
            persons.append(CheckInOutGuest::forMainGuest());
        else
            persons.append(
                CheckInOutGuest::forEscortAt(object.value(QStringLiteral("escortPersonNumber")).toInteger()));
    }
    return persons;
}

void CheckInQueue::close()
{
    m_db.reset();
}
