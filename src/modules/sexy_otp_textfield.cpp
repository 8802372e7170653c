/*
 * Turns the general text field into one for a short numeric code. The options set up the base
 * class, and a filter on the user's edits then cuts the text down to the permitted digits while
 * keeping the cursor in place.
 */
#include "modules/sexy_otp_textfield.h"

#include "modules/app_theme.h"

#include <QLineEdit>

namespace {
// A function of its own because the base class needs the finished options before this class's
// constructor body runs.
SexyTextFieldOptions otpOptions(std::function<void(QString)> onSubmitted)
{
    SexyTextFieldOptions options;
    options.label = QStringLiteral("Zwei-Faktor Code");
    options.inputType = TextInputType::Number;
    options.onSubmitted = std::move(onSubmitted);
    options.focusBorderColor = QColor::fromRgba(AppTheme::kGreen);
    options.focusBorderWidth = 2.0;
    // Return submits the code but leaves the focus in the field.
    options.unfocusOnSubmit = false;
    return options;
}
} // namespace

SexyOTPTextField::SexyOTPTextField(std::function<void(QString)> onSubmitted, QWidget *parent)
    : SexyTextField(otpOptions(std::move(onSubmitted)), parent)
{
    setObjectName(QStringLiteral("SexyOTPTextField"));
    QLineEdit *edit = lineEdit();
    // Digits only, at most six: whatever else is typed or pasted is
    // filtered out, the digits of a pasted code stay.
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString &typed) {
        // Compares with '0' to '9', so digits of other scripts are dropped too. The cursor ends up
        // after the kept digits that stood before it: typing 9 after the 12 of 123456 gives
        // 1293456, which becomes 129345 with the cursor at 3.
        QString digits;
        int cursor = 0;
        for (int i = 0; i < typed.size(); ++i) {
            if (typed.at(i) >= QLatin1Char('0') && typed.at(i) <= QLatin1Char('9') && digits.size() < kMaxDigits) {
                digits.append(typed.at(i));
                if (i < edit->cursorPosition())
                    ++cursor;
            }
        }
        if (digits != typed) {
            // setText() does not emit textEdited, so the filter does not call itself. It does move
            // the cursor to the end, which is why the position is restored afterwards.
            edit->setText(digits);
            edit->setCursorPosition(cursor);
        }
    });
    // Added to the hints the base class has set, so that those stay in force.
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    // Wide spacing makes the code easy to read back.
    QFont codeFont = AppTheme::baseFont(22, QFont::Bold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    edit->setFont(codeFont);
}
