/*
 * Serves secrets from an in-memory view and passes reads, writes and removals on to QtKeychain as
 * jobs that coroutines await. Each operation consults or updates the view first, then builds a job
 * with makeJob() and hands it to run(), which counts it as open in SecretStoreJobs until it has
 * finished. Once a job has failed, reads and writes of this object stay in memory, while removals
 * still ask the credential store.
 */
#include "platform/secret_store.h"

#include "platform/later_deleter.h"

#include <QCoroSignal>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

SecretStore *g_secretStore = nullptr;
bool g_memoryOnly = false;
bool g_holdJobs = false;

template<typename Job>
using JobPtr = std::unique_ptr<Job, LaterDeleter>;

template<typename Job>
JobPtr<Job> makeJob(const QString &key)
{
    JobPtr<Job> job(new Job(SecretStore::serviceName()));
    // QtKeychain jobs delete themselves after finishing by default; the callers still read error()
    // and textData() then, so JobPtr keeps ownership.
    job->setAutoDelete(false);
    // Without a secure backend the job fails instead of storing plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job and waits for its first `finished`: the start is queued so
// that the wait is in place before the job can report anything.
QCoro::Task<> run(QKeychain::Job *job)
{
    SecretStoreJobs::Open open;
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Tests: a job that stays open until released.
QCoro::Task<> heldJob()
{
    SecretStoreJobs::Open open;
    co_await qCoro(&SecretStoreJobs::instance(), &SecretStoreJobs::heldJobsReleased);
}

} // namespace

SecretStore &SecretStore::instance()
{
    if (!g_secretStore)
        g_secretStore = new SecretStore;
    return *g_secretStore;
}

void SecretStore::useMemoryOnlyForTests()
{
    // Set before the reset, because the constructor copies the flag: a store that already exists
    // would not notice it.
    g_memoryOnly = true;
    resetForTests();
}

void SecretStore::resetForTests()
{
    delete g_secretStore;
    // Cleared before held jobs are released: a resumed write() or remove() compares this pointer
    // with its own store and leaves without touching the deleted object.
    g_secretStore = nullptr;
    releaseHeldJobsForTests();
}

void SecretStore::holdJobsForTests()
{
    g_holdJobs = true;
}

void SecretStore::releaseHeldJobsForTests()
{
    g_holdJobs = false;
    Q_EMIT SecretStoreJobs::instance().heldJobsReleased();
}

SecretStoreJobs &SecretStoreJobs::instance()
{
    static auto *jobs = new SecretStoreJobs;
    return *jobs;
}

SecretStoreJobs::Open::Open()
{
    SecretStoreJobs &jobs = instance();
    // Overlapping jobs signal once: counts of 0, 1, 2, 1, 0 emit true at the first step and false
    // at the last.
    if (++jobs.m_open == 1)
        Q_EMIT jobs.openChanged(true);
}

SecretStoreJobs::Open::~Open()
{
    SecretStoreJobs &jobs = instance();
    if (--jobs.m_open == 0)
        Q_EMIT jobs.openChanged(false);
}

QString SecretStore::serviceName()
{
    return qEnvironmentVariable("VANTORA_CREDENTIAL_SERVICE", QStringLiteral("vantora-checkin"));
}

SecretStore::SecretStore()
    : m_memoryOnly(g_memoryOnly)
    , m_available(!g_memoryOnly)
{
    log.init(QStringLiteral("SecretStore"), QStringLiteral("initLog(): Ready to Log!"));
}

void SecretStore::markUnavailable(const QString &reason)
{
    if (!m_available)
        return;
    m_available = false;
    log.infoWhenReady(QStringLiteral("Credential store not available (") + reason
                         + QStringLiteral("); the sign-in is kept in memory for this run only."));
}

// The key is taken by value, as the coroutine can outlive the caller's argument once it suspends.
QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    if (const auto it = m_view.constFind(key); it != m_view.constEnd())
        co_return *it;
    if (!m_available)
        co_return std::nullopt;

    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(job.get());
    // A write or a removal that happened while we waited is newer.
    if (const auto it = m_view.constFind(key); it != m_view.constEnd())
        co_return *it;

    std::optional<QString> value;
    switch (job->error()) {
    case QKeychain::NoError:
        value = job->textData();
        break;
    case QKeychain::EntryNotFound:
        // Goes into the view as no value, so the next read of this key does not ask again.
        break;
    default:
        markUnavailable(job->errorString());
        co_return std::nullopt;
    }
    m_view.insert(key, value);
    co_return value;
}

QCoro::Task<> SecretStore::write(QString key, QString value)
{
    m_view.insert(key, value);
    if (g_holdJobs) {
        co_await heldJob();
        // Tests may have dropped this store meanwhile.
        if (g_secretStore != this)
            co_return;
    }
    // Checked after the held wait, since another job may have failed during it.
    if (!m_available)
        co_return;
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        markUnavailable(job->errorString());
}

QCoro::Task<> SecretStore::remove(QString key)
{
    m_view.insert(key, std::nullopt);
    if (g_holdJobs) {
        co_await heldJob();
        // Tests may have dropped this store meanwhile.
        if (g_secretStore != this)
            co_return;
    }
    if (m_memoryOnly)
        co_return;
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(job.get());
    // A missing entry is what a removal wants, so it does not count as a failure.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        markUnavailable(job->errorString());
}
