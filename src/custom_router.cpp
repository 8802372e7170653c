#include "custom_router.h"

#include <QLabel>
#include <QVBoxLayout>

CustomAuthRouter::CustomAuthRouter(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("vantora Checkin"), this), 0, Qt::AlignCenter);
}
