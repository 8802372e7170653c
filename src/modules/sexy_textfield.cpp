/*
 * A text field drawn by hand around a frameless QLineEdit: the line edit handles input, while this
 * widget paints fill, outline and label. Focus and text changes of the line edit lead to
 * updateLabelPosition(), which moves one progress value between 0 (label inside) and 1 (label on
 * the outline). Each step of that animation repaints, and paintEvent() derives the label's size,
 * place and gap from the value.
 */
#include "modules/sexy_textfield.h"

#include "modules/app_theme.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kLabelSpace = 9;  // room above the outline for the floating label
constexpr int kBoxHeight = 54;
constexpr int kFieldRadius = 14;
constexpr int kPaddingX = 18;
constexpr int kInnerLabelSize = 17;
constexpr int kFloatingLabelSize = 13;
} // namespace

SexyTextField::SexyTextField(SexyTextFieldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_edit(new QLineEdit(this))
    , m_labelAnimation(new QVariantAnimation(this))
{
    // The options were moved into m_options, so the parameter must not be read from here on.
    setObjectName(QStringLiteral("SexyTextField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to this widget lands on the line edit, which is why the focus checks ask m_edit.
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);

    m_edit->setObjectName(QStringLiteral("sexyTextFieldEdit"));
    m_edit->setAccessibleName(m_options.label);
    m_edit->setFrame(false);
    m_edit->setFont(AppTheme::baseFont(18));
    m_edit->setReadOnly(m_options.readOnly);
    m_edit->setEchoMode(m_options.isPassword ? QLineEdit::Password : QLineEdit::Normal);
    m_edit->setInputMethodHints(inputMethodHintsFor(m_options));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1;"
                                         " selection-background-color: #B9F6CA; selection-color: #263238;"
                                         " lineedit-password-character: 8226; padding: 0; }")
                              .arg(m_options.textColor.name(QColor::HexArgb)));
    // Focus events go to the line edit, and the filter is how this widget learns of them.
    m_edit->installEventFilter(this);

    connect(m_edit, &QLineEdit::returnPressed, this, &SexyTextField::onReturnPressed);
    // textChanged also fires for setText() and clear(), so the label follows changes made by code
    // too.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateLabelPosition(true); });

    m_labelAnimation->setDuration(150);
    m_labelAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_labelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_labelProgress = value.toReal();
        update();
    });
    m_labelProgress = labelFloats() ? 1.0 : 0.0;
}

Qt::InputMethodHints SexyTextField::inputMethodHintsFor(const SexyTextFieldOptions &options)
{
    // No autocorrection and no suggestions, ever.
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText;
    if (options.isPassword) {
        // The keyboard for passwords, whatever the input type says.
        return hints | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin;
    }
    switch (options.inputType) {
    case TextInputType::EmailAddress:
        return hints | Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case TextInputType::Url:
        return hints | Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    case TextInputType::Number:
        return hints | Qt::ImhDigitsOnly;
    case TextInputType::Phone:
        return hints | Qt::ImhDialableCharactersOnly;
    case TextInputType::Multiline:
        return hints | Qt::ImhMultiLine;
    case TextInputType::Text:
        break;
    }
    return hints;
}

QString SexyTextField::text() const
{
    return m_edit->text();
}

void SexyTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void SexyTextField::clear()
{
    m_edit->clear();
}

QSize SexyTextField::sizeHint() const
{
    return {280, kLabelSpace + kBoxHeight};
}

QSize SexyTextField::minimumSizeHint() const
{
    return {120, kLabelSpace + kBoxHeight};
}

QRectF SexyTextField::boxRect() const
{
    // The 1 px inset leaves room for antialiased edges. A field 280 wide gets a box from x 1 to
    // 279 and y 10 to 62.
    return QRectF(0, kLabelSpace, width(), kBoxHeight).adjusted(1, 1, -1, -1);
}

