#pragma once

#include "entities/guest_list_element.h"

#include <QWidget>

class NavigationService;
class PrintIconButton;
class QCheckBox;
class QLabel;
class WrappingLabel;

// One guest of a registration: check box, name, state word with detail text,
// print button. A click anywhere on the row but the print button toggles the
// check box.
class GuestListRow : public QWidget
{
    Q_OBJECT
public:
    GuestListRow(const GuestListElement &element, NavigationService &navigationService, QWidget *parent = nullptr);

    void setElement(const GuestListElement &element);

    // "Angemeldet", "Ausgecheckt" or "Eingecheckt".
    static QString stateWord(const GuestListElement &element);
    // " // Checkin: <count> // Hauptgast|Begleitung".
    static QString detailText(const GuestListElement &element);
    static QString displayName(const GuestListElement &element);

    QCheckBox *checkBox() const { return m_checkBox; }
    WrappingLabel *nameLabel() const { return m_name; }
    QLabel *stateLabel() const { return m_state; }
    QLabel *detailLabel() const { return m_detail; }
    PrintIconButton *printButton() const { return m_printButton; }

Q_SIGNALS:
    void selectChanged(bool selected);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyNameColour(bool selected);

    QCheckBox *m_checkBox;
    WrappingLabel *m_name;
    QLabel *m_state;
    QLabel *m_detail;
    PrintIconButton *m_printButton;
};
