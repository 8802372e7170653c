#include "modules/search_result_model.h"

#include "platform/memory_policy.h"

using MemoryPolicy::kLargeList;

SearchResultModel::SearchResultModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SearchResultModel::~SearchResultModel()
{
    if (m_rows.size() >= kLargeList)
        MemoryPolicy::releaseFreedMemory();
}

void SearchResultModel::setRows(QList<SearchResultRow> rows)
{
    // The rows let go, or the guests a large answer was read into.
    const bool large = m_rows.size() >= kLargeList || rows.size() >= kLargeList;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (large)
        MemoryPolicy::releaseFreedMemory();
}

bool SearchResultModel::setSubtitle(const QString &visitorId, const QString &subtitle)
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].visitorId.toString() != visitorId || m_rows[row].subtitle == subtitle)
            continue;
        m_rows[row].subtitle = subtitle;
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed, {SubtitleRole});
        return true;
    }
    return false;
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows themselves have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SearchResultRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case VisitorIdRole:
        // No id: an invalid value, so that a tap navigates without one.
        return row.visitorId;
    case DetailRole:
        return row.detail;
    case Qt::AccessibleTextRole: {
        // What tells two guests of the same name apart, also to a screen reader.
        QStringList parts {row.title};
        for (const QString &part : {row.detail, row.subtitle}) {
            if (!part.isEmpty() && !parts.contains(part))
                parts << part;
        }
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}
