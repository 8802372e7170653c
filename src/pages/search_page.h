#pragma once

#include <QString>
#include <QWidget>

// Stand-in screen until the real one lands; it only shows its title.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);
};
