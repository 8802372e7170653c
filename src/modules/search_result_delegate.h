#pragma once

#include <QStyledItemDelegate>

// Draws one search result: the shown name in bold Roboto Slab, the e-mail
// address or company below it (where there is one), then the count line, a
// chevron on the right and a thin line underneath. All rows have the same
// height. Names come from guests, so they are drawn as plain
// text, elided to one line.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 88;

    explicit SearchResultDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont m_titleFont;
    QFont m_detailFont;
    QFont m_subtitleFont;
    QFont m_chevronFont;
};
