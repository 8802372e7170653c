#include "vantora_scanner.h"

#include "custom_router.h"
#include "modules/app_theme.h"
#include "platform/dialog_parent.h"
#include "platform/ui_language.h"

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
    // The shell's one supported locale; every screen inherits it.
    setLocale(UiLanguage::supportedLocale());

    // The light theme: white screens, dark grey text, green accents.
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::kDarkGrey));
    light.setColor(QPalette::Text, QColor::fromRgba(AppTheme::kDarkGrey));
    light.setColor(QPalette::ButtonText, QColor::fromRgba(AppTheme::kDarkGrey));
    light.setColor(QPalette::Highlight, QColor::fromRgba(AppTheme::kGreen));
    light.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(light);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_router = new CustomAuthRouter(this);
    layout->addWidget(m_router);
    // Dialogs (the print dialog) open over this window and stay above it.
    DialogParent::setMainWindow(this);
}

void VantoraScanner::bringToFront()
{
    log.info(QStringLiteral("bringToFront(): another start of the app asked for the window"));
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
