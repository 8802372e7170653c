#pragma once

#include "modules/route.h"

class QWidget;
class SwipeDismissFilter;

// A modal bottom sheet: a white panel with rounded top corners at the bottom
// of the window, over a dimmed page. A tap beside the panel or a swipe down
// on it dismisses the sheet; navigateBack closes it too. The panel is lifted
// above an on-screen keyboard. The sheet never takes the keyboard focus.
class BottomSheetRoute : public Route
{
    Q_OBJECT
public:
    explicit BottomSheetRoute(QWidget *content);

    // Shows `content` as a bottom sheet on the live navigation stack and
    // returns the route (valid until its removed() signal); nullptr, and
    // `content` deleted, when no stack exists.
    static Route *show(QWidget *content);
    // Closes the sheet that holds `content`, even when a notice lies above
    // it; false when no sheet on the live stack holds it.
    static bool closeHolding(const QWidget *content);

    QWidget *panel() const;

protected:
    int enterDurationMs() const override { return 250; }
    QEasingCurve enterCurve() const override { return QEasingCurve::OutCubic; }
    QEasingCurve leaveCurve() const override { return QEasingCurve::InCubic; }
    void applyProgress(qreal progress) override;

private:
    class Host;
    Host *host() const;
    SwipeDismissFilter *m_swipe = nullptr;
};