bool SexyTextField::labelFloats() const
{
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

void SexyTextField::updateLabelPosition(bool animated)
{
    const qreal target = labelFloats() ? 1.0 : 0.0;
    // qFuzzyCompare() is relative and unusable against 0, so both sides are raised by 1. A run
    // already heading for the target is left alone, as restarting it with each typed character
    // would keep delaying its end. The state counts as well, because the end value outlives a
    // finished run.
    if (qFuzzyCompare(m_labelAnimation->endValue().toReal() + 1.0, target + 1.0)
        && m_labelAnimation->state() == QAbstractAnimation::Running)
        return;
    m_labelAnimation->stop();
    if (!animated || !isVisible()) {
        m_labelProgress = target;
        update();
        return;
    }
    // Starts from where the label is now: if focus leaves an empty field at 0.4, it glides back
    // from 0.4 without a jump.
    m_labelAnimation->setStartValue(m_labelProgress);
    m_labelAnimation->setEndValue(target);
    m_labelAnimation->start();
}

void SexyTextField::onReturnPressed()
{
    // Read first, so that the callback and the signal receive the same text even if losing focus
    // or the callback alters the field.
    const QString current = m_edit->text();
    if (m_options.unfocusOnSubmit)
        m_edit->clearFocus();
    if (m_options.onSubmitted)
        m_options.onSubmitted(current);
    Q_EMIT submitted(current);
}

void SexyTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const bool focused = m_edit->hasFocus();

    QColor border = m_options.borderColor;
    qreal borderWidth = 1.0;
    if (focused) {
        borderWidth = m_options.focusBorderWidth;
        if (m_options.focusBorderColor.isValid())
            border = m_options.focusBorderColor;
    }
    // A pen is centred on its path; moving in by half its width keeps the outer edge on the box,
    // so a thicker focus border grows inwards.
    const QRectF outline = box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    // Fill and outline are drawn separately because the gap for the label may cut only the
    // outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_options.fillColor);
    painter.drawRoundedRect(outline, kFieldRadius, kFieldRadius);

    // The label moves from inside the field onto the outline.
    const qreal t = m_labelProgress;
    QRectF labelRect;
    QFont labelFont;
    if (!m_options.label.isEmpty()) {
        // Runs from 17 down to 13, with 15 halfway; past halfway the weight also changes to
        // medium.
        const qreal size = kInnerLabelSize + (kFloatingLabelSize - kInnerLabelSize) * t;
        labelFont = AppTheme::baseFont(qRound(size), t > 0.5 ? QFont::Medium : QFont::Normal);
        const QFontMetricsF metrics(labelFont);
        const qreal x = box.left() + kPaddingX - 6 * t;
        // With the box from y 10 to 62 the label's centre moves from 36 to 10, and stands at 23
        // halfway. The 8 px added to the width below leave 4 on each side of the text.
        const qreal centreY = box.center().y() + (box.top() - box.center().y()) * t;
        labelRect = QRectF(x, centreY - metrics.height() / 2, metrics.horizontalAdvance(m_options.label) + 8,
                           metrics.height());
    }

    painter.save();
    if (t > 0.0 && !labelRect.isEmpty()) {
        // A gap in the outline behind the floating label.
        QRegion around(rect());
        around -= labelRect.adjusted(0, 0, 0, 0).toAlignedRect();
        painter.setClipRegion(around);
    }
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, kFieldRadius, kFieldRadius);
    // Lifts the clip before the label is drawn; it excludes just the label's rectangle and would
    // swallow the text.
    painter.restore();

    if (labelRect.isEmpty())
        return;
    // In the text colour, never dimmed: the label is the field's only name
    // on screen and must read on the fill.
    QColor labelColor = m_options.textColor;
    if (focused && m_options.focusBorderColor.isValid() && t > 0.5) {
        // The focus colour's hue, dark enough to read on the fill (or on
        // the white behind a transparent field).
        const QColor behind = m_options.fillColor.alpha() == 0 ? QColor(Qt::white) : m_options.fillColor;
        labelColor = AppTheme::readableOn(m_options.focusBorderColor, behind);
    }
    painter.setFont(labelFont);
    painter.setPen(labelColor);
    painter.drawText(labelRect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_options.label);
}

void SexyTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEditor();
}

void SexyTextField::placeEditor()
{
    const QRectF box = boxRect();
    // For a field 280 wide this is x 19, y 22, 242 by 36, inside the outline on all sides.
    m_edit->setGeometry(int(box.left() + kPaddingX), int(box.top() + 12), int(box.width() - 2 * kPaddingX),
                        int(box.height() - 16));
}

void SexyTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeEditor();
    // The label jumps to its place, so a field that already has text does not animate on
    // appearing.
    updateLabelPosition(false);
    // Once per field: hiding and showing it again does not pull the focus back.
    if (m_options.autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        m_edit->setFocus(Qt::OtherFocusReason);
    }
}

void SexyTextField::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Covers clicks beside the line edit, on the padding or the label.
    m_edit->setFocus(Qt::MouseFocusReason);
}

bool SexyTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        updateLabelPosition(true);
        // The border changes with focus even when the label stays put, as in a field with text.
        // The event itself is only observed and still reaches the line edit unless the base class
        // filters it.
        update();
    }
    return QWidget::eventFilter(watched, event);
}
