#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

// One entry of a CustomSelect: the stored value and the shown label.
struct SelectItem
{
    QString value;
    QString label;
};

// A titled dropdown with a help text. It keeps the chosen value itself
// (`selectedValue`): `initialValue` counts only when the control is built.
class CustomSelect : public QWidget
{
    Q_OBJECT
public:
    CustomSelect(const QString &initialValue, const QList<SelectItem> &items,
                 std::function<void(QString)> onChanged, std::optional<QString> title = std::nullopt,
                 std::optional<QString> description = std::nullopt, QWidget *parent = nullptr);

    QString selectedValue() const { return m_selectedValue; }
    // The label of the entry shown right now.
    QString selectedLabel() const;
    // That label as the closed box shows it now: broken onto a second line
    // where one is too short, elided only where two are.
    QString shownText() const;
    QList<SelectItem> items() const { return m_items; }

    // An owner passing a new initial value later: it is kept, but the entry
    // the user chose stays shown.
    void setInitialValue(const QString &value) { m_initialValue = value; }
    QString initialValue() const { return m_initialValue; }

    QComboBox *comboBox() const { return m_combo; }

private:
    void onActivated(int index);

    QString m_initialValue;
    QString m_selectedValue;
    QList<SelectItem> m_items;
    std::function<void(QString)> m_onChanged;
    QComboBox *m_combo = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};
