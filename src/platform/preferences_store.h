#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The key-value preferences store: texts and integers by key, in one INI
// file of the user ($XDG_CONFIG_HOME/vantora/vantora-checkin.ini on Linux).
// One in-memory view serves the whole process, so a write is visible to the
// next read at once; each write also goes to disk right away. A write that
// cannot reach the disk prints one line on the console and stays readable in
// memory for the rest of the run; it never fails the caller.
class PreferencesStore
{
public:
    static PreferencesStore &instance();

    std::optional<QString> getString(const QString &key);
    std::optional<qint64> getInt(const QString &key);
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void remove(const QString &key);

    QString filePath() const;

    // Drops the in-memory view, so that the next use opens the file anew
    // (tests that move the configuration folder).
    static void resetForTests();

private:
    PreferencesStore();
    ~PreferencesStore();
    void saveToDisk(const QString &key);

    std::unique_ptr<QSettings> m_settings;
};
