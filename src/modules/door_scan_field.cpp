/*
 * Builds the scan field and its hint label with their fixed look, and marks the field's inner line
 * edit with a dynamic property. isScanField() reads that mark back, so key handling elsewhere can
 * tell this input from other text fields without holding a pointer to it.
 */
#include "modules/door_scan_field.h"

#include "modules/app_theme.h"
#include "modules/sexy_textfield.h"

#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const char *kScanFieldProperty = "doorScanField";
} // namespace

bool DoorScanField::isScanField(const QWidget *widget)
{
    // A widget that never had the property returns an invalid variant, which converts to false;
    // null is false too.
    return widget && widget->property(kScanFieldProperty).toBool();
}

SexyTextField *DoorScanField::make(QWidget *parent, std::function<void(QString)> submitted)
{
    SexyTextFieldOptions options;
    options.label = QStringLiteral("QR-Code Input");
    options.autofocus = true;
    options.inputType = TextInputType::EmailAddress;
    // Quiet, but readable (4.5:1 on white).
    options.textColor = AppTheme::color(AppTheme::kGrey);
    options.borderColor = AppTheme::color(AppTheme::kDivider);
    options.focusBorderColor = AppTheme::color(AppTheme::kLightGrey);
    options.fillColor = Qt::transparent;
    // The field stays ready for the next ticket.
    options.unfocusOnSubmit = false;
    options.onSubmitted = std::move(submitted);
    auto *field = new SexyTextField(options, parent);
    field->setObjectName(QStringLiteral("qrCodeInput"));
    // The mark sits on the line edit, which receives the keys, and not on the surrounding field:
    // isScanField() is false for the SexyTextField itself.
    field->lineEdit()->setProperty(kScanFieldProperty, true);
    return field;
}

QLabel *DoorScanField::makeHint(QWidget *parent)
{
    auto *hint = new QLabel(
        QStringLiteral("Du musst unten auf \"CheckIn\" klicken\num den nächsten Gast einchecken zu können"), parent);
    hint->setObjectName(QStringLiteral("failureHint"));
    hint->setAlignment(Qt::AlignCenter);
    // The text has its own line break; wrapping adds more where the window is too narrow.
    hint->setWordWrap(true);
    hint->setFont(AppTheme::baseFont(17));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kGrey));
    hint->setPalette(palette);
    return hint;
}
