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

private:
    CustomAuthRouter *m_router;
    ClassLog log;
};
