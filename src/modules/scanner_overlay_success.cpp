/*
 * Builds the result panel once and refills it for each scan. The constructor creates the labels,
 * the undo button and the column that holds them; setContent() then stores the new content,
 * derives colour, icon and spoken texts from it, and shows or hides the optional lines. Those
 * derivations read the stored content, so it has to be in place before they run. The two bottom
 * buttons are replaced on every change and call the functions handed to the constructor, while
 * undo leaves as a signal.
 */
#include "modules/scanner_overlay_success.h"

#include "modules/accessibility.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/material_icon.h"
#include "modules/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Compared with the action name as a whole, case included: a check-out under a different wording
// would get the green panel and person_add.
const QString kCheckOutActionName = QStringLiteral("Ausgecheckt");
constexpr int kSuccessIconSize = 64;

// Names, notes and e-mail addresses come from the server: plain text that
// wraps inside the panel however long a word is.
QLabel *textLabel(const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new WrappingLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}
} // namespace

// The base class is built first, so contentWidget() already exists when the labels take it as
// parent. Both functions are kept as members because setContent() needs them again for each new
// pair of buttons.
ScannerOverlaySuccess::ScannerOverlaySuccess(std::function<void()> onGuestDetailsPressed,
                                             std::function<void()> onNameBadgePressed, QWidget *parent)
    : ScannerOverlayPanel(AppTheme::color(AppTheme::kGreen), kShownHeight, parent)
    , m_icon(new QLabel(contentWidget()))
    , m_actionName(textLabel(QStringLiteral("actionName"), AppTheme::baseFont(22, QFont::Bold), contentWidget()))
    , m_guestName(textLabel(QStringLiteral("guestName"), AppTheme::slabFont(30, QFont::Bold), contentWidget()))
    , m_subtitle(textLabel(QStringLiteral("guestSubtitle"), AppTheme::baseFont(16), contentWidget()))
    , m_groupLine(textLabel(QStringLiteral("groupLine"), AppTheme::baseFont(19, QFont::Bold), contentWidget()))
    , m_eventName(textLabel(QStringLiteral("eventName"), AppTheme::baseFont(17), contentWidget()))
    , m_statusLine(textLabel(QStringLiteral("statusLine"), AppTheme::baseFont(19, QFont::Bold), contentWidget()))
    , m_internalNote(textLabel(QStringLiteral("internalNote"), AppTheme::baseFont(16), contentWidget()))
    , m_eventInternalNote(textLabel(QStringLiteral("eventInternalNote"), AppTheme::baseFont(16), contentWidget()))
    , m_attendance(textLabel(QStringLiteral("attendance"), AppTheme::baseFont(17, QFont::Bold), contentWidget()))
    , m_printedNote(textLabel(QStringLiteral("printedNote"), AppTheme::baseFont(15), contentWidget()))
    , m_undoButton(new QToolButton(contentWidget()))
    , m_buttons(new QHBoxLayout)
    , m_onGuestDetailsPressed(std::move(onGuestDetailsPressed))
    , m_onNameBadgePressed(std::move(onNameBadgePressed))
{
    setObjectName(QStringLiteral("ScannerOverlaySuccess"));
    m_icon->setObjectName(QStringLiteral("successIcon"));
    m_icon->setFixedSize(kSuccessIconSize, kSuccessIconSize);

    m_undoButton->setObjectName(QStringLiteral("undoButton"));
    m_undoButton->setText(QStringLiteral("Rückgängig"));
    m_undoButton->setIconSize(QSize(20, 20));
    m_undoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_undoButton->setFont(AppTheme::baseFont(16, QFont::Bold));
    KeyboardFocus::makeReachable(m_undoButton);
    m_undoButton->setCursor(Qt::PointingHandCursor);
    m_undoButton->setFixedHeight(40);
    connect(m_undoButton, &QToolButton::clicked, this, &ScannerOverlaySuccess::undoPressed);

    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(m_icon, 0, Qt::AlignTop);
    iconRow->addStretch(1);
    iconRow->addWidget(m_undoButton, 0, Qt::AlignTop);

    QVBoxLayout *column = contentLayout();
    column->setSpacing(4);
    column->addLayout(iconRow);
    column->addSpacing(6);
    column->addWidget(m_actionName);
    column->addWidget(m_guestName);
    column->addSpacing(4);
    column->addWidget(m_subtitle);
    column->addWidget(m_groupLine);
    column->addWidget(m_eventName);
    column->addWidget(m_statusLine);
    column->addWidget(m_internalNote);
    column->addWidget(m_eventInternalNote);
    column->addWidget(m_attendance);
    column->addWidget(m_printedNote);
    // The stretch takes the spare height and pushes the buttons to the bottom; the fixed 16 px
    // after it remain as a gap when there is no spare height.
    column->addStretch(1);
    column->addSpacing(16);
    m_buttons->setSpacing(12);
    column->addLayout(m_buttons);

    // Gives the panel a complete look before the first scan. The empty content equals the default
    // m_content, so it gets past the comparison only because m_hasContent is still false; the
    // result is a green panel with the Gast-Details button.
    setContent({});
}

bool ScannerOverlaySuccess::isCheckOut() const
{
    return m_content.actionName == kCheckOutActionName;
}

QString ScannerOverlaySuccess::announcement() const
{
    // The colon appears only between two texts: "Ausgecheckt" with "Anna Schmidt" gives
    // "Ausgecheckt: Anna Schmidt", either one alone stands by itself, and two empty texts give an
    // empty announcement.
    if (m_content.actionName.isEmpty())
        return m_content.guestName;
    return m_content.guestName.isEmpty() ? m_content.actionName
                                         : m_content.actionName + QStringLiteral(": ") + m_content.guestName;
}

