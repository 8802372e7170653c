#pragma once

#include <QString>
#include <QWidget>

class AccountSwitcher;
class AppInfoFooter;
class AuthService;
class MenuEntry;
class NavigationService;
class QVBoxLayout;

// The menu ("/menu"): the scanner settings, four links to the service's web
// pages (opened in the browser), the account switcher and logout; below them
// the app's version, the signed-in user, the agency and the server address.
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
    void onLogoutPressed();

    // The addresses the four links open.
    static QString vantoraLoginUrl();
    static QString vantoraUrl();
    static QString imprintUrl();
    static QString privacyUrl();

    QList<MenuEntry *> entries() const { return m_entries; }
    AccountSwitcher *accountSwitcher() const { return m_accountSwitcher; }
    AppInfoFooter *appInfoFooter() const { return m_appInfoFooter; }

private:
    MenuEntry *addEntry(const QString &title, const QString &subtitle, const QString &icon, QRgb titleColor,
                        QRgb iconColor, void (MenuPage::*handler)());

    NavigationService &m_navigationService;
    AuthService &m_authService;
    QList<MenuEntry *> m_entries;
    AccountSwitcher *m_accountSwitcher = nullptr;
    AppInfoFooter *m_appInfoFooter = nullptr;
    QVBoxLayout *m_list = nullptr;
};
