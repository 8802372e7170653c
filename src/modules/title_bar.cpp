/*
 * Builds a bar whose two side boxes hold icon buttons in their own layouts, while the bar places
 * the boxes and the title by hand. Because no outer layout does this, layoutSides() has to run
 * after each added button and each resize.
 */
#include "modules/title_bar.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// Builds the button that both sides share; `parent` owns it. The pressed handler may be empty, in
// which case a click does nothing.
QToolButton *roundIconButton(const QString &iconName, std::function<void()> onPressed, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(iconName + QStringLiteral("Action"));
    KeyboardFocus::makeReachable(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setIcon(MaterialIcon::icon(iconName, QColor::fromRgba(AppTheme::kDarkGrey), 26));
    button->setIconSize(QSize(26, 26));
    // The radius of 22 is half the fixed size of 44, which makes the hover and pressed backgrounds
    // circles. Change the two together.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 22px; background: transparent; }"
        "QToolButton:hover { background: rgba(0, 0, 0, 0.05); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 0.10); }")
                          + KeyboardFocus::toolButtonRule(22));
    QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return button;
}

} // namespace

TitleBar::TitleBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_left(new QWidget(this))
    , m_right(new QWidget(this))
    , m_leftLayout(new QHBoxLayout(m_left))
    , m_rightLayout(new QHBoxLayout(m_right))
{
    setObjectName(QStringLiteral("TitleBar"));
    setFixedHeight(AppTheme::kTitleBarHeight);
    // Tells Qt not to clear the background, so paintEvent() must cover the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_title->setObjectName(QStringLiteral("titleBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(AppTheme::baseFont(20, QFont::Bold));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::kDarkGrey));
    m_title->setPalette(palette);
    for (QHBoxLayout *side : {m_leftLayout, m_rightLayout}) {
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(2);
    }
}

QString TitleBar::title() const
{
    return m_title->text();
}

void TitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Each call adds a button, so a second call gives a second arrow. The object name set by
// roundIconButton() is replaced here.
void TitleBar::setBackAction(std::function<void()> onBack)
{
    auto *button = roundIconButton(QStringLiteral("arrow_back"), std::move(onBack), m_left);
    button->setObjectName(QStringLiteral("backButton"));
    button->setAccessibleName(QStringLiteral("Zurück"));
    m_leftLayout->addWidget(button);
    layoutSides();
}

// The returned button stays owned by the right box. The tooltip doubles as the accessible name,
// since the button shows only an icon.
QWidget *TitleBar::addAction(const QString &iconName, std::function<void()> onPressed, const QString &toolTip)
{
    auto *button = roundIconButton(iconName, std::move(onPressed), m_right);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    m_rightLayout->addWidget(button);
    layoutSides();
    return button;
}

QSize TitleBar::sizeHint() const
{
    return {360, AppTheme::kTitleBarHeight};
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(AppTheme::kDivider));
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSides();
}

void TitleBar::layoutSides()
{
    // Leaves out the bottom pixel row, where paintEvent() draws the divider.
    const int h = height() - 1;
    const QSize left = m_left->sizeHint();
    const QSize right = m_right->sizeHint();
    m_left->setGeometry(8, (h - left.height()) / 2, left.width(), left.height());
    m_right->setGeometry(width() - 8 - right.width(), (h - right.height()) / 2, right.width(), right.height());
    // The title stays centred on the bar, clear of both sides.
    const int side = qMax(left.width(), right.width()) + 12;
    // The wider side is reserved on both ends, plus the 8 pixel edge and a gap of 4. With a bar of
    // 360, a left side of 44 and a right side of 90 (44 + 2 + 44), `side` is 102 and the title
    // gets 156. A bar too narrow for both gives width 0, not a negative one.
    m_title->setGeometry(side, 0, qMax(0, width() - 2 * side), h);
}
