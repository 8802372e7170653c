#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QPainter;
class QAbstractItemView;
class QModelIndex;
class QRectF;
class QWidget;

// The keyboard's way through the screens: controls that Tab and Shift+Tab
// reach, a ring that shows which one has the keys, and Enter pressing a
// focused button as Space does.
namespace KeyboardFocus {

// The ring's colour: dark enough on white, with a white inner line that
// carries it on the coloured panels.
inline constexpr QRgb kRingColour = 0xFF1A56DB;

// Tab reaches `control`; a click does not give it the keys, so the field
// that has them (the scan field) keeps them. Buttons also answer Enter.
void makeReachable(QWidget *control);

// The ring round `shape` of a control that has the focus.
void paintRing(QPainter &painter, const QRectF &shape, qreal radius);

// Enter on the current row of `view` runs `activated` with it (a click is
// the view's own signal; a style that activates on one click would send
// both).
void onEnter(QAbstractItemView *view, std::function<void(const QModelIndex &)> activated);

// A style-sheet rule that rings a focused QToolButton.
QString toolButtonRule(int radius, const QColor &colour = QColor::fromRgba(kRingColour));

} // namespace KeyboardFocus
