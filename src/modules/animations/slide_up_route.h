#pragma once

#include "modules/route.h"

// A page that slides in from below: from one full height down to its place,
// linearly with the transition, and back down when it leaves.
class SlideUpRoute : public Route
{
    Q_OBJECT
public:
    explicit SlideUpRoute(QWidget *page);

protected:
    void applyProgress(qreal progress) override;
};
