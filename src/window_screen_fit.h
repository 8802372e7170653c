#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Keeps the application window inside the available area of its screen
// (without the desktop's panels), its frame included, at any scale factor:
// a laptop's 768 pixels, or 1080 at twice the size, must show the whole
// window with its navigation bar. The window opens at its own size where
// that fits and smaller where it does not, and its minimum size never
// exceeds the screen, so that a maximised window fits too.
//
// The window manager's frame is known only once the window is mapped: the
// window opens with an estimate of it and is fitted again when the real
// frame is there. After that the user may put the window where they like.
class WindowScreenFit : public QObject
{
    Q_OBJECT
public:
    // Fits `window` at once; restore a stored geometry before.
    explicit WindowScreenFit(QWidget *window);

    // The window's geometry (without frame) that fits `available` with
    // `frame` around it: `wanted` where it is inside, else its size bounded
    // by the room, moved as little as needed to lie inside.
    static QRect fitted(const QRect &wanted, const QMargins &frame, const QRect &available);
    // The largest minimum size that still fits `available` with `frame`.
    static QSize boundedMinimum(const QSize &minimum, const QMargins &frame, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the window manager has framed the window.
    bool hasFrame() const;
    // The frame the window has, or an estimate while it has none yet.
    QMargins frameMargins() const;
    void fit();
    void followScreen(QScreen *screen);

    QWidget *m_window;
    // The minimum the window was made with, before it was bounded.
    QSize m_designedMinimum;
    // The size it was made with (or restored to): until the real frame is
    // known, each fit starts from it, so that an estimate of the frame larger
    // than the real one costs no height.
    QSize m_wantedSize;
    // The size the last fit gave the window.
    QSize m_fittedSize;
    // Fitted with the frame the window manager gave it.
    bool m_fittedWithFrame = false;
};
