#include "vantora_scanner.h"

#include "custom_router.h"

#include <QVBoxLayout>

VantoraScanner::VantoraScanner(QWidget *parent)
    : QWidget(parent)
{
    log.init(QStringLiteral("VantoraScanner"), QStringLiteral("VantoppScanner@initLog()"));
    setWindowTitle(QStringLiteral("vantora Checkin App"));
    setObjectName(QStringLiteral("VantoraScanner"));
    // The desktop form of "portrait only": an upright window of phone size.
    resize(kWidth, kHeight);
    setMinimumSize(320, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomAuthRouter(this));
}
