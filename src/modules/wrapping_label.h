#pragma once

#include <QLabel>

class QTextLayout;

// A label for text that comes from outside (a guest's name or e-mail, a
// note, a server message, a scanned ticket): always plain text, never
// markup, and wrapped to the width it is given. Lines break between words
// and, where one word is wider than the line (an e-mail address, a URL),
// inside that word, so the label never grows past its parent's edge.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget *parent = nullptr);
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in lines of `width` pixels; returns the height used.
    qreal layOut(QTextLayout &layout, qreal width) const;
    QString displayText() const;
};
