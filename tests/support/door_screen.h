#pragma once

// The parts of the check-in screen the tests look at, found by their object
// names as anyone walking the widget tree finds them.

#include "modules/door_side_column.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace DoorScreen {

inline SexyTextField *inputField(const QWidget *screen)
{
    return screen->findChild<SexyTextField *>(QStringLiteral("qrCodeInput"));
}

// How to take the field back while a panel holds it.
inline QLabel *failureHint(const QWidget *screen)
{
    return screen->findChild<QLabel *>(QStringLiteral("failureHint"));
}

// The counts and history beside the panel in a wide window.
inline DoorSideColumn *sideColumn(const QWidget *screen)
{
    return screen->findChild<DoorSideColumn *>(QStringLiteral("doorSideColumn"));
}

inline ScannerOverlayDefault *defaultOverlay(const QWidget *screen)
{
    return screen->findChild<ScannerOverlayDefault *>(QStringLiteral("ScannerOverlayDefault"));
}

inline ScannerOverlaySuccess *successOverlay(const QWidget *screen)
{
    return screen->findChild<ScannerOverlaySuccess *>(QStringLiteral("ScannerOverlaySuccess"));
}

inline ScannerOverlayFailure *failureOverlay(const QWidget *screen)
{
    return screen->findChild<ScannerOverlayFailure *>(QStringLiteral("ScannerOverlayFailure"));
}

// The idle panel's "Letzte Scans" and camera buttons, the green panel's
// "Rückgängig".
inline QToolButton *historyButton(const QWidget *screen)
{
    return defaultOverlay(screen)->findChild<QToolButton *>(QStringLiteral("historyButton"));
}

inline QToolButton *cameraButton(const QWidget *screen)
{
    return defaultOverlay(screen)->findChild<QToolButton *>(QStringLiteral("cameraButton"));
}

inline QToolButton *undoButton(const QWidget *screen)
{
    return successOverlay(screen)->findChild<QToolButton *>(QStringLiteral("undoButton"));
}

// Which panel is up (or coming up): the idle one, green, or red and grey.
inline bool showsDefaultOverlay(const QWidget *screen)
{
    return defaultOverlay(screen)->isShown();
}

inline bool showsSuccessOverlay(const QWidget *screen)
{
    return successOverlay(screen)->isShown();
}

inline bool showsFailureOverlay(const QWidget *screen)
{
    return failureOverlay(screen)->isShown();
}

} // namespace DoorScreen
