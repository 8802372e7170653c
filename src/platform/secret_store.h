#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// Secrets (the sign-in tokens) in the operating system's credential store,
// through QtKeychain, under the service name "vantora-checkin". An in-memory
// view answers a read that follows a write at once. Where no credential
// store can be reached, the secrets live in memory for the rest of the run
// only; one warning is logged and nothing is written to disk.
class SecretStore
{
public:
    static SecretStore &instance();

    QCoro::Task<std::optional<QString>> read(QString key);
    // The in-memory view changes before the first suspension, so a read
    // started right after this call sees the new value.
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    bool credentialStoreAvailable() const { return m_available; }

    // Keeps everything in memory and never asks the credential store
    // (tests that are not about the credential store).
    static void useMemoryOnlyForTests();
    static void resetForTests();

private:
    SecretStore();
    void markUnavailable(const QString &reason);

    ClassLog log;
    bool m_available = true;
    // A key maps to its value, or to no value once removed.
    QHash<QString, std::optional<QString>> m_view;
};
