#include "modules/scan_key_router.h"

#include "platform/pdf_printer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

ScanKeyRouter::ScanKeyRouter(QWidget *screen, QLineEdit *field)
    : QObject(screen)
    , m_screen(screen)
    , m_field(field)
    , m_fieldObject(field)
{
    // The application's filter sees every event, the field's own included.
    qApp->installEventFilter(this);
}

ScanKeyRouter::~ScanKeyRouter()
{
    qApp->removeEventFilter(this);
}

void ScanKeyRouter::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    // Tab walks past a held field to the panel's buttons; a click still
    // takes it back.
    if (m_field)
        m_field->setFocusPolicy(held ? Qt::ClickFocus : Qt::StrongFocus);
    // Released inside a ticket whose keys the hold took: the ticket is
    // dropped whole, and the keys still coming for it with it.
    if (!held && !m_heldText.isEmpty()) {
        dropHeldTicket();
        m_droppingRest = true;
    }
    m_heldText.clear();
}

bool ScanKeyRouter::isTextInput(const QWidget *receiver)
{
    if (!receiver)
        return false;
    if (qobject_cast<const QLineEdit *>(receiver) || qobject_cast<const QTextEdit *>(receiver)
        || qobject_cast<const QPlainTextEdit *>(receiver) || qobject_cast<const QAbstractSpinBox *>(receiver))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(receiver);
    return combo && combo->isEditable();
}

bool ScanKeyRouter::isOnScreen(const QWidget *receiver) const
{
    // Another window (a dialog beside, a popup) keeps its keys.
    return m_screen && m_field && m_screen->isVisible() && receiver->window() == m_screen->window()
        && !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
}

bool ScanKeyRouter::filterField(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_held) {
            setHeld(false);
            emit fieldClicked();
        }
        return false;
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return m_held;
    case QEvent::FocusIn:
        // Focus handed back by the window (a closed notice, a page taken off
        // the stack) does not reopen a held field.
        if (m_held && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
            QTimer::singleShot(0, m_field, [this] {
                if (m_held && m_field)
                    m_field->clearFocus();
            });
        }
        return false;
    default:
        return false;
    }
}

bool ScanKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (isField(watched) && event->type() != QEvent::KeyPress)
        return filterField(event);
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool printWindow =
        m_screen && m_field && m_screen->isVisible() && PdfPrinter::isPrintWindow(receiver->window());
    if (m_droppingRest && (printWindow || isOnScreen(receiver)) && swallowDroppedRest(key))
        return true;
    if (printWindow)
        return divertFromPrintWindow(receiver, key);
    if (!isOnScreen(receiver))
        return false;

    if (m_held) {
        // The field itself counts here: it takes nothing while held.
        if (!isField(receiver) && isTextInput(receiver))
            return false;
        return handleHeld(key);
    }

    if (m_dismissable && (isField(receiver) || (key->key() == Qt::Key_Escape && !isTextInput(receiver)))) {
        // Escape puts the panel away wherever the keys are on the screen;
        // Space only in the field (on a button it presses the button).
        const bool dismissKey =
            key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Space && m_field->text().isEmpty());
        if (dismissKey) {
            emit dismissPressed();
            return true;
        }
    }
    if (isField(receiver) || isTextInput(receiver))
        return false;
    // Enter, Space, Escape and the arrows keep operating the focused control;
    // the first printable character of a scan moves it to the field.
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text == QStringLiteral(" "))
        return false;
    m_field->setFocus(Qt::OtherFocusReason);
    QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(m_field, &forwarded);
    return true;
}

void ScanKeyRouter::forwardToField(const QKeyEvent &event)
{
    QKeyEvent forwarded(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                        event.count());
    QCoreApplication::sendEvent(m_field, &forwarded);
}

bool ScanKeyRouter::divertFromPrintWindow(QWidget *receiver, QKeyEvent *event)
{
    if (m_sinceDivertedKey.isValid() && m_sinceDivertedKey.elapsed() > kScanKeyGapMs)
        m_divertingScan = false;
    // Staff typing a file name or a number of copies keep their keys.
    if (!m_divertingScan && isTextInput(receiver))
        return false;
    if (m_held)
        return handleHeld(event);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter on its own operates the dialog; after a scan's text it ends
        // the scan.
        if (!m_divertingScan)
            return false;
        m_divertingScan = false;
        forwardToField(*event);
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (text == QStringLiteral(" ") && !m_divertingScan))
        return false;
    if (!m_divertingScan)
        m_field->setFocus(Qt::OtherFocusReason);
    m_divertingScan = true;
    m_sinceDivertedKey.start();
    forwardToField(*event);
    return true;
}

bool ScanKeyRouter::handleHeld(QKeyEvent *event)
{
    const int key = event->key();
    if (m_heldText.isEmpty() && m_field->text().isEmpty()) {
        // Staff's keys between scans: Tab walks to the panel's buttons, and
        // Enter or Space press the one that has the focus.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        const bool pressKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        if (pressKey && qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A ticket typed into the field before the hold ends here too.
        if (!m_heldText.isEmpty() || !m_field->text().isEmpty())
            dropHeldTicket();
        return true;
    }
    if (m_heldText.isEmpty() && (key == Qt::Key_Escape || key == Qt::Key_Space)) {
        emit acknowledgePressed();
        return true;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        m_heldText += text;
        m_sinceHeldKey.start();
    }
    // Modifiers and the like pass; nothing typed reaches the field.
    return !text.isEmpty();
}

void ScanKeyRouter::dropHeldTicket()
{
    m_heldText.clear();
    // What was typed before the hold is the start of the dropped ticket:
    // left in the field, the next scan would be glued to it. setText also
    // drops the field's undo history.
    if (m_field && !m_field->text().isEmpty())
        m_field->setText(QString());
    emit heldScanDropped();
}

bool ScanKeyRouter::swallowDroppedRest(const QKeyEvent *event)
{
    // A key further apart is a person's, or the next scan's.
    if (m_sinceHeldKey.elapsed() > kScanKeyGapMs) {
        m_droppingRest = false;
        return false;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_droppingRest = false;
        return true;
    }
    if (event->text().isEmpty())
        return false;
    m_sinceHeldKey.start();
    return true;
}
