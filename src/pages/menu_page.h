#pragma once

#include <QWidget>

// Stand-in menu until the real one lands: its title and a logout button.
class MenuPage : public QWidget
{
    Q_OBJECT
public:
    explicit MenuPage(QWidget *parent = nullptr);
};
