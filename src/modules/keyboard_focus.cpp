/*
 * Makes controls usable from the keyboard through two event filters and a drawn focus ring.
 * makeReachable() sets the focus policy and, for the first button, puts one filter on the whole
 * application; onEnter() puts a filter on a single view and hands its current row to a callback.
 * Both filters return true when they have acted, which ends the event there, and false to let it
 * go on.
 */
#include "modules/keyboard_focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Enter on a focused button presses it, as Space does; Qt's buttons leave
// Enter to dialogs' default buttons, which this application has none of.
class EnterPressesButtons : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; Ctrl,
        // Shift or Alt still rule the press out.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Leaving out auto-repeat makes a held key click once instead of in a stream.
        if (!button || !button->hasFocus() || !button->isEnabled() || !plain
            || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat())
            return false;
        button->click();
        return true;
    }
};

class EnterActivatesRow : public QObject
{
public:
    EnterActivatesRow(QAbstractItemView *view, std::function<void(const QModelIndex &)> activated)
        : QObject(view)
        , m_view(view)
        , m_activated(std::move(activated))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return false;
        m_activated(current);
        return true;
    }

private:
    QAbstractItemView *m_view;
    std::function<void(const QModelIndex &)> m_activated;
};

void installEnterPressesButtons()
{
    // The application owns the filter, and the QPointer turns null when it is destroyed. A call
    // before the application exists installs nothing, and a later one tries again.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new EnterPressesButtons(qApp);
    qApp->installEventFilter(installed);
}

} // namespace

void KeyboardFocus::makeReachable(QWidget *control)
{
    control->setFocusPolicy(Qt::TabFocus);
    if (qobject_cast<QAbstractButton *>(control))
        installEnterPressesButtons();
}

void KeyboardFocus::onEnter(QAbstractItemView *view, std::function<void(const QModelIndex &)> activated)
{
    // The view is the filter's parent and deletes it, so no pointer is kept here.
    new EnterActivatesRow(view, std::move(activated));
}

void KeyboardFocus::paintRing(QPainter &painter, const QRectF &shape, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path. Inset by 1.5, the 3 wide stroke covers 0 to 3 from the edge;
    // the white one at 3.75 covers 3 to 4.5, so the two touch without overlapping. Radii shrink by
    // the same insets, 6 becoming 4.5 and 2.25, and stop at 0.
    const QRectF outer = shape.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(QColor::fromRgba(kRingColour), 3));
    painter.drawRoundedRect(outer, std::max(0.0, radius - 1.5), std::max(0.0, radius - 1.5));
    painter.setPen(QPen(Qt::white, 1.5));
    const QRectF inner = shape.adjusted(3.75, 3.75, -3.75, -3.75);
    painter.drawRoundedRect(inner, std::max(0.0, radius - 3.75), std::max(0.0, radius - 3.75));
    painter.restore();
}

QString KeyboardFocus::toolButtonRule(int radius, const QColor &colour)
{
    return QStringLiteral("QToolButton:focus { border: 3px solid %1; border-radius: %2px; }")
        .arg(colour.name())
        .arg(radius);
}
