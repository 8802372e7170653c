#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

// One row of the guest search results, ready to show.
struct SearchResultRow
{
    // The visitor id as text, or an invalid value when the server sent none.
    QVariant visitorId;
    QString title;
    QString subtitle;
    // The e-mail address or company under the name, so that two guests of
    // the same name can be told apart; empty when there is neither.
    QString detail;
};

// The search results as a list model: the display role is the guest's shown
// name, and three roles carry the count line, the visitor id and the
// contact line. The rows are
// replaced as a whole, so a view only lays out what it shows.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, VisitorIdRole, DetailRole };

    explicit SearchResultModel(QObject *parent = nullptr);
    ~SearchResultModel() override;

    void setRows(QList<SearchResultRow> rows);
    // The count line of one registration's row, in place; false when no row
    // is that registration's.
    bool setSubtitle(const QString &visitorId, const QString &subtitle);
    const QList<SearchResultRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<SearchResultRow> m_rows;
};
