#pragma once

#include "logging.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QToolButton>
#include <QWidget>

#include <optional>

class AuthService;
class BrowserService;
class CustomButton;
class DomainService;
class QHBoxLayout;
class SexyOTPTextField;
class SexyTextField;

// The login screen: e-mail address and password, a two-factor step when the
// server asks for a code, the server address with its sheet, and links to
// the password reset page and the information page. A successful login is
// not handled here: the router replaces the screen.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    // Signing in again after the sign-in expired: the e-mail address is
    // filled in and the password field has the keys.
    explicit LoginPage(const QString &email, QWidget *parent = nullptr);

    void loadDomainIntoField();
    QCoro::Task<> onLoginButtonPressed();
    void showTfa();
    void resetLoginForm();
    QCoro::Task<> onPwForgottenPressed();
    void onInfoButtonPressed();
    void showDomainSelectModal();

    // The address of the information page on the public website.
    static QString infoPageUrl();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The read-only server address with its button, and the links under the
    // form ("Passwort vergessen", the app's info).
    SexyTextField *buildServerField(QWidget *form);
    QHBoxLayout *buildLinks(QWidget *form);
    void showNotice(const QString &message, bool isError);
    void applyVisibility();
    // After a wrong password: the password field has the keys, its text selected.
    void offerPasswordForCorrection();
    // The "error" member of a refused login as text ("null" when missing);
    // none when the body is not a JSON object.
    static std::optional<QString> errorMemberText(const QByteArray &body);
    // The notice for a refused login, by that member.
    static QString loginErrorText(int status, const std::optional<QString> &error);

    AuthService &m_authService;
    DomainService &m_domainService;
    BrowserService &m_browserService;
    SnackbarService m_snackbarService;

    SexyTextField *m_emailField;
    SexyTextField *m_passwordField;
    SexyOTPTextField *m_tfaField;
    SexyTextField *m_serverField;
    QToolButton *m_serverButton;
    CustomButton *m_loginButton;
    CustomButton *m_backButton;
    QToolButton *m_pwForgottenButton;
    QToolButton *m_infoButton;

    bool m_showEmail = true;
    bool m_showPassword = true;
    bool m_showServer = true;
    bool m_showTfa = false;
    ClassLog log;
};
