#include "services/attendance_book.h"

#include <QLocale>

#include <algorithm>

QString AttendanceBook::eventKeyOf(const GuestInfo &info)
{
    if (!info.eventSumAppearedVisitor)
        return {};
    return QString::number(info.eventTotal.value_or(0)) + QLatin1Char('|') + info.eventInternalNote.value_or(QString());
}

QString AttendanceBook::applyRead(const GuestInfo &info, quint64 order, qint64 personsChanged)
{
    const QString key = eventKeyOf(info);
    if (!key.isEmpty())
        applyRead(key, info, order, personsChanged);
    return key;
}

void AttendanceBook::applyRead(const QString &key, const GuestInfo &info, quint64 order, qint64 personsChanged)
{
    if (key.isEmpty() || !info.eventSumAppearedVisitor)
        return;
    m_shownEvent = key;
    Count &count = m_counts[key];
    // An older read's figures (and what followed them) are out of date: a
    // newer read has already counted the event after it.
    if (order < count.order)
        return;
    count.order = order;
    count.present = *info.eventSumAppearedVisitor + personsChanged;
    count.total = info.eventTotal.value_or(0);
}

qint64 AttendanceBook::personsMoved(const CheckInOutList &change)
{
    return change.checkinGuests.size() - change.checkoutGuests.size();
}

void AttendanceBook::adjust(const QString &eventKey, qint64 persons)
{
    const auto it = m_counts.find(eventKey);
    if (it != m_counts.end())
        it->present += persons;
}

void AttendanceBook::clear()
{
    m_counts.clear();
    m_shownEvent.clear();
}

QString AttendanceBook::text() const
{
    return text(m_shownEvent);
}

QString AttendanceBook::text(const QString &eventKey) const
{
    const auto it = m_counts.constFind(eventKey);
    if (it == m_counts.cend())
        return {};
    const QLocale german(QLocale::German, QLocale::Germany);
    QString text = QStringLiteral("Im Saal: ") + german.toString(std::max<qint64>(0, it->present));
    if (it->total > 0)
        text += QStringLiteral(" von ") + german.toString(it->total);
    return text;
}
