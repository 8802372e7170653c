#include "modules/custom_select.h"

#include "modules/accessibility.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The dropdown box: a rounded, thinly outlined field showing the chosen
// label in green, with a downward arrow as its open-icon. A label too long
// for one line takes a second one, and the box grows to hold it (its
// height follows its width), rather than being cut.
class SelectBox : public QComboBox
{
public:
    explicit SelectBox(QWidget *parent)
        : QComboBox(parent)
    {
        setObjectName(QStringLiteral("selectBox"));
        // Tab reaches it, the arrows change the entry, Space opens the list.
        KeyboardFocus::makeReachable(this);
        setCursor(Qt::PointingHandCursor);
        setFont(AppTheme::baseFont(17, QFont::Medium));
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(8);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto *list = new QListView(this);
        list->setFont(AppTheme::baseFont(17));
        list->setStyleSheet(QStringLiteral(
            "QListView { border: 1px solid #00C853; border-radius: 8px; background: white; outline: none;"
            " padding: 4px; color: #37474F; }"
            "QListView::item { min-height: 40px; padding: 0 6px; border-radius: 6px; }"
            "QListView::item:selected { background: #E8F8EE; color: #00A344; }"));
        setView(list);
        // Another entry may need another number of lines.
        connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {120, AppTheme::kTouchTarget}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int lines = lineCount(textRect(QRectF(0, 0, width, AppTheme::kTouchTarget)).width());
        return std::max(AppTheme::kTouchTarget, lines * fontMetrics().lineSpacing() + 2 * kTextPadding);
    }

    // The label as the box shows it at its width: one line, or two at most
    // (what a third would hold ends the second with "…").
    QString shownText() const
    {
        const qreal width = textRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)).width();
        return lineCount(width) == 1 ? currentText() : twoLines(currentText(), int(width));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor green = QColor::fromRgba(AppTheme::kGreen);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(green, 1.5));
        painter.setBrush(underMouse() ? QColor(0xF3, 0xFC, 0xF6) : QColor(Qt::white));
        painter.drawRoundedRect(box, 12, 12);

        const QRectF arrow = arrowRect(box);
        painter.setFont(AppTheme::iconFont(kArrowSize));
        painter.setPen(green);
        painter.drawText(arrow, Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("arrow_drop_down")));

        painter.setFont(font());
        painter.drawText(textRect(box), Qt::AlignVCenter | Qt::AlignLeft, shownText());
        if (hasFocus())
            KeyboardFocus::paintRing(painter, QRectF(rect()), 12);
    }
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QComboBox::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QComboBox::leaveEvent(event);
    }
    // A turn of the wheel over the closed box belongs to the page around
    // it: scrolling through a screen of dropdowns must never change one.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

private:
    static constexpr int kArrowSize = 28;
    static constexpr int kTextPadding = 8;

    static QRectF arrowRect(const QRectF &box)
    {
        return {box.right() - 10 - kArrowSize, box.center().y() - kArrowSize / 2.0, double(kArrowSize),
                double(kArrowSize)};
    }
    static QRectF textRect(const QRectF &box)
    {
        const QRectF arrow = arrowRect(box);
        return {box.left() + 8, box.top(), arrow.left() - box.left() - 12, box.height()};
    }
    int lineCount(qreal width) const { return fontMetrics().horizontalAdvance(currentText()) <= int(width) ? 1 : 2; }
    // The label broken at the last space that lets the first line fit; the
    // second line elided where even it is too long.
    QString twoLines(const QString &text, int width) const
    {
        const QFontMetrics metrics = fontMetrics();
        // Spaces that indent the label are no place to break.
        qsizetype wordsFrom = 0;
        while (wordsFrom < text.size() && text.at(wordsFrom) == QLatin1Char(' '))
            ++wordsFrom;
        qsizetype breakAt = -1;
        for (qsizetype space = text.indexOf(QLatin1Char(' '), wordsFrom); space > 0;
             space = text.indexOf(QLatin1Char(' '), space + 1)) {
            if (metrics.horizontalAdvance(text.left(space)) > width)
                break;
            breakAt = space;
        }
        if (breakAt < 0)
            return metrics.elidedText(text, Qt::ElideRight, width);
        // The second line keeps the label's indent.
        const QString secondLine = text.left(wordsFrom) + text.mid(breakAt + 1);
        return text.left(breakAt) + QLatin1Char('\n') + metrics.elidedText(secondLine, Qt::ElideRight, width);
    }
};

QLabel *greyText(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTheme::baseFont(pixelSize));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // line breaks show as line breaks
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::kGrey));
    label->setPalette(palette);
    return label;
}

} // namespace

CustomSelect::CustomSelect(const QString &initialValue, const QList<SelectItem> &items,
                           std::function<void(QString)> onChanged, std::optional<QString> title,
                           std::optional<QString> description, QWidget *parent)
    : QWidget(parent)
    , m_initialValue(initialValue)
    , m_selectedValue(initialValue)
    , m_items(items)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("CustomSelect"));
    Accessibility::installInterfaces();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    if (title) {
        m_title = greyText(*title, 17, this);
        m_title->setObjectName(QStringLiteral("selectTitle"));
        m_title->setFont(AppTheme::baseFont(17, QFont::Medium));
        layout->addWidget(m_title);
    }

    m_combo = new SelectBox(this);
    for (const SelectItem &item : m_items)
        m_combo->addItem(item.label, item.value);
    m_combo->setCurrentIndex(m_combo->findData(m_selectedValue));
    connect(m_combo, &QComboBox::activated, this, &CustomSelect::onActivated);
    // A screen reader names the box by its question; the entry shown is its value.
    if (title) {
        m_combo->setAccessibleName(*title);
        m_title->setBuddy(m_combo);
    }
    if (description)
        m_combo->setAccessibleDescription(*description);
    layout->addWidget(m_combo);

    if (description) {
        m_description = greyText(*description, 14, this);
        m_description->setObjectName(QStringLiteral("selectDescription"));
        layout->addWidget(m_description);
    }
}

QString CustomSelect::shownText() const
{
    return static_cast<const SelectBox *>(m_combo)->shownText();
}

QString CustomSelect::selectedLabel() const
{
    for (const SelectItem &item : m_items) {
        if (item.value == m_selectedValue)
            return item.label;
    }
    return {};
}

void CustomSelect::onActivated(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_selectedValue = m_items.at(index).value;
    m_combo->setCurrentIndex(index);
    if (m_onChanged)
        m_onChanged(m_selectedValue);
}
