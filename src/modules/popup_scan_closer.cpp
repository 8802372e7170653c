#include "modules/popup_scan_closer.h"

#include "modules/scan_key_router.h"
#include "platform/pdf_printer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

PopupScanCloser::PopupScanCloser(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    qApp->installEventFilter(this);
}

PopupScanCloser::~PopupScanCloser()
{
    qApp->removeEventFilter(this);
}

QWidget *PopupScanCloser::openerWindow(const QWidget *popup)
{
    // A popup's parent is the control that opened it (a combo box's list
    // hangs below the box); a popup opened from a popup leads further down.
    QWidget *window = nullptr;
    for (const QWidget *opener = popup->parentWidget(); opener; opener = window->parentWidget()) {
        window = opener->window();
        if (window->windowType() != Qt::Popup)
            return window;
    }
    return nullptr;
}

void PopupScanCloser::closeAllPopups()
{
    // Popups open from popups; each close hands the keys to the one below.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // A combo box's list closes through its box, which then shows the
        // choice it had: the scan chose nothing.
        if (auto *combo = qobject_cast<QComboBox *>(popup->parentWidget()))
            combo->hidePopup();
        else
            popup->close();
        if (QApplication::activePopupWidget() == popup)
            popup->hide();
    }
}

bool PopupScanCloser::eventFilter(QObject *watched, QEvent *event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((event->type() != QEvent::KeyPress && !override) || !watched->isWidgetType() || !m_owner
        || !m_owner->isVisible())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    QWidget *popup = receiver->window();
    // Text typed into a popup's own input (a completer's list, an editable
    // box) is the typist's.
    if (popup->windowType() != Qt::Popup || ScanKeyRouter::isTextInput(receiver)
        || ScanKeyRouter::isTextInput(popup->parentWidget()))
        return false;
    QWidget *window = openerWindow(popup);
    if (!window || (window != m_owner->window() && !PdfPrinter::isPrintWindow(window)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool takingScan =
        !popup->isVisible() && popup == m_closedForScan && m_sinceForwarded.elapsed() <= ScanKeyRouter::kScanKeyGapMs;
    // A closed list still answers the scan's Enter, as the shortcut it takes
    // first, by choosing its entry again: it gets no such chance.
    if (override)
        return takingScan;
    if (popup->isVisible()) {
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || text == QStringLiteral(" "))
            return false;
        closeAllPopups();
        m_closedForScan = popup;
    } else if (!takingScan) {
        // A key the closed popup had for itself (its list takes Enter
        // before the key arrives).
        return false;
    }
    // The key goes where the window would have sent it without the popup.
    // So do the rest of the scan's keys that still reach the closed popup:
    // the window system hands the keyboard back to the window a moment
    // later, while the scanner goes on typing.
    m_sinceForwarded.start();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        m_closedForScan = nullptr;
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(target, &forwarded);
    return true;
}
