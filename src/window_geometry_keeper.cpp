/*
 * Keeps the window's geometry in the preferences as base64 text. Moves and resizes restart a
 * single-shot timer that saves once they pause, while a close saves at once.
 */
#include "window_geometry_keeper.h"

#include "platform/preferences_store.h"

#include <QEvent>
#include <QWidget>

namespace {
// Each further event starts the wait anew: moves at 0, 100 and 300 ms give one save at 700 ms.
constexpr int kSaveDelayMs = 400;
}

WindowGeometryKeeper::WindowGeometryKeeper(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &WindowGeometryKeeper::save);
    // Restoring comes before the filter is installed, so the events it sends directly are not
    // watched.
    restore();
    m_window->installEventFilter(this);
}

void WindowGeometryKeeper::restore()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kGeometryKey);
    if (!stored)
        return;
    // restoreGeometry keeps the window on a screen that still exists and
    // leaves it alone when the stored text is not a geometry.
    m_window->restoreGeometry(QByteArray::fromBase64(stored->toLatin1()));
}

void WindowGeometryKeeper::save()
{
    // A close during the wait would otherwise be followed by a second save.
    m_saveTimer.stop();
    PreferencesStore::instance().setString(kGeometryKey, QString::fromLatin1(m_window->saveGeometry().toBase64()));
}

bool WindowGeometryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Close:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
