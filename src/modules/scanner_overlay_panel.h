#pragma once

#include <QColor>
#include <QWidget>

#include <algorithm>
#include <limits>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// The common body of the check-in screen's three panels: a coloured block
// with rounded top corners, anchored to the bottom edge of its area (the
// parent's full width, or the part a wide layout gives it). Its height slides to the panel's full height when it is
// shown and to 0 when it is hidden; its content scrolls within that height
// and is present only while the panel is shown.
class ScannerOverlayPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeightAnimationMs = 500;

    ScannerOverlayPanel(const QColor &color, int fullHeight, QWidget *parent = nullptr);

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // The height the panel is sliding to (shown height or 0).
    int targetHeight() const { return m_shown ? shownHeight() : 0; }

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Puts the panel at its parent's bottom edge at its current height; the
    // owner calls it when the parent resizes.
    void placeInParent();

    // Text colour of a label on a panel.
    static void setTextColor(QLabel *label, const QColor &color);

    // The outcome in words for a screen reader; empty for a panel that
    // announces nothing.
    virtual QString announcement() const { return {}; }
    // Tells assistive technology the outcome now shown (see Accessibility::announce).
    void announce();

    // Whether the content is taller than the shown panel and scrolls.
    bool showsScrollBar() const;
    // A new height for the shown panel; a shown panel grows or shrinks to it.
    void setShownHeight(int height);
    // The most the panel may take of its parent (a short window on a
    // laptop): a taller panel is cut to it and its content scrolls.
    void setHeightLimit(int limit);
    // The part of the parent the panel sits in, at its bottom edge; a null
    // rectangle is the whole parent.
    void setArea(const QRect &area);
    // Shown, the panel takes its whole height limit (a wide window, where
    // the panel is the door's big sign).
    void setFillsArea(bool fills);
    // The panel's texts at this multiple of their size.
    void setTextScale(qreal scale);

protected:
    // The column that holds the panel's content.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QWidget *contentWidget() const { return m_content; }
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int shownHeight() const { return m_fillsArea ? m_heightLimit : std::min(m_shownHeight, m_heightLimit); }
    QRect area() const;
    void resizeShown();
    void setCurrentHeight(int height);
    // Gives the content the viewport's width and the height it needs there.
    void fitContent();
    int contentHeightFor(int width) const;

    QColor m_color;
    int m_shownHeight;
    int m_heightLimit = std::numeric_limits<int>::max();
    QRect m_area;
    bool m_fillsArea = false;
    qreal m_textScale = 1.0;
    bool m_shown = false;
    int m_currentHeight = 0;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QVariantAnimation *m_animation;
};
