/*
 * Asks a yes-or-no question in a bottom sheet and reports the outcome through answered(). ask()
 * builds the sheet and shows it, both buttons lead to choose(), and the destructor answers for a
 * sheet that goes away without a choice. These two share m_answered, which keeps the signal to one
 * per sheet.
 */
#include "modules/admission_question_sheet.h"

#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Plain text keeps markup characters in a question or a guest's name visible as typed.
QLabel *plainLabel(const QString &text, const QFont &font, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(color));
    label->setPalette(palette);
    return label;
}

} // namespace

AdmissionQuestionSheet::AdmissionQuestionSheet(const QString &question, const QString &guestName, QWidget *parent)
    : QWidget(parent)
    , m_question(plainLabel(question, AppTheme::slabFont(22), AppTheme::kDarkGrey, this))
    , m_admitButton(new CustomButton(
          QStringLiteral("Trotzdem einchecken"), [this] { choose(true); }, AppTheme::color(AppTheme::kAmber),
          Qt::white, true, this))
    , m_cancelButton(new CustomButton(
          QStringLiteral("Abbrechen"), [this] { choose(false); }, Qt::white, AppTheme::color(AppTheme::kDarkGrey),
          false, this))
{
    setObjectName(QStringLiteral("admissionQuestionSheet"));
    m_question->setObjectName(QStringLiteral("questionText"));
    m_admitButton->setObjectName(QStringLiteral("admitButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *icon = MaterialIcon::label(QStringLiteral("help_outline"), AppTheme::color(AppTheme::kAmber), 40, this);
    QLabel *name = plainLabel(guestName, AppTheme::baseFont(17), AppTheme::kGrey, this);
    name->setObjectName(QStringLiteral("guestName"));
    // Hiding the label does not remove the spacings around it: without a name, 10 + 24 = 34 pixels
    // remain between the question and the first button.
    name->setVisible(!guestName.isEmpty());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::kPagePadding + 4, 0, AppTheme::kPagePadding + 4, 16);
    column->setSpacing(0);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_question);
    column->addSpacing(10);
    column->addWidget(name);
    column->addSpacing(24);
    column->addWidget(m_admitButton);
    column->addSpacing(12);
    column->addWidget(m_cancelButton);
}

// Connections are cut later, in QObject's destructor, so receivers still hear this signal. They
// must not hold on to the sheet afterwards.
AdmissionQuestionSheet::~AdmissionQuestionSheet()
{
    // Swiped away or replaced: nobody comes in.
    if (!m_answered)
        emit answered(false);
}

AdmissionQuestionSheet *AdmissionQuestionSheet::ask(const QString &question, const QString &guestName)
{
    auto *sheet = new AdmissionQuestionSheet(question, guestName);
    // show() deletes the sheet when there is no stack to show it on.
    QPointer<AdmissionQuestionSheet> shown(sheet);
    // On failure the deleted sheet has already emitted answered(false), but nobody could connect
    // before ask() returned. Callers therefore have to handle nullptr themselves.
    if (!BottomSheetRoute::show(sheet))
        return nullptr;
    return shown;
}

QString AdmissionQuestionSheet::question() const
{
    return m_question->text();
}

void AdmissionQuestionSheet::choose(bool admit)
{
    // A second tap while the sheet is leaving changes nothing; the first choice counts.
    if (m_answered)
        return;
    // Set before the route is removed, because the destruction that follows would otherwise
    // announce a refusal even after "Trotzdem einchecken".
    m_answered = true;
    BottomSheetRoute::closeHolding(this);
    emit answered(admit);
}
