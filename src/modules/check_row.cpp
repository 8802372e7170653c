/*
 * Draws a checkable row and keeps its label's colour in step with the checked state. The label is
 * a child widget, while the box is painted by hand into the layout's left margin. The checked
 * state lives in QAbstractButton: its toggled() signal recolours the label, and painting reads the
 * state afresh.
 */
#include "modules/check_row.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"
#include "modules/wrapping_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// The label's cell starts at 26 + 14 = 40 px and the box is painted from x = 1 to 27, so 13 px
// stay free between them.
constexpr int kBoxGap = 14;
constexpr int kVerticalPadding = 10;
} // namespace

CheckRow::CheckRow(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(new WrappingLabel(label, this))
{
    setObjectName(QStringLiteral("CheckRow"));
    setCheckable(true);
    KeyboardFocus::makeReachable(this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(AppTheme::kTouchTarget);

    m_label->setObjectName(QStringLiteral("checkRowLabel"));
    m_label->setFont(AppTheme::baseFont(17));
    // The row is the button, so presses on the text have to fall through the label to it.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    // The box is painted in the margin on the left.
    layout->setContentsMargins(kBoxSize + kBoxGap, kVerticalPadding, 0, kVerticalPadding);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);

    connect(this, &QAbstractButton::toggled, this, &CheckRow::applyLabelColour);
    // toggled() fires on a change only, so the starting colour has to be set here.
    applyLabelColour();
}

QString CheckRow::label() const
{
    return m_label->text();
}

void CheckRow::setLabel(const QString &label)
{
    m_label->setText(label);
    // The text sits in a child and QAbstractButton::text() stays empty, so the accessible name has
    // to follow by hand.
    setAccessibleName(label);
}

void CheckRow::applyLabelColour()
{
    // By style sheet, not palette: a screen that styles its scroll area
    // with a sheet drops palette changes made after the row was shown. The
    // sheet's colour holds when disabled too: a row that may not change is
    // still read.
    const QColor colour = AppTheme::color(isChecked() ? AppTheme::kDarkGrey : AppTheme::kGrey);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void CheckRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, (height() - kBoxSize) / 2.0, kBoxSize, kBoxSize);
    QColor green = AppTheme::color(AppTheme::kGreen);
    if (!isEnabled())
        green.setAlpha(110);
    if (hasFocus())
        KeyboardFocus::paintRing(painter, QRectF(rect()), 8);

    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? AppTheme::color(0xFF00A344) : green);
        painter.drawRoundedRect(box, 7, 7);
        painter.setFont(AppTheme::iconFont(kBoxSize - 4));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("check")));
        return;
    }
    // The enabled check keeps a disabled row from lighting up under the pointer.
    const bool hot = isEnabled() && (underMouse() || isDown());
    painter.setPen(QPen(hot ? green : AppTheme::color(AppTheme::kPaleGrey), 2));
    painter.setBrush(hot ? QColor(0xF3, 0xFC, 0xF6) : QColor(Qt::white));
    // The 2 px pen straddles its path; shrinking by 1 px keeps the outer edge where the filled box
    // has it.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
}

void CheckRow::enterEvent(QEnterEvent *event)
{
    // paintEvent() reads underMouse(), so entering and leaving each need a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void CheckRow::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
