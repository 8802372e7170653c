/*
 * Puts ready-made buttons in a column inside a transparent scroll area. The equal stretches above
 * and below centre them while there is height to spare, and the column scrolls once there is not.
 */
#include "modules/custom_bottom_modal.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 20;
constexpr int kSpacing = 12;
} // namespace

CustomBottomModal::CustomBottomModal(const QList<QWidget *> &buttons, QWidget *parent)
    : QWidget(parent)
    , m_buttons(buttons)
    , m_scrollArea(new QScrollArea(this))
    , m_column(new QWidget)
{
    setObjectName(QStringLiteral("CustomBottomModal"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addStretch(1);
    // The layout makes each button a child of the column, which then owns it; m_buttons only
    // remembers the order.
    for (QWidget *button : m_buttons)
        column->addWidget(button);
    column->addStretch(1);
    m_scrollArea->setWidget(m_column);
    // setWidget() turns the background filling on; the sheet's white shows through.
    m_column->setAutoFillBackground(false);
    // The column follows the viewport's size; at its own hint the stretches would have no spare
    // height to share.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
}

QSize CustomBottomModal::sizeHint() const
{
    // Grows with the buttons; the sheet caps it and the column scrolls.
    return m_column->sizeHint();
}
