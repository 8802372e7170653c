#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running app per user and data folder, so that two windows never send
// the same queue of offline check-ins or follow each other's preferences.
// The running app holds a lock file in the data folder ("app.lock"); a lock
// whose process is gone (a killed app, a power cut) is taken over, so it
// never blocks a new start. It also listens on a local socket named after
// the folder, in the user's runtime folder and open to the user only,
// through which a later start asks it to bring its window to the front.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. False when a running app holds it. A folder that
    // cannot hold a lock at all (not writable) does not stop the start;
    // `problem()` says why.
    bool acquire();
    const QString &problem() const { return m_problem; }
    // After acquire(), once an application object exists: later starts are
    // heard from now on.
    void listen();
    // A later start: asks the running app to show its window. False when it
    // did not take the request (it is starting, or hangs).
    bool askRunningToShow(int timeoutMs = 3000) const;

    static QString lockFilePath(const QString &dataFolder);
    static QString socketName(const QString &dataFolder);

Q_SIGNALS:
    // A later start asked for the window.
    void showRequested();

private:
    void onConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_problem;
};
