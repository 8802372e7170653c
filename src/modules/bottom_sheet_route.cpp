/*
 * Shows a widget as a sheet at the bottom of the screen, above a dimmed layer. show() wraps the
 * content in a panel inside a Host and pushes the route onto the current navigation stack.
 * applyProgress() then works out the whole geometry from the transition, the on-screen keyboard
 * and the swipe, and it runs again whenever one of the latter two changes. Taps beside the panel
 * and swipes only emit dismissRequested(), while closeHolding() takes a sheet off the stack by its
 * content.
 */
#include "modules/bottom_sheet_route.h"

#include "modules/app_theme.h"
#include "modules/navigation_stack.h"
#include "modules/swipe_dismiss_filter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 22;
// Kept free above the content for the drag handle, which is painted from 11 to 16 pixels below the
// panel's top.
constexpr int kHandleArea = 28;
constexpr int kDismissDistance = 60;

// The white panel with rounded top corners and a drag handle.
class SheetPanel : public QWidget
{
public:
    explicit SheetPanel(QWidget *content)
    {
        setObjectName(QStringLiteral("BottomSheetPanel"));
        setFocusPolicy(Qt::NoFocus);
        // The panel paints only its rounded shape, so the scrim shows through at the corners.
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, kHandleArea, 0, 12);
        layout->setSpacing(0);
        // From here the content belongs to the panel and is deleted with it.
        content->setParent(this);
        layout->addWidget(content);
        m_content = content;
    }

    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        // Starts one pixel below the panel, so that antialiasing leaves no soft line along the
        // lower edge.
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + kRadius);
        path.quadTo(r.left(), r.top(), r.left() + kRadius, r.top());
        path.lineTo(r.right() - kRadius, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + kRadius);
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, Qt::white);
        // The drag handle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppTheme::kDivider));
        // Centred, 40 wide: on a panel of 400 pixels it reaches from 180 to 220.
        painter.drawRoundedRect(QRectF(r.center().x() - 20, 11, 40, 5), 2.5, 2.5);
    }

private:
    QWidget *m_content;
};

} // namespace

// The full-size layer of the sheet: the dimmed scrim that catches taps
// beside the panel, and the panel.
class BottomSheetRoute::Host : public QWidget
{
public:
    explicit Host(QWidget *content)
        : panel(new SheetPanel(content))
    {
        setObjectName(QStringLiteral("BottomSheet"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setParent(this);
    }

    SheetPanel *panel;
    qreal scrimOpacity = 0.0;
    std::function<void()> onTapBeside;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor scrim = QColor::fromRgba(AppTheme::kScrim);
        // kScrim has an alpha of 0.4, so halfway through the transition the layer is drawn at 0.2.
        scrim.setAlphaF(scrim.alphaF() * scrimOpacity);
        painter.fillRect(rect(), scrim);
    }
    // Accepting the press keeps it from travelling on to the widgets behind the sheet.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // Presses and releases that nothing in the panel accepts arrive here as well, so the
        // position has to be checked.
        if (!panel->geometry().contains(event->position().toPoint()) && onTapBeside)
            onTapBeside();
    }
};

BottomSheetRoute::BottomSheetRoute(QWidget *content)
    : Route(Kind::Overlay, new Host(content))
{
    // Once the route has left, further taps ask for nothing, so one sheet is not dismissed twice.
    host()->onTapBeside = [this] {
        if (!hasLeft())
            Q_EMIT dismissRequested();
    };
    // Dismissed by a swipe down only; the panel does not follow a drag upwards.
    m_swipe = new SwipeDismissFilter(host()->panel, SwipeDismissFilter::Directions::Down, kDismissDistance,
                                     {.active = [this] { return !hasLeft(); },
                                      .moved = [this] { applyProgress(progress()); },
                                      .swiped = [this] { Q_EMIT dismissRequested(); }},
                                     this);
    // A keyboard that appears or goes moves the sheet at the current progress, without a new
    // transition.
    if (auto *inputMethod = QGuiApplication::inputMethod()) {
        connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this,
                [this] { applyProgress(progress()); });
    }
}

// Returns false and leaves the stack as it is when there is no stack or no route holds the
// content, so callers can fall back to something else.
bool BottomSheetRoute::closeHolding(const QWidget *content)
{
    NavigationStack *stack = NavigationStack::current();
    Route *route = stack ? stack->routeHolding(content) : nullptr;
    if (!route)
        return false;
    stack->removeRoute(route);
    return true;
}

// Takes over the content in either case: the route owns it after a push, and without a stack it is
// deleted here. After nullptr the caller must not use the pointer again.
Route *BottomSheetRoute::show(QWidget *content)
{
    NavigationStack *stack = NavigationStack::current();
    if (!stack) {
        delete content;
        return nullptr;
    }
    return stack->push(std::make_unique<BottomSheetRoute>(content));
}

BottomSheetRoute::Host *BottomSheetRoute::host() const
{
    // The cast holds because the constructor gives the route a Host as its view; a null view stays
    // null, which applyProgress() and panel() check.
    return static_cast<Host *>(view());
}

QWidget *BottomSheetRoute::panel() const
{
    return host() ? host()->panel : nullptr;
}

void BottomSheetRoute::applyProgress(qreal progress)
{
    Host *layer = host();
    if (!layer)
        return;
    const QRect place = area();
    layer->setGeometry(place);
    layer->scrimOpacity = progress;

    const int keyboard = QGuiApplication::inputMethod()
        ? qRound(QGuiApplication::inputMethod()->keyboardRectangle().height())
        : 0;
    // The sheet takes at most 90% of the height, less the keyboard. With 800 pixels and a keyboard
    // of 300 that is 720 - 300 = 420, and a sheet wanting 500 is cut to 420. The lower bound of 0
    // covers a keyboard taller than that share.
    const int maxHeight = qMax(0, int(place.height() * 0.9) - keyboard);
    const int width = place.width();
    SheetPanel *sheet = layer->panel;
    // Content with wrapped text needs more height on a narrow screen, so its height is asked for
    // at the real width.
    const int wanted = sheet->hasHeightForWidth() ? sheet->heightForWidth(width) : sheet->sizeHint().height();
    const int height = qMin(wanted, maxHeight);
    const int restingY = place.height() - height - keyboard;
    // In the same example the sheet rests at 800 - 420 - 300 = 80. At progress 0 it starts at 80 +
    // 720 = 800, just out of view, and at 0.5 it stands at 440. Only a downward swipe adds to
    // this.
    const int y = qRound(restingY + (1.0 - progress) * (height + keyboard) + qMax(0.0, m_swipe->offset()));
    sheet->setGeometry(0, y, width, height);
    // The scrim's opacity may have changed while the geometry stayed the same, so a repaint has to
    // be requested.
    layer->update();
}
