/*
 * Builds the menu as one scrolling column and connects its rows to handlers that open the settings
 * route or a website in the browser. Rows and sections are appended to m_list, so the order of the
 * calls in the constructor is the order on the screen. The offline section, the account switcher
 * and the logout all work with the same OfflineDoor. Logout is the one action with a decision in
 * it: check-ins still waiting there, or a queue that cannot be read, bring up a question first.
 */
#include "pages/menu_page.h"

#include "app_config.h"
#include "locator.h"
#include "modules/account_switcher.h"
#include "modules/app_info_footer.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/door_shortcuts.h"
#include "modules/menu_entry.h"
#include "modules/offline_menu_section.h"
#include "modules/pending_check_ins_question.h"
#include "modules/title_bar.h"
#include "platform/async.h"
#include "route_names.h"
#include "services/account_api_service.h"
#include "services/account_service.h"
#include "services/auth_service.h"
#include "services/browser_service.h"
#include "services/domain_service.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/snackbar_service.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Every link tells the website where the visitor came from. "androidApp" is
// deliberate: it is the origin value the website knows for this app, also
// on the desktop.
const QString kOrigin = QStringLiteral("?origin=androidApp");

// Returns the address without a slash at its end. Callers add a path that begins with one, then
// kOrigin last, because a query has to follow the path.
QString publicWebsite()
{
    return QStringLiteral("https://") + QString::fromUtf8(AppConfig::publicWebsiteHost);
}
// "Tastenkürzel": the door's keys, for staff who keep their hands on the
// keyboard.
QWidget *shortcutsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("shortcutsSection"));
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(AppTheme::kPagePadding, 28, AppTheme::kPagePadding, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    auto *title = new QLabel(QStringLiteral("Tastenkürzel"), section);
    title->setObjectName(QStringLiteral("shortcutsTitle"));
    title->setFont(AppTheme::slabFont(17, QFont::Bold));
    AppTheme::setTextColour(title, AppTheme::kDarkGrey);
    grid->addWidget(title, 0, 0, 1, 2);
    // Row 0 holds the title, which spans both columns, so the first shortcut goes into row 1.
    int row = 1;
    for (const auto &[key, description] : DoorShortcuts::listed()) {
        auto *keyLabel = new QLabel(key, section);
        // Without this a QLabel guesses the format, and text that looks like markup would be
        // interpreted instead of shown as it is.
        keyLabel->setTextFormat(Qt::PlainText);
        keyLabel->setFont(AppTheme::baseFont(15, QFont::Bold));
        AppTheme::setTextColour(keyLabel, AppTheme::kDarkGrey);
        auto *descriptionLabel = new QLabel(description, section);
        descriptionLabel->setTextFormat(Qt::PlainText);
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setFont(AppTheme::baseFont(15));
        AppTheme::setTextColour(descriptionLabel, AppTheme::kGrey);
        grid->addWidget(keyLabel, row, 0, Qt::AlignTop);
        grid->addWidget(descriptionLabel, row, 1);
        ++row;
    }
    // Gives the spare width to the descriptions, which wrap, while the key column stays only as
    // wide as its widest key.
    grid->setColumnStretch(1, 1);
    return section;
}
} // namespace

MenuPage::MenuPage(QWidget *parent)
    : QWidget(parent)
    , m_navigationService(locate<NavigationService>())
    , m_authService(locate<AuthService>())
    , m_offlineDoor(locate<OfflineDoor>())
    , m_browserService(locate<BrowserService>())
{
    setObjectName(QStringLiteral("MenuPage"));
    // A plain child widget lets what lies behind it show through, so the page fills itself with
    // the white Window colour set below.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TitleBar(QStringLiteral("CHECKIN APP"), this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The body follows the width of the viewport because the widget is resizable. Content too wide
    // for it is cut off rather than scrolled to, so long texts have to wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setStyleSheet(AppTheme::thinScrollBarStyle());
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("menuBody"));
    // Has to exist before the first addEntry(), which appends to it. As the layout of body it also
    // makes the widgets added to it children of body.
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 12, 0, 24);
    m_list->setSpacing(0);

    const QString websiteHost = QString::fromUtf8(AppConfig::publicWebsiteHost);
    addEntry(QStringLiteral("Checkin-Einstellungen"), QStringLiteral("Wie soll die App beim Checkin reagieren"),
             QStringLiteral("settings"), AppTheme::kGreen, AppTheme::kGreen, &MenuPage::onSettingsPressed)
        ->setLineAbove(true);
    // The offline section belongs to the door's settings, before the links.
    m_offlineSection = new OfflineMenuSection(m_offlineDoor, body);
    connect(m_offlineSection, &OfflineMenuSection::refreshPressed, this, &MenuPage::onOfflineRefreshPressed);
    m_list->addWidget(m_offlineSection);
    addEntry(QStringLiteral("Events verwalten"), QStringLiteral("Zur Verwaltung Deiner Events"),
             QStringLiteral("edit_calendar"), AppTheme::kGreen, AppTheme::kGreen, &MenuPage::onVantoraLogin);
    addEntry(QStringLiteral("Über vantora"), websiteHost, QStringLiteral("link"), AppTheme::kPaleGrey,
             AppTheme::kDarkGrey, &MenuPage::onVantoraPressed);
    addEntry(QStringLiteral("Impressum"), QStringLiteral("Wer steckt hinter vantora"), QStringLiteral("link"),
             AppTheme::kPaleGrey, AppTheme::kDarkGrey, &MenuPage::onImprintPressed);
    addEntry(QStringLiteral("Datenschutzinfo"), QStringLiteral("Alles zum Thema Datenschutz"), QStringLiteral("link"),
             AppTheme::kPaleGrey, AppTheme::kDarkGrey, &MenuPage::onPrivacyPressed);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(AppTheme::kPagePadding, 28, AppTheme::kPagePadding, 0);
    buttons->setSpacing(14);
    m_accountSwitcher = new AccountSwitcher(locate<AccountService>(), m_navigationService, locate<SnackbarService>(), m_offlineDoor, body);
    buttons->addWidget(m_accountSwitcher);
    auto *logout = new CustomButton(QStringLiteral("Logout"), [this] { onLogoutPressed(); },
                                    AppTheme::color(AppTheme::kRed), Qt::white, true, body);
    logout->setObjectName(QStringLiteral("logoutButton"));
    buttons->addWidget(logout);
    m_list->addLayout(buttons);
    m_list->addWidget(shortcutsSection(body));
    // Takes up the spare height in a tall window, which pushes the footer to the bottom; in a low
    // one it shrinks to nothing and the page scrolls.
    m_list->addStretch(1);
    // Version, user, agency and server for a support call, at the foot.
    m_list->addSpacing(28);
    m_appInfoFooter = new AppInfoFooter(locate<AccountApiService>(), locate<DomainService>(), body);
    m_list->addWidget(m_appInfoFooter);
    // The footer's details belong to the current account, so it loads them again after the
    // switcher has its answer. Both widgets have to exist before they are connected.
    connect(m_accountSwitcher, &AccountSwitcher::switchAnswered, m_appInfoFooter, &AppInfoFooter::reload);

    // The scroll area takes ownership of body here and switches on its background filling. Turning
    // that off again therefore has to come after this call, or the body would paint over the
    // page's own background.
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

