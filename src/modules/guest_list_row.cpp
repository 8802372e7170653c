/*
 * Shows one guest and turns clicks into a selection change. setElement() fills every part of the
 * row from an element, and the constructor ends with it, so first fill and later reload take the
 * same path. A change the user makes to the check box runs through its stateChanged signal, which
 * recolours the name and emits selectChanged(); the row keeps no copy of the element, so storing
 * the choice is up to the receiver.
 */
#include "modules/guest_list_row.h"

#include "services/scan_outcome_text.h"

#include "modules/accessibility.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/print_icon_button.h"
#include "modules/wrapping_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QLabel *smallLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // Left to itself QLabel guesses whether a text is rich text; this shows it letter by letter.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::baseFont(14));
    return label;
}
} // namespace

GuestListRow::GuestListRow(const GuestListElement &element, NavigationService &navigationService, QWidget *parent)
    : QWidget(parent)
    , m_checkBox(new QCheckBox(this))
    , m_name(new WrappingLabel(this))
    , m_state(smallLabel(QStringLiteral("stateWord"), this))
    , m_detail(smallLabel(QStringLiteral("stateDetail"), this))
    , m_printButton(new PrintIconButton(element, navigationService, this))
{
    setObjectName(QStringLiteral("GuestListRow"));
    setCursor(Qt::PointingHandCursor);
    m_checkBox->setObjectName(QStringLiteral("selectBox"));
    KeyboardFocus::makeReachable(m_checkBox);
    // The transparent border holds the ring's 3 pixels from the start, so focus changes a colour
    // and nothing moves.
    m_checkBox->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 22px; height: 22px; }"
                                             "QCheckBox { border: 3px solid transparent; border-radius: 6px; }"
                                             "QCheckBox:focus { border-color: %1; }")
                                  .arg(QColor::fromRgba(KeyboardFocus::kRingColour).name()));
    m_name->setObjectName(QStringLiteral("guestName"));
    m_name->setFont(AppTheme::slabFont(17));
    AppTheme::setTextColour(m_detail, AppTheme::kPaleGrey);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addWidget(m_name);
    auto *subtitle = new QHBoxLayout;
    subtitle->setContentsMargins(0, 0, 0, 0);
    subtitle->setSpacing(0);
    subtitle->addWidget(m_state);
    // The stretch gives the detail all spare width, so it follows directly on the state word. Its
    // text brings its own leading blank, hence the spacing of 0.
    subtitle->addWidget(m_detail, 1);
    text->addLayout(subtitle);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppTheme::kPagePadding - 4, 10, AppTheme::kPagePadding - 4, 10);
    layout->setSpacing(12);
    layout->addWidget(m_checkBox, 0, Qt::AlignVCenter);
    layout->addLayout(text, 1);
    layout->addWidget(m_printButton, 0, Qt::AlignVCenter);

    connect(m_checkBox, &QCheckBox::stateChanged, this, [this](int state) {
        // A tri-state value counts as not selected.
        const bool selected = state == Qt::Checked;
        applyNameColour(selected);
        Q_EMIT selectChanged(selected);
    });
    setElement(element);
}

void GuestListRow::setElement(const GuestListElement &element)
{
    {
        // Without the blocker a reload would emit selectChanged() as if the user had ticked the
        // box. It also silences the recolouring in that handler, which is why applyNameColour() is
        // called by hand below.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(element.selected);
    }
    const QString name = displayName(element);
    m_name->setText(name);
    applyNameColour(element.selected);
    m_state->setText(stateWord(element));
    AppTheme::setTextColour(m_state, element.checkedIn ? AppTheme::kGreen : AppTheme::kRed);
    m_detail->setText(detailText(element));
    m_printButton->setElement(element);
    // The box and the print button say whom they are for.
    const QString state = stateWord(element) + QStringLiteral(", ")
        + (element.isEscort ? QStringLiteral("Begleitung") : QStringLiteral("Hauptgast"));
    Accessibility::describe(m_checkBox, name, state);
    Accessibility::describe(m_printButton, QStringLiteral("Namensschild oder Ticket drucken: ") + name);
}

QString GuestListRow::displayName(const GuestListElement &element)
{
    // An escort without names arrives as a lone blank: nothing to read either.
    if (element.name.trimmed().isEmpty())
        return ScanOutcomeText::shownName(element.name);
    return element.name;
}

// Being checked in wins over the count. With a count of 2 a guest who is not checked in reads
// "Ausgecheckt", with 0 "Angemeldet".
QString GuestListRow::stateWord(const GuestListElement &element)
{
    if (element.checkedIn)
        return QStringLiteral("Eingecheckt");
    return element.presentDatesCount > 0 ? QStringLiteral("Ausgecheckt") : QStringLiteral("Angemeldet");
}

// An escort with a count of 2 gives " // Checkin: 2 // Begleitung".
QString GuestListRow::detailText(const GuestListElement &element)
{
    return QStringLiteral(" // Checkin: ") + QString::number(element.presentDatesCount) + QStringLiteral(" // ")
        + (element.isEscort ? QStringLiteral("Begleitung") : QStringLiteral("Hauptgast"));
}

void GuestListRow::applyNameColour(bool selected)
{
    AppTheme::setTextColour(m_name, selected ? AppTheme::kGrey : AppTheme::kPaleGrey);
}

// Toggles on release and only inside the row, so dragging off before letting go cancels the click.
// toggle() fires stateChanged just as a click on the box does. The box handles its own mouse
// events, so a click on it does not arrive here and toggle it a second time.
void GuestListRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_checkBox->toggle();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
