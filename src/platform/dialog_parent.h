#pragma once

class QWidget;

// The window every dialog of the app belongs to: the main window. A dialog
// that has no parent widget (the print dialog, which only its own operation
// deletes) is made the main window's transient child before it is shown, so
// that a window manager opens it over the main window and keeps it above it,
// also while the main window has the keyboard (a dialog beside the door).
class DialogParent
{
public:
    // The application root registers itself; it stays the main window
    // until it is gone.
    static void setMainWindow(QWidget *window);
    // The main window; without one, the window that is active now.
    static QWidget *mainWindow();

    // Makes `dialog`, a window, the main window's transient child. Call it
    // before the dialog is shown.
    static void adopt(QWidget &dialog);
};
