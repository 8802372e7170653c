#pragma once

#include <QString>
#include <QWidget>

class AccountSwitcher;
class AppInfoFooter;
class AuthService;
class BrowserService;
class MenuEntry;
class NavigationService;
class OfflineDoor;
class OfflineMenuSection;
class QVBoxLayout;

// The menu ("/menu"): the scanner settings, the door's offline section (the
// local list, its gaps, the conflicts), four links to the service's web
// pages (opened in the browser), the account switcher and logout; below them
// the app's version, the signed-in user, the agency and the server address.
// Logout with offline check-ins still waiting asks first.
class MenuPage : public QWidget
{
    Q_OBJECT
public:
    explicit MenuPage(QWidget *parent = nullptr);

    void onSettingsPressed();
    void onVantoraLogin();
    void onVantoraPressed();
    void onImprintPressed();
    void onPrivacyPressed();
    void onOfflineRefreshPressed();
    void onLogoutPressed();

    // The addresses the four links open.
    static QString vantoraLoginUrl();
    static QString vantoraUrl();
    static QString imprintUrl();
    static QString privacyUrl();

    // The fixed rows, in order; the offline section is apart.
    QList<MenuEntry *> entries() const { return m_entries; }
    OfflineMenuSection *offlineSection() const { return m_offlineSection; }

private:
    MenuEntry *addEntry(const QString &title, const QString &subtitle, const QString &icon, QRgb titleColor,
                        QRgb iconColor, void (MenuPage::*handler)());

    NavigationService &m_navigationService;
    AuthService &m_authService;
    OfflineDoor &m_offlineDoor;
    BrowserService &m_browserService;
    QList<MenuEntry *> m_entries;
    OfflineMenuSection *m_offlineSection = nullptr;
    AccountSwitcher *m_accountSwitcher = nullptr;
    AppInfoFooter *m_appInfoFooter = nullptr;
    QVBoxLayout *m_list = nullptr;
};
