#include "platform/local_database.h"

#include "entities/failure.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString nextConnectionName(const QString &purpose)
{
    // Qt's connection registry is process-wide, and adding a name twice replaces the first
    // connection; the counter keeps two databases of one purpose apart.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vantora-%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1));
}

// The file exists, owner-only, before SQLite opens it; SQLite gives its
// journal files the same permissions.
bool prepareFile(const QString &path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    QFile::setPermissions(dir, kOwnerOnly | QFile::ExeOwner);
    QFile file(path);
    // Opened only when absent: WriteOnly truncates, so opening an existing database here would
    // empty it.
    if (!file.exists() && !file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return QFile::setPermissions(path, kOwnerOnly);
}

// SQLite's primary result codes (Qt reports them as its native code).
StorageFailure::Kind kindOf(const QString &nativeCode)
{
    // The low byte of an extended code is its primary code: 517 & 0xff is 5, so Locked. Text that
    // is no number becomes 0, so Other.
    switch (nativeCode.toInt() & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return StorageFailure::Kind::Locked;
    case 13: // SQLITE_FULL
        return StorageFailure::Kind::Full;
    case 10: // SQLITE_IOERR
        return StorageFailure::Kind::DiskFault;
    case 3: // SQLITE_PERM
    case 8: // SQLITE_READONLY
    case 11: // SQLITE_CORRUPT
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
    case 26: // SQLITE_NOTADB
        return StorageFailure::Kind::Unreadable;
    default:
        return StorageFailure::Kind::Other;
    }
}

} // namespace

StorageFailure::StorageFailure(QString message, Kind kind, bool atCommit)
    : Failure(std::move(message))
    , m_kind(kind)
    , m_atCommit(atCommit)
{
}

LocalDatabase::LocalDatabase(const QString &path, const QString &purpose, Durability durability, int busyTimeoutMs)
    : m_path(path)
    , m_connectionName(nextConnectionName(purpose))
{
    if (!prepareFile(path))
        throw StorageFailure(QStringLiteral("Lokale Datenbank nicht anlegbar: ") + path,
                             StorageFailure::Kind::Unreadable, false);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    // The fixed code 14 makes a failed open Unreadable, whatever SQLite reported, and fail() then
    // keeps this text with its path.
    if (!m_db.open())
        fail(QStringLiteral("Lokale Datenbank nicht lesbar: ") + path, m_db.lastError().text(), QStringLiteral("14"));
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Unlike the journal mode, which the file remembers, synchronous and foreign_keys belong to
    // the connection and must be set at each open.
    exec(durability == Durability::PowerCut ? QStringLiteral("PRAGMA synchronous=FULL")
                                            : QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

LocalDatabase::~LocalDatabase()
{
    // Queries and m_db both refer to the connection, so they go before removeDatabase(), which
    // otherwise warns that it is still in use.
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void LocalDatabase::exec(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(QStringLiteral("Lokale Datenbank: Schreiben fehlgeschlagen"),
             sql + QStringLiteral(": ") + query.lastError().text(), query.lastError().nativeErrorCode());
}

QSqlQuery LocalDatabase::run(const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query = prepare(sql);
    runPrepared(query, values);
    return query;
}

QSqlQuery &LocalDatabase::runKept(const QString &sql, std::initializer_list<QVariant> values)
{
    // The returned reference points into the hash: a later call with new SQL may rehash and
    // invalidate it, and one with the same SQL replaces its result.
    auto kept = m_statements.find(sql);
    if (kept == m_statements.end())
        kept = m_statements.insert(sql, prepare(sql));
    runPrepared(*kept, values);
    return *kept;
}

QSqlQuery LocalDatabase::prepare(const QString &sql)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(QStringLiteral("Lokale Datenbank: Abfrage ungültig"),
             sql + QStringLiteral(": ") + query.lastError().text(), query.lastError().nativeErrorCode());
    return query;
}

void LocalDatabase::runPrepared(QSqlQuery &query, std::initializer_list<QVariant> values)
{
    int position = 0;
    for (const QVariant &value : values)
        query.bindValue(position++, value);
    // Only the exact text COMMIT, as Transaction::commit() sends it, sets atCommit; a commit sent
    // through exec() would not.
    if (!query.exec())
        fail(QStringLiteral("Lokale Datenbank: Abfrage fehlgeschlagen"),
             query.lastQuery() + QStringLiteral(": ") + query.lastError().text(), query.lastError().nativeErrorCode(),
             query.lastQuery() == QLatin1String("COMMIT"));
}

void LocalDatabase::fail(const QString &what, const QString &detail, const QString &nativeCode, bool atCommit) const
{
    const StorageFailure::Kind kind = kindOf(nativeCode);
    qWarning("LocalDatabase: %s (%s, code %s)", qPrintable(what), qPrintable(detail), qPrintable(nativeCode));
    // Named by what staff can act on.
    QString text = what;
    if (kind == StorageFailure::Kind::Full)
        text = QStringLiteral("Speicher voll");
    else if (kind == StorageFailure::Kind::Locked)
        text = QStringLiteral("Lokale Datenbank gesperrt");
    else if (kind == StorageFailure::Kind::DiskFault)
        text = QStringLiteral("Lokale Datenbank: Datenträgerfehler");
    else if (kind == StorageFailure::Kind::Unreadable && !text.startsWith(QStringLiteral("Lokale Datenbank nicht")))
        text = QStringLiteral("Lokale Datenbank nicht lesbar");
    throw StorageFailure(text, kind, atCommit);
}

// IMMEDIATE takes the write lock here, so waiting for another writer happens before the first
// statement. If this throws, the destructor does not run and nothing is rolled back.
LocalDatabase::Transaction::Transaction(LocalDatabase &database)
    : m_database(database)
{
    // Kept prepared: a one-row write is often little more than these two.
    m_database.runKept(QStringLiteral("BEGIN IMMEDIATE"));
}

LocalDatabase::Transaction::~Transaction()
{
    if (m_done)
        return;
    // A plain query, as exec() would throw on failure and a throw from a destructor ends the
    // process. This also runs after a failed COMMIT, which leaves m_done false.
    QSqlQuery query(m_database.m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

void LocalDatabase::Transaction::commit()
{
    m_database.runKept(QStringLiteral("COMMIT"));
    m_done = true;
}

QString LocalDatabase::folder()
{
    // Only builds the path; prepareFile() creates the folder when a database in it is opened.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/vantora/vantora-checkin");
}

void LocalDatabase::removeFiles(const QString &path)
{
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}
