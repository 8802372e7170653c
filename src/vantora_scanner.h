#pragma once

#include "logging.h"

#include <QWidget>

class CustomAuthRouter;

// The application root: an upright, phone-sized window whose only content
// is the root router.
class VantoraScanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 820;

    explicit VantoraScanner(QWidget *parent = nullptr);

    CustomAuthRouter *router() const { return m_router; }

    // Another start of the app asked for this window: it leaves the task
    // bar and comes to the front, as far as the window manager lets it.
    void bringToFront();

private:
    CustomAuthRouter *m_router;
    ClassLog log;
};
