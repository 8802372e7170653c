#include "platform/preferences_store.h"

#include "entities/failure.h"

#include <QSettings>

namespace {
PreferencesStore *g_instance = nullptr;
}

PreferencesStore &PreferencesStore::instance()
{
    if (!g_instance)
        g_instance = new PreferencesStore;
    return *g_instance;
}

void PreferencesStore::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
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
    flush();
}

void PreferencesStore::setInt(const QString &key, qint64 value)
{
    m_settings->setValue(key, value);
    flush();
}

void PreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    flush();
}

QString PreferencesStore::filePath() const
{
    return m_settings->fileName();
}

void PreferencesStore::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Failure(QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") + m_settings->fileName());
}
