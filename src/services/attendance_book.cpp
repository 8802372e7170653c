/*
 * Keeps a head count for each event from numbered server reads and the changes sent after them. A
 * read replaces the figures and drops the changes it already holds; a later change is appended and
 * summed on demand. The event read last is remembered for the display text.
 */
#include "services/attendance_book.h"

#include <QLocale>

#include <algorithm>

// A total of 1200 with the note "Gala" gives "1200|Gala"; a missing total counts as 0. Events with
// the same total and note share one count.
QString AttendanceBook::eventKeyOf(const GuestInfo &info)
{
    if (!info.eventSumAppearedVisitor)
        return {};
    return QString::number(info.eventTotal.value_or(0)) + QLatin1Char('|') + info.eventInternalNote.value_or(QString());
}

qint64 AttendanceBook::personsMoved(const CheckInOutList &change)
{
    return change.checkinGuests.size() - change.checkoutGuests.size();
}

qint64 AttendanceBook::Count::present() const
{
    qint64 sum = figures;
    for (const auto &[order, persons] : changes)
        sum += persons;
    return sum;
}

void AttendanceBook::applyRead(const QString &key, const GuestInfo &info, quint64 order)
{
    if (key.isEmpty() || !info.eventSumAppearedVisitor)
        return;
    // Set before the age check, so even a read too old to alter the figures makes its event the
    // shown one.
    m_shownEvent = key;
    m_lastOrder = std::max(m_lastOrder, order);
    Count &count = m_counts[key];
    if (order < count.readOrder)
        return;
    // Example: a read numbered 5 with 520 present meets the changes (4, +2) and (6, +1). The first
    // is dropped, the second stays, and the count is 521.
    count.readOrder = order;
    count.figures = *info.eventSumAppearedVisitor;
    count.total = info.eventTotal.value_or(0);
    // What was sent before this read, the read holds.
    count.changes.removeIf([order](const QPair<quint64, qint64> &change) { return change.first <= order; });
}

void AttendanceBook::applyChange(const QString &key, qint64 persons, quint64 order)
{
    const auto it = m_counts.find(key);
    if (it == m_counts.end() || order <= it->readOrder || persons == 0)
        return;
    m_lastOrder = std::max(m_lastOrder, order);
    it->changes.append({order, persons});
}

void AttendanceBook::rename(const QString &from, const QString &to)
{
    const auto it = m_counts.find(from);
    if (from == to || it == m_counts.end())
        return;
    // A copy, because erasing the entry invalidates the iterator.
    const Count moved = *it;
    m_counts.erase(it);
    const auto existing = m_counts.constFind(to);
    // Where both keys have a count, the newer read wins together with its changes; on a tie the
    // count already under `to` stays.
    if (existing == m_counts.cend() || existing->readOrder < moved.readOrder)
        m_counts.insert(to, moved);
    if (m_shownEvent == from)
        m_shownEvent = to;
}

QString AttendanceBook::applyRead(const GuestInfo &info, quint64 order, qint64 personsChanged)
{
    const QString key = eventKeyOf(info);
    if (key.isEmpty())
        return key;
    applyRead(key, info, order);
    // The change followed the read at once.
    const auto it = m_counts.find(key);
    // Appended directly, as applyChange would refuse a change with the read's own number. If a
    // newer read was applied, that read already holds the change.
    if (it != m_counts.end() && order >= it->readOrder && personsChanged != 0)
        it->changes.append({order, personsChanged});
    return key;
}

void AttendanceBook::adjust(const QString &eventKey, qint64 persons)
{
    const auto it = m_counts.find(eventKey);
    // After every read so far: the next read holds it.
    if (it != m_counts.end())
        it->changes.append({std::max(m_lastOrder, it->readOrder), persons});
}

void AttendanceBook::clear()
{
    m_counts.clear();
    m_shownEvent.clear();
    m_lastOrder = 0;
}

QString AttendanceBook::text() const
{
    return text(m_shownEvent);
}

qint64 AttendanceBook::present(const QString &eventKey) const
{
    const auto it = m_counts.constFind(eventKey);
    return it == m_counts.cend() ? -1 : it->present();
}

QString AttendanceBook::text(const QString &eventKey) const
{
    const auto it = m_counts.constFind(eventKey);
    if (it == m_counts.cend())
        return {};
    const QLocale german(QLocale::German, QLocale::Germany);
    // Undos and check-outs can outweigh the figures, so the display stops at zero.
    QString text = QStringLiteral("Im Saal: ") + german.toString(std::max<qint64>(0, it->present()));
    if (it->total > 0)
        text += QStringLiteral(" von ") + german.toString(it->total);
    return text;
}
