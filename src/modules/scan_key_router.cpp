#include "modules/scan_key_router.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

ScanKeyRouter::ScanKeyRouter(QWidget *screen, QLineEdit *field)
    : QObject(screen)
    , m_screen(screen)
    , m_field(field)
{
    qApp->installEventFilter(this);
}

ScanKeyRouter::~ScanKeyRouter()
{
    qApp->removeEventFilter(this);
}

void ScanKeyRouter::setHeld(bool held)
{
    m_held = held;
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

bool ScanKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (!isOnScreen(receiver))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    if (m_held) {
        // The field itself counts here: it takes nothing while held.
        if (receiver != m_field && isTextInput(receiver))
            return false;
        return handleHeld(key);
    }

    if (receiver == m_field || isTextInput(receiver))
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

bool ScanKeyRouter::handleHeld(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!m_heldText.isEmpty()) {
            m_heldText.clear();
            emit heldScanDropped();
        }
        return true;
    }
    if (m_heldText.isEmpty() && (key == Qt::Key_Escape || key == Qt::Key_Space)) {
        emit acknowledgePressed();
        return true;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        m_heldText += text;
    // Modifiers and the like pass; nothing typed reaches the field.
    return !text.isEmpty();
}
