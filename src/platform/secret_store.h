#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// Secrets (the sign-in tokens) in the operating system's credential store,
// through QtKeychain, under the service name "vantora-checkin" (or the one in
// VANTORA_CREDENTIAL_SERVICE, so that the demo keeps its sign-ins apart).
//
// The credential store may open a system prompt (unlock or create a keyring)
// that takes the keyboard, so it is asked only when the user signs in or out:
// the first read of a key (restoring the sign-in at start), a write and a
// removal. Every other read is answered from the in-memory view. Once a job
// fails (no store, a cancelled or failed prompt), the secrets live in memory
// for the rest of the run and the store is not asked to keep them again; one
// line says so, and nothing is written to disk.
class SecretStore
{
public:
    static SecretStore &instance();

    static QString serviceName();

    QCoro::Task<std::optional<QString>> read(QString key);
    // The in-memory view changes before the first suspension, so a read
    // started right after this call sees the new value.
    QCoro::Task<> write(QString key, QString value);
    // Asks the credential store even after an earlier failure: a sign-out
    // must not leave an entry of an earlier run behind.
    QCoro::Task<> remove(QString key);

    bool credentialStoreAvailable() const { return m_available; }

    // Keeps everything in memory and never asks the credential store
    // (tests that are not about the credential store).
    static void useMemoryOnlyForTests();
    static void resetForTests();
    // Tests: every write and removal from now on stays open, as behind a
    // system prompt that nobody answers, until releaseHeldJobsForTests().
    static void holdJobsForTests();
    static void releaseHeldJobsForTests();

private:
    SecretStore();
    void markUnavailable(const QString &reason);

    ClassLog log;
    const bool m_memoryOnly;
    bool m_available = true;
    // A key maps to its value, or to no value once removed.
    QHash<QString, std::optional<QString>> m_view;
};

// Whether the credential store has a job open. A job may open a system prompt
// (unlock or create a keyring) that takes the keyboard, so the door takes no
// scan meanwhile. Process-wide; it outlives every SecretStore.
class SecretStoreJobs : public QObject
{
    Q_OBJECT
public:
    static SecretStoreJobs &instance();

    bool anyOpen() const { return m_open > 0; }

    // Counts one job from its start to its end.
    class Open
    {
    public:
        Open();
        ~Open();
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;
    };

Q_SIGNALS:
    // The first job started or the last one ended.
    void openChanged(bool anyOpen);
    // Tests: the jobs held by SecretStore::holdJobsForTests() may end.
    void heldJobsReleased();

private:
    int m_open = 0;
};
