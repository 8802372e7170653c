/*
 * Runs queued work in one line per key, so different lines move independently while each keeps its
 * order. An entry stays at the front of its line while it runs; when it reports back it is popped
 * and the next one starts. A generation number and a liveness token decide whether that report
 * still counts.
 */
#include "engine/door/scan_pipeline.h"

#include <QStringList>
#include <QUrl>

QString ScanPipeline::registrationIdOfTicket(const QString &ticket)
{
    const QUrl url(ticket.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QStringList segments = url.path().split(QLatin1Char('/'));
    // A path of /checkin/abc/2 splits into an empty segment, "checkin", "abc" and "2", so abc is
    // returned.
    const qsizetype at = segments.indexOf(QStringLiteral("checkin"));
    if (at < 0 || at + 1 >= segments.size())
        return {};
    return segments.at(at + 1);
}

QString ScanPipeline::registrationKeyOf(const QString &ticket)
{
    const QString id = registrationIdOfTicket(ticket);
    return id.isEmpty() ? QStringLiteral("text:") + ticket : id;
}

void ScanPipeline::enqueue(const QString &key, Work work)
{
    std::deque<Work> &line = m_lines[key];
    line.push_back(std::move(work));
    // A larger size means an earlier entry is still running, and its finish will start this one.
    if (line.size() == 1)
        runFront(key);
}

int ScanPipeline::pendingFor(const QString &key) const
{
    const auto it = m_lines.constFind(key);
    return it == m_lines.cend() ? 0 : int(it->size());
}

int ScanPipeline::pending() const
{
    int count = 0;
    for (const std::deque<Work> &line : m_lines)
        count += int(line.size());
    return count;
}

void ScanPipeline::clear()
{
    // Without a new number, a late finish from before the clear could pop work enqueued since
    // under the same key.
    ++m_generation;
    m_lines.clear();
}

void ScanPipeline::runFront(const QString &key)
{
    // A copy: the work may finish at once, which pops it from its line.
    const Work work = m_lines[key].front();
    const quint64 generation = m_generation;
    auto once = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = m_alive;
    work([this, key, generation, once, alive] {
        if (*once || alive.expired())
            return;
        *once = true;
        finishFront(key, generation);
    });
}

void ScanPipeline::finishFront(const QString &key, quint64 generation)
{
    if (generation != m_generation)
        return;
    const auto it = m_lines.find(key);
    if (it == m_lines.end() || it->empty())
        return;
    it->pop_front();
    if (it->empty()) {
        m_lines.erase(it);
        return;
    }
    runFront(key);
}
