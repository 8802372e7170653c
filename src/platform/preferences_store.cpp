#include "platform/preferences_store.h"

#include <QDebug>
#include <QSettings>

namespace {
PreferencesStore *g_preferencesStore = nullptr;
}

PreferencesStore &PreferencesStore::instance()
{
    if (!g_preferencesStore)
        g_preferencesStore = new PreferencesStore;
    return *g_preferencesStore;
}

void PreferencesStore::resetForTests()
{
    delete g_preferencesStore;
    g_preferencesStore = nullptr;
}

PreferencesStore::PreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vantora"),
                                             QStringLiteral("vantora-checkin")))
{
}

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(const QString &key)
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key)
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    saveToDisk(key);
}

void PreferencesStore::setInt(const QString &key, qint64 value)
{
    m_settings->setValue(key, value);
    saveToDisk(key);
}

void PreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    saveToDisk(key);
}

QString PreferencesStore::filePath() const
{
    return m_settings->fileName();
}

void PreferencesStore::saveToDisk(const QString &key)
{
    // QSettings::status() keeps the first error for the life of the object, so
    // it cannot tell how this write went. A short-lived object on the same file
    // shares the process's in-memory view and reports its own sync only; what
    // did not reach the disk stays pending and goes out with the next write.
    // A format error only means a line of the file could not be read; the
    // file is written all the same.
    QSettings judge(filePath(), QSettings::IniFormat);
    judge.sync();
    if (judge.status() == QSettings::AccessError)
        qWarning().noquote() << QStringLiteral("Preferences could not be saved to %1 (key \"%2\"); the value is kept "
                                               "in memory.")
                                    .arg(filePath(), key);
}
