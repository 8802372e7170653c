/*
 * Shows one web page as a pile of overlapping child widgets, chosen by a few state flags.
 * Construction builds the layers and starts a short timer; when it fires, the embedded page is
 * created and told to load, and its calls to `pageLoadStarted` and `pageLoadFinished` then move
 * the flags. `applyState` has to follow each change, since it turns the flags into visible layers.
 * A view that could not be created takes the same path as a failed load, so the reload button
 * serves both cases.
 */
#include "modules/custom_web_view.h"

#include "modules/app_theme.h"
#include "modules/circular_progress_indicator.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"
#include "platform/web_view_module.h"
#include "services/auth_token_service.h"
#include "services/navigation_service.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBackButtonSize = 48;
constexpr int kBackButtonMargin = 12;

const QString kLoadFailedText = QStringLiteral("Hopla, da ist etwas schief gelaufen!");
const QString kModuleMissingText =
    QStringLiteral("Die Webansicht ist nicht installiert: Paket „vantora-checkin-webview“ fehlt.");

// A plain child widget does not paint its palette's window colour by itself; the auto fill makes a
// layer opaque, so that it hides what lies beneath.
void fill(QWidget *widget, QColor colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// The plain text format keeps Qt from reading markup into the text. The label belongs to `parent`,
// which deletes it.
QLabel *centredText(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(AppTheme::baseFont(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::kDarkGrey));
    label->setPalette(palette);
    return label;
}

} // namespace

CustomWebView::CustomWebView(QString url, QMap<QString, QString> headers, Flags flags,
                             AuthTokenService &authTokenService, NavigationService &navigationService, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_headers(std::move(headers))
    , m_flags(flags)
    , m_authTokenService(authTokenService)
    , m_navigationService(navigationService)
    , m_backgroundColor(QColor::fromRgba(AppTheme::kGreen))
{
    setObjectName(QStringLiteral("CustomWebView"));
    log.init(QStringLiteral("CustomWebView"), QStringLiteral("CustomWebView@initLog()"));
    // The way out is there from the start: a slow or hanging load must not
    // hold staff on the page.
    m_showBackButton = m_flags.backButton;
    fill(this, m_backgroundColor);
    // The layers must exist before `applyState` touches them. `m_isLoading` starts out true, so
    // the cover is already up when the constructor returns.
    buildLayers();
    applyState();

    m_createTimer.setSingleShot(true);
    m_createTimer.setInterval(kCreateDelayMs);
    connect(&m_createTimer, &QTimer::timeout, this, &CustomWebView::initWebViewController);
    m_createTimer.start();
}

CustomWebView::~CustomWebView()
{
    log.info(QStringLiteral("dispose"));
    // Set before the page is destroyed: a listener call arriving during the teardown then returns
    // early, without touching the layers or emitting a signal.
    m_isDisposed = true;
    // The view goes before the layers it lives in, and tells nobody.
    m_page.reset();
}

// The three layers are direct children without a common layout, because a layout would place them
// side by side instead of on top of each other. `resizeEvent` gives them their size.
void CustomWebView::buildLayers()
{
    // 1. The page, or the text standing in for it until the view exists.
    m_pageLayer = new QWidget(this);
    m_pageLayer->setObjectName(QStringLiteral("webViewPageLayer"));
    fill(m_pageLayer, Qt::white);
    auto *pageLayout = new QVBoxLayout(m_pageLayer);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = centredText(QStringLiteral("Loading WebView..."), 18, m_pageLayer);
    m_placeholder->setObjectName(QStringLiteral("webViewPlaceholder"));
    pageLayout->addWidget(m_placeholder);

    // 2. The white loading cover.
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("webViewLoadingCover"));
    fill(m_cover, Qt::white);
    auto *coverLayout = new QVBoxLayout(m_cover);
    coverLayout->addWidget(new CircularProgressIndicator(Qt::black, m_cover), 0, Qt::AlignCenter);

    // 3. The error view.
    m_errorView = new QWidget(this);
    m_errorView->setObjectName(QStringLiteral("webViewErrorView"));
    fill(m_errorView, Qt::white);
    auto *errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->setContentsMargins(AppTheme::kPagePadding * 2, 0, AppTheme::kPagePadding * 2, 0);
    errorLayout->setSpacing(28);
    errorLayout->addStretch(1);
    errorLayout->addWidget(
        MaterialIcon::label(QStringLiteral("error_outline"), QColor::fromRgba(AppTheme::kLightGrey), 72, m_errorView),
        0, Qt::AlignHCenter);
    m_errorMessage = centredText(kLoadFailedText, 20, m_errorView);
    m_errorMessage->setObjectName(QStringLiteral("webViewErrorMessage"));
    errorLayout->addWidget(m_errorMessage);
    m_reloadButton = new CustomButton(
        QStringLiteral("Neu Laden"), [this] { reload(); }, QColor::fromRgba(AppTheme::kGreen), Qt::white, true,
        m_errorView);
    m_reloadButton->setObjectName(QStringLiteral("webViewReloadButton"));
    errorLayout->addWidget(m_reloadButton);
    errorLayout->addStretch(1);

    // The back button stands above every layer.
    m_backButton = new QPushButton(this);
    m_backButton->setObjectName(QStringLiteral("webViewBackButton"));
    // Without focus of its own, a click on the button does not pull the keys away from the page.
    m_backButton->setFocusPolicy(Qt::NoFocus);
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setFixedSize(kBackButtonSize, kBackButtonSize);
    m_backButton->setIcon(MaterialIcon::icon(QStringLiteral("arrow_back"), Qt::white, 28));
    m_backButton->setIconSize(QSize(28, 28));
    // `darker(115)` divides the colour's brightness by 1.15 for the pressed state: a value of 230
    // becomes 200.
    m_backButton->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; }"
                                               "QPushButton:pressed { background: %2; }")
                                    .arg(m_backgroundColor.name(), m_backgroundColor.darker(115).name()));
    connect(m_backButton, &QPushButton::clicked, this, &CustomWebView::onBackButtonPressed);
}

