#pragma once

#include <functional>

class QLabel;
class QString;
class QWidget;
class SexyTextField;

// The check-in screen's "QR-Code Input" field and the hint above the panels
// that says how to take the field back after a failure.
namespace DoorScanField {

// The field; Enter hands its text to `submitted`, and the field keeps the
// focus for the next ticket.
SexyTextField *make(QWidget *parent, std::function<void(QString)> submitted);
QLabel *makeHint(QWidget *parent);
// Whether `widget` is the text input of a scan field.
bool isScanField(const QWidget *widget);

} // namespace DoorScanField
