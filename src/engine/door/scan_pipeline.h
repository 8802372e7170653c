#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

// Orders the door's work per registration: work on one registration runs
// one after another, each piece when the one before has finished; work on
// different registrations runs side by side. Work is keyed by the
// registration a ticket names (see registrationKeyOf).
class ScanPipeline
{
public:
    // Runs the work; it calls `finished` exactly once, maybe much later.
    using Work = std::function<void(std::function<void()> finished)>;

    // The registration a ticket names: the path segment after "/checkin/"
    // of its address, as the service's own guest page uses it. Empty when
    // the text has none.
    static QString registrationIdOfTicket(const QString &ticket);
    // The line a ticket's work runs in: its registration, or for a text that
    // names none, the text itself.
    static QString registrationKeyOf(const QString &ticket);

    void enqueue(const QString &key, Work work);
    // Pieces of work waiting or running for `key`.
    int pendingFor(const QString &key) const;
    int pending() const;
    // Drops every line; `finished` of work still running does nothing then.
    void clear();

private:
    void runFront(const QString &key);
    void finishFront(const QString &key, quint64 generation);

    QHash<QString, std::deque<Work>> m_lines;
    quint64 m_generation = 0;
    // Work that finishes after the pipeline is gone finds it expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
