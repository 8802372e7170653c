/*
 * Shifts the page down by the untravelled share of the area's height: at progress 0.25 and height
 * 800, by 600 px.
 */
#include "modules/animations/slide_up_route.h"

#include <QWidget>

SlideUpRoute::SlideUpRoute(QWidget *page)
    : Route(Kind::Page, page)
{
}

void SlideUpRoute::applyProgress(qreal progress)
{
    QWidget *page = view();
    if (!page)
        return;
    const QRect place = area();
    const int offset = qRound((1.0 - progress) * place.height());
    page->setGeometry(place.translated(0, offset));
}
