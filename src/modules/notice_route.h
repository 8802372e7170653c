#pragma once

#include "modules/route.h"

#include <QColor>
#include <QString>

class QTimer;
class SwipeDismissFilter;

// A notice: a rounded bar with a short message at the top of the window, red
// for errors and light grey otherwise. It slides in from the top in 1 s
// (easing out), stays 3 s and slides out the same way; a swipe up or down
// dismisses it at once. It never takes the keyboard focus, and the page
// below stays usable while it is shown.
class NoticeRoute : public Route
{
    Q_OBJECT
public:
    static constexpr int kSlideMs = 1000;
    static constexpr int kShowMs = 3000;

    NoticeRoute(const QString &message, bool isError);

    QString message() const { return m_message; }
    bool isError() const { return m_isError; }
    QColor backgroundColor() const;

protected:
    int enterDurationMs() const override { return kSlideMs; }
    QEasingCurve enterCurve() const override { return QEasingCurve::OutCubic; }
    QEasingCurve leaveCurve() const override { return QEasingCurve::InCubic; }
    void applyProgress(qreal progress) override;
    void didEnter() override;

private:
    QString m_message;
    bool m_isError;
    QTimer *m_stayTimer;
    SwipeDismissFilter *m_swipe = nullptr;
};