QString ScannerOverlaySuccess::iconText() const
{
    // Offline is asked before check-out, as in iconName() and in the colour choice of
    // setContent(); the three must keep the same order, or icon, colour and spoken name would tell
    // different outcomes.
    if (m_content.offline)
        return QStringLiteral("Offline zugelassen");
    return isCheckOut() ? QStringLiteral("Gast ausgecheckt") : QStringLiteral("Gast eingecheckt");
}

void ScannerOverlaySuccess::applyTextColour(const QColor &panelColor)
{
    // The panel's colour carries the outcome; the text takes whichever of
    // white and the dark ink reads on it (dark on green and orange).
    const QColor text = AppTheme::textOn(panelColor);
    // Each new text label has to join this list, or it keeps its old colour when the panel changes
    // from one outcome to another.
    for (QLabel *label : {m_actionName, m_guestName, m_subtitle, m_groupLine, m_eventName, m_statusLine, m_internalNote,
                          m_eventInternalNote, m_attendance, m_printedNote})
        setTextColor(label, text);
    m_icon->setPixmap(MaterialIcon::pixmap(iconName(), text, kSuccessIconSize, devicePixelRatioF()));
    m_undoButton->setIcon(MaterialIcon::icon(QStringLiteral("undo"), text, 20));
    QColor hover = text;
    // 40 of 255 is a tint of about 16 percent. HexArgb writes the alpha first, so white becomes
    // #28ffffff in the style sheet. The radius of 20 px there is half the button's fixed height of
    // 40, which makes its ends round.
    hover.setAlpha(40);
    m_undoButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: 1.5px solid %1; border-radius: 20px; padding: 0 14px 0 10px; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:focus { border: 3px solid %1; }")
            .arg(text.name(), hover.name(QColor::HexArgb)));
}

QString ScannerOverlaySuccess::iconName() const
{
    if (m_content.offline)
        return QStringLiteral("cloud_upload");
    return isCheckOut() ? QStringLiteral("person_remove") : QStringLiteral("person_add");
}

void ScannerOverlaySuccess::setContent(const ScannerOverlaySuccessContent &content)
{
    // Drawn anew only for a change: the buttons are built anew each time.
    if (m_hasContent && content == m_content)
        return;
    m_hasContent = true;
    // Stored before anything is derived: isCheckOut(), iconName() and iconText() read m_content,
    // not the parameter, and would otherwise describe the previous scan.
    m_content = content;
    // Offline wins over the action name, so "Ausgecheckt" with offline set is blue, without it
    // orange; an empty action name is green.
    const QColor panelColor = AppTheme::color(content.offline    ? AppTheme::kBlue
                                                  : isCheckOut() ? AppTheme::kOrange
                                                                 : AppTheme::kGreen);
    setColor(panelColor);
    applyTextColour(panelColor);

    m_icon->setProperty("iconName", iconName());
    Accessibility::describe(m_icon, iconText());
    m_actionName->setText(content.actionName);
    m_guestName->setText(content.guestName);
    // A hidden label takes no room in the layout, so the lines below move up. Action name and
    // guest name do not go through this and stay visible even when empty.
    const auto showIfAny = [](QLabel *label, const QString &text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    showIfAny(m_subtitle, content.subtitle);
    showIfAny(m_groupLine, content.groupLine);
    showIfAny(m_eventName, content.eventName);
    showIfAny(m_statusLine, content.statusLine);
    showIfAny(m_internalNote, content.internalNote);
    showIfAny(m_eventInternalNote, content.eventInternalNote);
    showIfAny(m_attendance, content.attendance);
    // One label serves both notes, and a badge note displaces the printed note.
    showIfAny(m_printedNote, content.badgeNote.isEmpty() ? content.printedNote : content.badgeNote);
    m_undoButton->setVisible(content.showUndoButton);

    // The buttons take the panel's colour, so they are built anew.
    for (QWidget *old : {static_cast<QWidget *>(m_guestDetailsButton), static_cast<QWidget *>(m_nameBadgeButton)}) {
        // Both pointers are null on the first call, and either may be null later. Hiding takes the
        // old button out of the row at once, while deleteLater() keeps the object alive until
        // control is back in the event loop, which matters if its own click led here.
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // Neither button is certain to be built again below; a pointer left over would make the next
    // call touch a deleted widget.
    m_nameBadgeButton = nullptr;
    m_guestDetailsButton = nullptr;
    if (!content.offline) {
        m_guestDetailsButton = new CustomButton(QStringLiteral("Gast-Details"), m_onGuestDetailsPressed, panelColor,
                                                AppTheme::textOn(panelColor), false, contentWidget());
        m_guestDetailsButton->setObjectName(QStringLiteral("guestDetailsButton"));
        m_buttons->addWidget(m_guestDetailsButton, 1);
    }
    // Independent of the offline case. With equal stretch two buttons share the row evenly, and a
    // single one fills it.
    if (content.showNameBadgeButton) {
        m_nameBadgeButton = new CustomIconButton(QStringLiteral("Namesschild"), QStringLiteral("badge"),
                                                 m_onNameBadgePressed, AppTheme::color(AppTheme::kGreen),
                                                 contentWidget());
        m_nameBadgeButton->setObjectName(QStringLiteral("nameBadgeButton"));
        m_buttons->addWidget(m_nameBadgeButton, 1);
    }
}