QWidget *CustomWebView::webView() const
{
    return m_page ? m_page->widget() : nullptr;
}

void CustomWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *layer : {m_pageLayer, m_cover, m_errorView})
        layer->setGeometry(rect());
    // With a margin of 12 and a size of 48, the button covers pixels 12 to 59 in both directions,
    // whatever the size of the control.
    m_backButton->move(kBackButtonMargin, kBackButtonMargin);
}

// Escape counts only without modifiers and only where the back button is allowed; other keys go on
// to the base class, which leaves them to the parent.
void CustomWebView::keyPressEvent(QKeyEvent *event)
{
    // Reaches here from this control and from a page that left the key unused.
    if (event->key() == Qt::Key_Escape && m_flags.backButton && event->modifiers() == Qt::NoModifier) {
        event->accept();
        onBackButtonPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// May run before the view exists, hence the null check. Each `raise` puts its widget above all its
// siblings, so the order of the calls is the stacking order: the back button comes last and stays
// clickable over the cover and the error view.
void CustomWebView::applyState()
{
    if (QWidget *view = webView())
        view->setVisible(!m_isLoading && !m_hasError);
    m_cover->setVisible(m_isLoading);
    m_errorView->setVisible(m_hasError);
    m_errorMessage->setText(m_moduleMissing ? kModuleMissingText : kLoadFailedText);
    m_backButton->setVisible(m_showBackButton);
    m_cover->raise();
    m_errorView->raise();
    m_backButton->raise();
}

// Runs once per start of the timer, so again after a reload that found no page. `m_moduleMissing`
// is set anew each time, which keeps the error text in line with the latest attempt.
void CustomWebView::initWebViewController()
{
    QString failure;
    m_page = WebViewModule::createPage(m_pageLayer, this, {m_flags.javaScript, m_flags.localStorage}, &failure);
    m_moduleMissing = !m_page && !WebViewModule::isInstalled();
    if (!m_page) {
        log.info(QStringLiteral("CustomWebView@initWebViewController: no web view: ") + failure);
        Q_EMIT webViewCreated(false);
        pageLoadFinished(false);
        return;
    }
    // Left visible, the placeholder would share the layout's height with the view.
    m_placeholder->hide();
    m_pageLayer->layout()->addWidget(m_page->widget());
    applyState();
    // Emitted before the load starts, so that receivers hear of the view before any `loadEnded` of
    // this load.
    Q_EMIT webViewCreated(true);
    m_page->load(QUrl(m_url), m_headers);
}

// Clears an earlier error too, so a new load goes back under the cover until its end is reported.
void CustomWebView::pageLoadStarted()
{
    if (m_isDisposed)
        return;
    m_isLoading = true;
    m_hasError = false;
    applyState();
}

void CustomWebView::pageLoadFinished(bool ok)
{
    if (m_isDisposed)
        return;
    m_isLoading = false;
    m_hasError = !ok;
    applyState();
    Q_EMIT loadEnded(ok);
}

// Sets the loading state itself rather than wait for the page to report a start, so the cover
// answers the press at once. It loads `m_url` again, not an address the page may have moved on to.
// Without a page, restarting a timer that is still pending only postpones it, so several calls
// lead to one attempt.
void CustomWebView::reload()
{
    m_hasError = false;
    m_isLoading = true;
    applyState();
    if (m_page) {
        m_page->load(QUrl(m_url), m_headers);
        return;
    }
    // No view yet (the module could not be used): try again to create one,
    // rather than leave the cover up for good.
    m_createTimer.start();
}

void CustomWebView::onBackButtonPressed()
{
    m_navigationService.navigateBack();
}
