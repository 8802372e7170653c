#include "modules/animations/fade_route.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

FadeRoute::FadeRoute(QWidget *page)
    : Route(Kind::Page, page)
{
}

QGraphicsOpacityEffect *FadeRoute::effect()
{
    return qobject_cast<QGraphicsOpacityEffect *>(view()->graphicsEffect());
}

void FadeRoute::applyProgress(qreal progress)
{
    Route::applyProgress(progress);
    QWidget *page = view();
    if (!page)
        return;
    if (progress >= 1.0) {
        // Fully shown: no effect left behind, so that effects inside the
        // page draw as they should and painting stays cheap.
        if (page->graphicsEffect())
            page->setGraphicsEffect(nullptr);
        return;
    }
    QGraphicsOpacityEffect *opacity = effect();
    if (!opacity) {
        opacity = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(opacity);
    }
    opacity->setOpacity(progress);
}
