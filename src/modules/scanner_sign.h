#pragma once

class QPainter;
class QRect;

// The quiet scanner sign that the check-in screen shows in its free space.
namespace ScannerSign {

// Paints the sign in the middle of `free`, as large as fits (up to a limit);
// nothing where it would be too small to read.
void paint(QPainter &painter, const QRect &free);

} // namespace ScannerSign
