/*
 * Builds the bottom sheet that asks whether to wait or to leave while check-ins are still queued.
 * ask() creates the widget without a parent and hands it to BottomSheetRoute. The constructor
 * takes its texts from the static functions, so the count and the kind of leaving are fixed once
 * the question exists. Both buttons end in choose(), which lets one answer through, closes the
 * sheet and emits the matching signal.
 */
#include "modules/pending_check_ins_question.h"

#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Changes only the WindowText role, which QLabel draws its text with, in a copy of the label's
// palette; the other roles stay as they were.
void setTextColor(QLabel *label, QRgb color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(color));
    label->setPalette(palette);
}

} // namespace

// With kUnreadable the message no longer depends on the kind of leaving, but the label of the
// leave button still does.
PendingCheckInsQuestion::PendingCheckInsQuestion(int waiting, Leaving leaving, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(titleText(waiting), this))
    , m_message(new QLabel(waiting == kUnreadable ? unreadableMessageText() : messageText(leaving), this))
    , m_waitButton(new CustomButton(
          QStringLiteral("Warten"), [this] { choose(false); }, AppTheme::color(AppTheme::kGreen), Qt::white, true,
          this))
    , m_leaveButton(new CustomButton(
          leaveText(leaving), [this] { choose(true); }, Qt::white, AppTheme::color(AppTheme::kRed), false, this))
{
    setObjectName(QStringLiteral("pendingCheckInsQuestion"));

    auto *icon = MaterialIcon::label(QStringLiteral("cloud_off"), AppTheme::color(AppTheme::kBlue), 40, this);

    m_title->setObjectName(QStringLiteral("questionTitle"));
    // Without this QLabel guesses the format and could read a text as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppTheme::slabFont(22));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setTextColor(m_title, AppTheme::kDarkGrey);

    m_message->setObjectName(QStringLiteral("questionMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(AppTheme::baseFont(17));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    setTextColor(m_message, AppTheme::kGrey);

    m_waitButton->setObjectName(QStringLiteral("waitButton"));
    m_leaveButton->setObjectName(QStringLiteral("leaveButton"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::kPagePadding + 4, 0, AppTheme::kPagePadding + 4, 16);
    column->setSpacing(0);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_title);
    column->addSpacing(10);
    column->addWidget(m_message);
    column->addSpacing(24);
    column->addWidget(m_waitButton);
    column->addSpacing(12);
    column->addWidget(m_leaveButton);
}

PendingCheckInsQuestion *PendingCheckInsQuestion::ask(int waiting, Leaving leaving)
{
    auto *question = new PendingCheckInsQuestion(waiting, leaving);
    // show() deletes the question when there is no stack to show it on.
    QPointer<PendingCheckInsQuestion> shown(question);
    if (!BottomSheetRoute::show(question))
        return nullptr;
    // Returns the guarded pointer rather than the raw one, so a question that is already deleted
    // comes back as nullptr.
    return shown;
}

QString PendingCheckInsQuestion::titleText(int waiting)
{
    // Has to come before the count is used: kUnreadable is -1 and would otherwise give "-1
    // Check-ins noch nicht übertragen".
    if (waiting == kUnreadable)
        return QStringLiteral("Offline-Check-ins nicht lesbar");
    // Only 1 takes the singular, so 0 gives "0 Check-ins noch nicht übertragen".
    return waiting == 1 ? QStringLiteral("1 Check-in noch nicht übertragen")
                        : QStringLiteral("%1 Check-ins noch nicht übertragen").arg(waiting);
}

// Both cases open with the same sentence and differ in what the check-ins wait for afterwards: the
// agency being selected again, or the next sign-in to this account. A new Leaving value would get
// the logout wording here and in leaveText().
QString PendingCheckInsQuestion::messageText(Leaving leaving)
{
    const QString whenBack = QStringLiteral("Sie werden übertragen, sobald der Server erreichbar ist.");
    if (leaving == Leaving::AccountSwitch)
        return whenBack
            + QStringLiteral(" Nach einem Wechsel warten sie, bis diese Agentur wieder gewählt ist. Am besten erst danach "
                             "die Agentur wechseln.");
    return whenBack
        + QStringLiteral(" Abgemeldet bleiben sie gespeichert und werden bei der nächsten Anmeldung dieses Kontos "
                         "übertragen.");
}

QString PendingCheckInsQuestion::unreadableMessageText()
{
    return QStringLiteral("Die gespeicherten Offline-Check-ins dieses Geräts können nicht gelesen werden; ob welche "
                          "warten, ist unbekannt. Sie bleiben auf dem Gerät, bis sie wieder lesbar sind.");
}

QString PendingCheckInsQuestion::leaveText(Leaving leaving)
{
    return leaving == Leaving::AccountSwitch ? QStringLiteral("Trotzdem wechseln")
                                             : QStringLiteral("Trotzdem abmelden");
}

QString PendingCheckInsQuestion::title() const
{
    return m_title->text();
}

QString PendingCheckInsQuestion::message() const
{
    return m_message->text();
}

void PendingCheckInsQuestion::choose(bool leave)
{
    if (m_answered)
        return;
    // Set before the sheet closes and the signal goes out, so a call that comes back in from
    // either one stops at the check above.
    m_answered = true;
    // The sheet leaves first and takes no more input; what the choice
    // starts runs while it slides away.
    BottomSheetRoute::closeHolding(this);
    // The signal is the last step; no member is touched after it, whatever the connected slots do
    // with this widget.
    if (leave)
        emit leaveChosen();
    else
        emit waitChosen();
}
