#include "modules/accessibility.h"

#include "modules/custom_button.h"
#include "modules/custom_select.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace {

// A CustomButton as a push button whose state also says whether a press
// does anything now: a greyed button is heard as unavailable.
class CustomButtonAccessible : public QAccessibleWidget
{
public:
    explicit CustomButtonAccessible(CustomButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (!button()->isAvailable())
            state.disabled = true;
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    CustomButton *button() const { return static_cast<CustomButton *>(widget()); }
};

// The box of a CustomSelect: named by its question (Qt names a box by the
// entry shown on Linux); the entry shown is its value. Its one child is the
// list it opens.
class SelectBoxAccessible : public QAccessibleWidget
{
public:
    explicit SelectBoxAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value || (kind == QAccessible::Name && widget()->accessibleName().isEmpty()))
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return box()->view() ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view() && box()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (box()->view() && box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

// An outcome panel: its name is the outcome, announced when it comes up.
class OutcomePanelAccessible : public QAccessibleWidget
{
public:
    explicit OutcomePanelAccessible(QWidget *panel)
        : QAccessibleWidget(panel, QAccessible::AlertMessage)
    {
    }
};

QAccessibleInterface *ownInterfaces(const QString &className, QObject *object)
{
    if (className == QLatin1String("CustomButton")) {
        if (auto *button = qobject_cast<CustomButton *>(object))
            return new CustomButtonAccessible(button);
    }
    if (className == QLatin1String("QComboBox") && object->parent() && qobject_cast<CustomSelect *>(object->parent()))
        return new SelectBoxAccessible(static_cast<QComboBox *>(object));
    if (className == QLatin1String("ScannerOverlaySuccess") || className == QLatin1String("ScannerOverlayFailure"))
        return new OutcomePanelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

namespace Accessibility {

void describe(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void announce(QWidget *widget, const QString &text)
{
    if (text.isEmpty())
        return;
    // setAccessibleName tells of a change itself, and of none when the
    // name stays: a second guest of the same name is still a new outcome.
    if (widget->accessibleName() == text) {
        QAccessibleEvent nameChanged(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
    } else {
        widget->setAccessibleName(text);
    }
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void installInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(ownInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibility
