#include "pages/menu_page.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/title_bar.h"
#include "services/auth_service.h"

#include <QVBoxLayout>

MenuPage::MenuPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MenuPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(QStringLiteral("Mehr"), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->addStretch(1);
    auto *logout = new CustomButton(QStringLiteral("Logout"), [] { locate<AuthService>().logOut(); },
                                    AppTheme::color(AppTheme::kRed), Qt::white, true, this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    body->addWidget(logout);
    layout->addLayout(body, 1);
}
