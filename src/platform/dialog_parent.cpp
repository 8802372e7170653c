#include "platform/dialog_parent.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

QPointer<QWidget> &registeredMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void DialogParent::setMainWindow(QWidget *window)
{
    registeredMainWindow() = window;
}

QWidget *DialogParent::mainWindow()
{
    if (QWidget *window = registeredMainWindow())
        return window;
    return QApplication::activeWindow();
}

void DialogParent::adopt(QWidget &dialog)
{
    QWidget *main = mainWindow();
    // A main window never shown has no native window to belong to.
    QWindow *parentWindow = main && main != &dialog ? main->windowHandle() : nullptr;
    if (!parentWindow || !dialog.isWindow())
        return;
    // The dialog's native window is made now, so that it names its parent
    // before it is mapped: the window manager reads WM_TRANSIENT_FOR then.
    (void)dialog.winId();
    if (QWindow *dialogWindow = dialog.windowHandle())
        dialogWindow->setTransientParent(parentWindow);
}
