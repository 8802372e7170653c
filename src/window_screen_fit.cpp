#include "window_screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <algorithm>

namespace {
// A common window manager's frame in device pixels (a title bar and thin
// borders), used until the window has its own.
constexpr QMargins kEstimatedFrameDevicePixels(4, 32, 4, 4);

int boundedBy(int value, int room)
{
    return std::max(0, std::min(value, room));
}
} // namespace

WindowScreenFit::WindowScreenFit(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_designedMinimum(window->minimumSize())
{
    m_window->installEventFilter(this);
    fit();
}

QRect WindowScreenFit::fitted(const QRect &wanted, const QMargins &frame, const QRect &available)
{
    const QRect room = available.marginsRemoved(frame);
    QRect result(wanted.topLeft(),
                 QSize(boundedBy(wanted.width(), room.width()), boundedBy(wanted.height(), room.height())));
    // Moved as little as needed: a window that fits stays where it is.
    result.moveLeft(std::clamp(result.left(), room.left(), room.left() + room.width() - result.width()));
    result.moveTop(std::clamp(result.top(), room.top(), room.top() + room.height() - result.height()));
    return result;
}

QSize WindowScreenFit::boundedMinimum(const QSize &minimum, const QMargins &frame, const QRect &available)
{
    const QRect room = available.marginsRemoved(frame);
    return {boundedBy(minimum.width(), room.width()), boundedBy(minimum.height(), room.height())};
}

bool WindowScreenFit::hasFrame() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle && handle->isVisible() && !handle->frameMargins().isNull();
}

QMargins WindowScreenFit::frameMargins() const
{
    if (hasFrame())
        return m_window->windowHandle()->frameMargins();
    const QScreen *screen = m_window->screen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QMargins &device = kEstimatedFrameDevicePixels;
    return QMargins(qCeil(device.left() / ratio), qCeil(device.top() / ratio), qCeil(device.right() / ratio),
                    qCeil(device.bottom() / ratio));
}

void WindowScreenFit::fit()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins();
    m_window->setMinimumSize(boundedMinimum(m_designedMinimum, frame, available));
    if (m_window->isMaximized() || m_window->isFullScreen())
        return;
    QRect wanted = m_window->geometry();
    // A size that someone else gave the window (a stored geometry, which a
    // hidden window takes on only as it shows; the user) is the one wanted.
    if (wanted.size() != m_fittedSize)
        m_wantedSize = wanted.size();
    else if (!m_fittedWithFrame)
        wanted.setSize(m_wantedSize);
    // Until the window manager has framed the window, the estimate bounds
    // its size only: a window placed on a desktop without frames stays put.
    QRect result = fitted(wanted, hasFrame() ? frame : QMargins(), available);
    result.setSize(fitted(wanted, frame, available).size());
    // A window nobody has placed yet opens in the middle of the screen.
    if (!m_window->testAttribute(Qt::WA_Moved))
        result =
            fitted(result.translated(available.marginsRemoved(frame).center() - result.center()), frame, available);
    m_fittedSize = result.size();
    if (result != m_window->geometry())
        m_window->setGeometry(result);
}

void WindowScreenFit::followScreen(QScreen *)
{
    // Another screen (a projector, the laptop's own after a monitor went):
    // fitted to it again.
    fit();
}

bool WindowScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow *handle = m_window->windowHandle()) {
                connect(handle, &QWindow::screenChanged, this, &WindowScreenFit::followScreen, Qt::UniqueConnection);
                handle->installEventFilter(this);
            }
            fit();
            break;
        default:
            break;
        }
    } else if (!m_fittedWithFrame && event->type() == QEvent::Expose) {
        // Mapped: the window manager has put its frame around the window.
        auto *handle = static_cast<QWindow *>(watched);
        if (handle->isExposed() && !handle->frameMargins().isNull()) {
            fit();
            m_fittedWithFrame = true;
        }
    }
    return QObject::eventFilter(watched, event);
}
