#pragma once

#include "modules/route.h"

class QGraphicsOpacityEffect;

// A page that fades in: its opacity follows the transition from 0 to 1, and
// back when it leaves.
class FadeRoute : public Route
{
    Q_OBJECT
public:
    explicit FadeRoute(QWidget *page);

protected:
    void applyProgress(qreal progress) override;

private:
    QGraphicsOpacityEffect *effect();
};
