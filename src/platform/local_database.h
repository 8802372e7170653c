#pragma once

#include "entities/failure.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

// A failure of a local database, by what the disk or SQLite said.
class StorageFailure : public Failure
{
public:
    enum class Kind {
        // Another connection held the lock past the busy time-out.
        Locked,
        // The disk (or its quota) is full.
        Full,
        // The disk failed to read, write or sync.
        DiskFault,
        // The file cannot be opened or is not a database of this app.
        Unreadable,
        Other,
    };

    StorageFailure(QString message, Kind kind, bool atCommit);
    Kind kind() const { return m_kind; }
    // The failure came at the commit: the write may be on disk or not.
    bool atCommit() const { return m_atCommit; }

private:
    Kind m_kind;
    bool m_atCommit;
};

// One connection to an SQLite file of this app, for the thread that opens
// it (Qt SQL connections belong to one thread). The file and its folder are
// readable by their owner only; the journal is a write-ahead log. With
// Durability::PowerCut every commit reaches the disk before it returns
// (synchronous FULL), so that a committed write survives a crash and a power
// cut; with Durability::AppCrash it survives a crash of the app, and a power
// cut may take the last commits (synchronous NORMAL), for data that can be
// rebuilt.
//
// Every failure throws a StorageFailure with a German text; Qt's own text
// goes with it for the log.
class LocalDatabase
{
public:
    enum class Durability { PowerCut, AppCrash };

    // How long a statement waits for another connection's write lock.
    static constexpr int kBusyTimeoutMs = 5000;

    LocalDatabase(const QString &path, const QString &purpose, Durability durability = Durability::PowerCut,
                  int busyTimeoutMs = kBusyTimeoutMs);
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    const QString &path() const { return m_path; }

    void exec(const QString &sql);
    // A prepared statement with its values bound in order, executed.
    QSqlQuery run(const QString &sql, std::initializer_list<QVariant> values = {});
    // The same with the statement kept for the next call of the same text
    // (preparing is most of the cost of a one-row read or write). A reading
    // caller calls finish() on the query when done, so that the statement
    // holds no read snapshot.
    QSqlQuery &runKept(const QString &sql, std::initializer_list<QVariant> values = {});
    // For a statement run many times in a row: prepared once, then run with
    // values.
    QSqlQuery prepare(const QString &sql);
    void runPrepared(QSqlQuery &query, std::initializer_list<QVariant> values);

    // Runs the statements between begin() and commit() as one write; a
    // Transaction that ends without commit() rolls back.
    class Transaction
    {
    public:
        explicit Transaction(LocalDatabase &database);
        ~Transaction();
        void commit();

    private:
        LocalDatabase &m_database;
        bool m_done = false;
    };

    // The folder of this app's databases (created owner-only on first use).
    static QString folder();
    // Removes a database file with its write-ahead log and shared memory.
    static void removeFiles(const QString &path);

private:
    [[noreturn]] void fail(const QString &what, const QString &detail, const QString &nativeCode,
                           bool atCommit = false) const;

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
};
