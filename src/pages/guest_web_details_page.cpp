/*
 * Looks up the server's base URL asynchronously, builds the address of one visitor's page from it
 * and replaces a loading label with a web view on that address. The constructor starts the lookup
 * with only the label in the layout; webView() stays null and pageUrl() empty until showWebView()
 * has run, and webViewShown is emitted once both are set.
 */
#include "pages/guest_web_details_page.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_web_view.h"
#include "platform/async.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/navigation_service.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

GuestWebDetailsPage::GuestWebDetailsPage(QString visitorId, QWidget *parent)
    : QWidget(parent)
    , m_domainService(locate<DomainService>())
    , m_visitorId(std::move(visitorId))
    , m_layout(new QVBoxLayout(this))
    , m_loadingText(new QLabel(QStringLiteral("Lade Seite..."), this))
{
    setObjectName(QStringLiteral("GuestWebDetailsPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_loadingText->setObjectName(QStringLiteral("guestWebLoadingText"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setFont(AppTheme::baseFont(20));
    m_layout->addWidget(m_loadingText);

    Async::startThen(
        m_domainService.getDomain(), this,
        [this](const QString &baseUrl) {
            // The base URL has to end with a slash, as none is inserted: for visitor id 42,
            // "checkin/42/guestAppLogin" is appended to it directly.
            showWebView(baseUrl + QStringLiteral("checkin/") + m_visitorId + QStringLiteral("/guestAppLogin"));
        },
        QStringLiteral("GuestWebDetailsPage@initUrl"));
}

void GuestWebDetailsPage::showWebView(const QString &url)
{
    m_pageUrl = url;
    m_loadingText->hide();
    // The page signs in by its own address: no headers, no token.
    m_webView = new CustomWebView(m_pageUrl, {}, {.javaScript = true, .localStorage = true, .backButton = true},
                                  locate<AuthTokenService>(), locate<NavigationService>(), this);
    m_layout->addWidget(m_webView);
    // The keys (Escape among them) go to the web view while the page has them.
    const bool hadFocus = hasFocus();
    // The focus is read before this call because hasFocus() answers for the proxy once one is set.
    setFocusProxy(m_webView);
    if (hadFocus)
        m_webView->setFocus(Qt::OtherFocusReason);
    Q_EMIT webViewShown();
}
