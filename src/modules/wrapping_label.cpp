#include "modules/wrapping_label.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrappingLabel::WrappingLabel(QWidget *parent)
    : WrappingLabel(QString(), parent)
{
}

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Markup in outside text is shown as typed, never rendered or loaded.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Turns on height-for-width in the size policy; the wrapping itself is ours.
    setWordWrap(true);
    setText(text);
}

QString WrappingLabel::displayText() const
{
    // QTextLayout breaks lines only at its own separator.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return shown;
}

qreal WrappingLabel::layOut(QTextLayout &layout, qreal width) const
{
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (text().isEmpty())
        return 0;
    const QMargins margins = contentsMargins();
    QTextLayout layout(displayText());
    const qreal textHeight = layOut(layout, width - margins.left() - margins.right());
    return int(std::ceil(textHeight)) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    // As wide as the longest line would like; the layout narrows it and
    // asks heightForWidth for the height at the width it grants.
    const QMargins margins = contentsMargins();
    int naturalWidth = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        naturalWidth = std::max(naturalWidth, fontMetrics().horizontalAdvance(line));
    const int width = naturalWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Any width will do: even one long word wraps.
    const QMargins margins = contentsMargins();
    const int oneLine = text().isEmpty() ? 0 : fontMetrics().height();
    return {margins.left() + margins.right() + fontMetrics().averageCharWidth(),
            oneLine + margins.top() + margins.bottom()};
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(displayText());
    const qreal textHeight = layOut(layout, area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - textHeight) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - textHeight;
    layout.draw(&painter, QPointF(area.left(), top));
}
