#pragma once

#include "logging.h"

#include <QWidget>

class QAbstractButton;
class NavigationService;

// Frames a main screen: the screen above a bottom navigation bar with the
// items "SUCHEN", "CHECKIN" and "MEHR". The item of the current route is
// highlighted; a tap on an item performs its action, also on the
// highlighted one.
class CustomNavbar : public QWidget
{
    Q_OBJECT
public:
    enum Index { SearchIndex = 0, CheckinIndex = 1, MoreIndex = 2 };

    CustomNavbar(QWidget *page, NavigationService &navigationService, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    int getCurrentIndex();
    // The index highlighted right now.
    int highlightedIndex() const { return m_highlighted; }
    QAbstractButton *itemButton(int index) const;

    void onNavbarTap(int index);
    void onSearchPressed();
    void onCheckinPressed();
    void onMorePressed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setHighlighted(int index);

    QWidget *m_page;
    NavigationService &m_navigationService;
    QList<QAbstractButton *> m_items;
    int m_highlighted = CheckinIndex;
    bool m_indexResolved = false;
    ClassLog log;
};
