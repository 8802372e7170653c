/*
 * Stacks the attendance text above the scan history in one column for the check-in screen. The
 * history widget is built and wired by the caller and handed in; the column only places it.
 */
#include "modules/door_side_column.h"

#include "modules/app_theme.h"
#include "modules/scan_history_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

DoorSideColumn::DoorSideColumn(ScanHistorySheet *history, QWidget *parent)
    : QWidget(parent)
    , m_attendance(new QLabel(this))
    , m_history(history)
{
    setObjectName(QStringLiteral("doorSideColumn"));
    m_attendance->setObjectName(QStringLiteral("sideAttendance"));
    m_attendance->setTextFormat(Qt::PlainText);
    m_attendance->setFont(AppTheme::slabFont(26, QFont::Bold));
    m_attendance->setAlignment(Qt::AlignCenter);
    m_attendance->setWordWrap(true);
    QPalette palette = m_attendance->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kDarkGrey));
    m_attendance->setPalette(palette);

    // Takes the history over as a child, so it is deleted together with the column. It must not be
    // null.
    m_history->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_attendance);
    // The stretch factor gives the history all the height the attendance text leaves.
    column->addWidget(m_history, 1);
}

void DoorSideColumn::setAttendance(const QString &text)
{
    m_attendance->setText(text);
    // The layout skips a hidden label, so an empty text leaves no gap above the history.
    m_attendance->setVisible(!text.isEmpty());
}

QString DoorSideColumn::attendance() const
{
    return m_attendance->text();
}