// The entry is created without a parent and gets one when it is added to m_list. The handler is a
// member function without arguments, called on this page for each click. The entry is returned so
// that the caller can adjust it, as the first row does with its line.
MenuEntry *MenuPage::addEntry(const QString &title, const QString &subtitle, const QString &icon, QRgb titleColor,
                              QRgb iconColor, void (MenuPage::*handler)())
{
    auto *entry = new MenuEntry(title, subtitle, icon, AppTheme::color(titleColor), AppTheme::color(iconColor));
    connect(entry, &MenuEntry::clicked, this, handler);
    m_list->addWidget(entry);
    m_entries << entry;
    return entry;
}

QString MenuPage::vantoraLoginUrl()
{
    return QStringLiteral("https://") + QString::fromUtf8(AppConfig::webAppHost) + kOrigin;
}

QString MenuPage::vantoraUrl()
{
    return publicWebsite() + kOrigin;
}

// The path goes between host and query, giving "/impressum?origin=androidApp" after the host; with
// the query first, the path would become part of the origin value.
QString MenuPage::imprintUrl()
{
    return publicWebsite() + QStringLiteral("/impressum") + kOrigin;
}

QString MenuPage::privacyUrl()
{
    return publicWebsite() + QStringLiteral("/datenschutzerklaerung") + kOrigin;
}

void MenuPage::onSettingsPressed()
{
    m_navigationService.navigateToNamedRoute(RouteNames::settings);
}

void MenuPage::onVantoraLogin()
{
    m_browserService.openUrl(QUrl(vantoraLoginUrl()));
}

void MenuPage::onVantoraPressed()
{
    m_browserService.openUrl(QUrl(vantoraUrl()));
}

void MenuPage::onImprintPressed()
{
    m_browserService.openUrl(QUrl(imprintUrl()));
}

void MenuPage::onPrivacyPressed()
{
    m_browserService.openUrl(QUrl(privacyUrl()));
}

void MenuPage::onOfflineRefreshPressed()
{
    // The row follows the door's signals; a refresh under way is not started twice.
    Async::startDetached(m_offlineDoor.refreshList(), QStringLiteral("MenuPage@onOfflineRefreshPressed"));
}

// Logs out at once when nothing is waiting, and otherwise leaves the decision to the question.
// Whether the queue can be read is tested before its count is used. kUnreadable must differ from
// 0, or an unreadable queue would skip the question. With 3 check-ins waiting, the question is
// asked with 3 and the method returns while the user is still logged in.
void MenuPage::onLogoutPressed()
{
    // A queue that cannot be read may hold check-ins: asked as for waiting
    // ones.
    const int waiting =
        m_offlineDoor.isQueueUnreadable() ? PendingCheckInsQuestion::kUnreadable : m_offlineDoor.waitingCount();
    if (waiting == 0) {
        m_authService.logOut();
        return;
    }
    PendingCheckInsQuestion *question = PendingCheckInsQuestion::ask(waiting, PendingCheckInsQuestion::Leaving::Logout);
    if (!question) {
        // Nothing to ask on; the entries stay in the queue at logout anyway.
        m_authService.logOut();
        return;
    }
    // The answer arrives later as a signal. Passing this as the context ends both connections when
    // the page is destroyed, so neither lambda runs on a page that is gone. Choosing to wait
    // starts sending the queue but does not log out afterwards, so Logout has to be pressed again.
    connect(question, &PendingCheckInsQuestion::leaveChosen, this, [this] { m_authService.logOut(); });
    // Waiting: one more try to send them now.
    connect(question, &PendingCheckInsQuestion::waitChosen, this,
            [this] { Async::startDetached(m_offlineDoor.sendQueue(), QStringLiteral("MenuPage@sendQueue")); });
}
