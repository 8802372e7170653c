#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVariantAnimation;

// What a text field is for; it selects the keyboard layout (input method
// hints) on platforms with an on-screen keyboard.
enum class TextInputType { Text, EmailAddress, Url, Number, Phone, Multiline };

struct SexyTextFieldOptions
{
    QString label;
    bool isPassword = false;
    bool autofocus = false;
    // Run with the text when the user presses Enter.
    std::function<void(QString)> onSubmitted = {};
    QColor textColor = QColor::fromRgba(0xFF37474F);
    QColor borderColor = QColor::fromRgba(0xFFBDBDBD);
    QColor fillColor = QColor::fromRgba(0xFFFFFFFF);
    bool readOnly = false;
    TextInputType inputType = TextInputType::Text;
    // Outline while the field has the focus; invalid: same as borderColor.
    QColor focusBorderColor = QColor();
    qreal focusBorderWidth = 1.0;
    // Enter ends the editing and gives up the keyboard focus, like any
    // single-line field that is done; false keeps the focus in the field.
    bool unfocusOnSubmit = true;
};

// An outlined, rounded text field with a floating label. The text buffer
// (the "controller") is the inner QLineEdit, which the owning screen reads
// and writes; the field is also its own focus handle: setFocus() and
// hasFocus() act on the inner line edit.
class SexyTextField : public QWidget
{
    Q_OBJECT
public:
    explicit SexyTextField(SexyTextFieldOptions options, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void clear();

    const SexyTextFieldOptions &options() const { return m_options; }
    QString label() const { return m_options.label; }

    // The keyboard the field asks for (input method hints) by its options.
    static Qt::InputMethodHints inputMethodHintsFor(const SexyTextFieldOptions &options);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool labelFloats() const;
    void updateLabelPosition(bool animated);
    void onReturnPressed();
    QRectF boxRect() const;
    void placeEditor();

    SexyTextFieldOptions m_options;
    QLineEdit *m_edit;
    QVariantAnimation *m_labelAnimation;
    qreal m_labelProgress = 0.0; // 0: label inside the field, 1: floating on the outline
    bool m_autofocusDone = false;
};
