#pragma once

#include <QWidget>

// Placeholder of the root router until the application shell lands.
class CustomAuthRouter : public QWidget
{
    Q_OBJECT
public:
    explicit CustomAuthRouter(QWidget *parent = nullptr);
};
