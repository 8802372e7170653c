#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QVariantAnimation;
class QWidget;

// One entry of the navigation stack: a full-screen page or an overlay (a
// bottom sheet, a notice) drawn above the route below it. The route owns its
// view until it is pushed; from then on the stack hosts the view and deletes
// the route (with its view) once the route has left the stack.
//
// The transition is one value, `progress`, running from 0 (off screen) to 1
// (in place) when the route enters and back to 0 when it leaves; subclasses
// turn it into opacity or position in applyProgress().
class Route : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Page, Overlay };

    // Page transitions take this long (the usual page-transition duration).
    static constexpr int kPageTransitionMs = 300;

    Route(Kind kind, QWidget *view);
    ~Route() override;

    Kind kind() const { return m_kind; }
    bool isPage() const { return m_kind == Kind::Page; }
    QWidget *view() const { return m_view; }

    // The name the route was pushed under; none for notices and sheets.
    const std::optional<QString> &name() const { return m_name; }
    void setName(std::optional<QString> name) { m_name = std::move(name); }
    QVariant argument() const { return m_argument; }
    void setArgument(QVariant argument) { m_argument = std::move(argument); }

    qreal progress() const { return m_progress; }
    bool isAnimating() const;
    bool hasLeft() const { return m_left; }
    // True once removed() has been emitted.
    bool isRemoved() const { return m_removedSignalled; }

    // --- used by the stack ---
    // Places the view in the stack's area (and again whenever it resizes).
    void setArea(const QRect &area);
    QRect area() const { return m_area; }
    // Runs the entering transition; `animated` false puts it in place at once.
    void enter(bool animated, std::function<void()> entered = {});
    // Runs the leaving transition, then calls `left`.
    void leave(std::function<void()> left);
    // From here on the route and everything in it ignore mouse and keys: a
    // second click inside the exit transition must not act (and pop the
    // route below). Called the moment the route leaves the stack's list.
    void stopTakingInput();
    // Marks the route as gone and tells whoever waits for it.
    void markRemoved();
    // The widget that had the keyboard focus when this route was covered or
    // was pushed above it, given back when the route is on top again.
    QPointer<QWidget> savedFocus;

Q_SIGNALS:
    // The route asks its stack to remove it (its timer ran out, a swipe, a
    // tap beside a sheet).
    void dismissRequested();
    // The route has left the stack's list and takes no more input; its
    // leaving transition may still be running. Emitted once.
    void leaving();
    // The route has left the stack; it is deleted right after.
    void removed();

protected:
    virtual int enterDurationMs() const { return kPageTransitionMs; }
    virtual int leaveDurationMs() const { return enterDurationMs(); }
    virtual QEasingCurve enterCurve() const { return QEasingCurve::Linear; }
    virtual QEasingCurve leaveCurve() const { return enterCurve(); }
    // Shows the view at `progress` inside area(). The default fills the area.
    virtual void applyProgress(qreal progress);
    virtual void didEnter() {}

private:
    void animateTo(qreal target, int durationMs, const QEasingCurve &curve, std::function<void()> done);
    void setProgress(qreal progress);

    Kind m_kind;
    QPointer<QWidget> m_view;
    std::optional<QString> m_name;
    QVariant m_argument;
    QRect m_area;
    qreal m_progress = 0.0;
    QVariantAnimation *m_animation = nullptr;
    std::function<void()> m_animationDone;
    bool m_left = false;
    bool m_leavingSignalled = false;
    bool m_removedSignalled = false;
};
