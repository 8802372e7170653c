#pragma once

#include <QString>

class QWidget;

// What assistive technology (a screen reader, through AT-SPI) learns about
// our controls beyond what Qt tells by itself.
namespace Accessibility {

// Gives `widget` the name a screen reader says for it and, when not empty,
// what it does or holds.
void describe(QWidget *widget, const QString &name, const QString &description = {});

// Says `text` now: it becomes `widget`'s accessible name, and a name change
// and an alert of `widget` are sent, so that a screen reader speaks it
// although the focus stays where it is (in the scan field).
void announce(QWidget *widget, const QString &text);

// Registers the accessible interfaces of our own controls: a greyed
// CustomButton reports itself unavailable, and the check-in screen's
// outcome panels are alerts. Safe to call more than once.
void installInterfaces();

} // namespace Accessibility
