/*
 * Keeps scans as list rows, newest at row 0, and announces each change to the views. A row number
 * shifts with every new scan, so callers hold on to the id from add(), which rowOf() turns back
 * into a row. An id whose entry has left the list is ignored, or answered with null or false.
 */
#include "states/scan_history_model.h"

ScanHistoryModel::ScanHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ScanHistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: its rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ScanHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ScanHistoryEntry &entry = m_entries.at(index.row()).entry;
    switch (role) {
    case Qt::DisplayRole:
        return entry.guestName;
    case Qt::AccessibleTextRole:
        // The row as a screen reader says it: time, name and outcome.
        return entry.time.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + entry.guestName + QStringLiteral(" – ")
            + ScanHistoryEntry::outcomeWord(entry.outcome);
    case Qt::AccessibleDescriptionRole:
        return entry.message;
    case EntryRole:
        return QVariant::fromValue(entry);
    case CanUndoRole:
        // The answer depends on the row as well as the entry, so it can change when a newer scan
        // arrives.
        return index.row() == 0 && entry.canBeUndone();
    case CanReprintRole:
        return entry.canBeReprinted();
    default:
        return {};
    }
}

quint64 ScanHistoryModel::add(ScanHistoryEntry entry)
{
    // The oldest row leaves before the new one enters, so views never see more than kCapacity
    // rows.
    if (m_entries.size() >= kCapacity) {
        const int last = int(m_entries.size()) - 1;
        beginRemoveRows({}, last, last);
        m_entries.removeLast();
        endRemoveRows();
    }
    // The counter runs on after clear(), so an old id cannot match a later scan.
    const quint64 id = m_nextId++;
    beginInsertRows({}, 0, 0);
    m_entries.prepend(Row {id, std::move(entry)});
    endInsertRows();
    // The previous newest row no longer offers an undo.
    if (m_entries.size() > 1)
        emit dataChanged(index(1), index(1), {CanUndoRole});
    return id;
}

const ScanHistoryEntry *ScanHistoryModel::entry(quint64 id) const
{
    const int row = rowOf(id);
    // Points into the list, so it must not be kept across a change to the model.
    return row < 0 ? nullptr : &m_entries.at(row).entry;
}

void ScanHistoryModel::replace(quint64 id, ScanHistoryEntry entry)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_entries[row].entry = std::move(entry);
    // Without a role list, views take every role as changed.
    emit dataChanged(index(row), index(row));
}

void ScanHistoryModel::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void ScanHistoryModel::markUndone(quint64 id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_entries[row].entry.undone = true;
    emit dataChanged(index(row), index(row));
}

void ScanHistoryModel::setPrintFailure(quint64 id, const QString &failure)
{
    const int row = rowOf(id);
    // The same text again sends no signal.
    if (row < 0 || m_entries.at(row).entry.printFailure == failure)
        return;
    m_entries[row].entry.printFailure = failure;
    emit dataChanged(index(row), index(row));
}

bool ScanHistoryModel::isNewest(quint64 id) const
{
    return !m_entries.isEmpty() && m_entries.first().id == id;
}

int ScanHistoryModel::rowOf(quint64 id) const
{
    // A linear search, short because of kCapacity.
    for (int row = 0; row < m_entries.size(); ++row)
        if (m_entries.at(row).id == id)
            return row;
    return -1;
}
