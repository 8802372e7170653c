/*
 * Builds the login form and runs the sign-in as one coroutine, started by the login button, the
 * submitted password or the code field's callback. Each attempt reads the fields afresh and sends
 * them together. A 400 reply with "tfa_required" switches the form to the code step, and the next
 * attempt sends the e-mail and password still held in the hidden fields along with the code. Four
 * flags hold the current step, and applyVisibility() copies them to the widgets. The page may be
 * destroyed during a wait, so the coroutines check a QPointer or use only references taken
 * beforehand.
 */
#include "pages/login_page.h"

#include "app_config.h"
#include "entities/failure.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"
#include "modules/sexy_otp_textfield.h"
#include "modules/sexy_textfield.h"
#include "pages/domain_bottom_field_modal.h"
#include "pages/login_layout.h"
#include "platform/async.h"
#include "platform/json.h"
#include "platform/transport_error_text.h"
#include "services/auth_service.h"
#include "services/browser_service.h"
#include "services/domain_service.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFieldGap = 10;

// Returns a fresh set of options that the e-mail, password and server fields each adjust before
// use, so a change here reaches all three.
SexyTextFieldOptions loginFieldOptions(const QString &label)
{
    SexyTextFieldOptions options;
    options.label = label;
    options.textColor = QColor::fromRgba(AppTheme::kDarkGrey);
    // Outline and label keep their colours when focused; only the two-factor
    // field turns green.
    options.borderColor = QColor::fromRgba(AppTheme::kLightGrey);
    options.fillColor = Qt::white;
    // After a refused login the field keeps the keys, ready for a retry.
    options.unfocusOnSubmit = false;
    return options;
}

QToolButton *textButton(const QString &text, QRgb colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    KeyboardFocus::makeReachable(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setFont(AppTheme::baseFont(16, QFont::Medium));
    button->setMinimumHeight(44);
    // The radius of 22 is half the minimum height of 44, which rounds the ends fully; change them
    // together. The colour is filled in before the focus rule is appended, so arg() sees only the
    // first part of the style.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 22px;"
                                         " padding: 0 16px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 0.04); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 0.08); }")
                                  .arg(QColor::fromRgba(colour).name())
                              + KeyboardFocus::toolButtonRule(22));
    return button;
}

// The button is 20 larger than its icon in both directions, and its radius is half of that size,
// which makes it a circle: an icon of 24 gives a 44 by 44 button with radius 22, an icon of 26
// gives 46 and 23.
QToolButton *iconButton(const QString &iconName, QRgb colour, int iconSize, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    KeyboardFocus::makeReachable(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIcon(MaterialIcon::icon(iconName, QColor::fromRgba(colour), iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFixedSize(iconSize + 20, iconSize + 20);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 0.05); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 0.10); }")
                                  .arg((iconSize + 20) / 2)
                              + KeyboardFocus::toolButtonRule((iconSize + 20) / 2));
    return button;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : LoginPage(QString(), parent)
{
}

LoginPage::LoginPage(const QString &email, QWidget *parent)
    : QWidget(parent)
    , m_authService(locate<AuthService>())
    , m_domainService(locate<DomainService>())
    , m_browserService(locate<BrowserService>())
{
    setObjectName(QStringLiteral("LoginPage"));
    log.init(QStringLiteral("LoginPage"), QStringLiteral("initLog()"));

    // Starts without a parent and is handed to LoginLayout once it is filled. The widgets inside
    // are created as children of the form, not of the page.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldGap);

    SexyTextFieldOptions emailOptions = loginFieldOptions(QStringLiteral("E-Mail"));
    emailOptions.inputType = TextInputType::EmailAddress;
    // With the address known, the password is what is left to type.
    emailOptions.autofocus = email.isEmpty();
    m_emailField = new SexyTextField(emailOptions, form);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setText(email);
    column->addWidget(m_emailField);

    SexyTextFieldOptions password = loginFieldOptions(QStringLiteral("Passwort"));
    password.isPassword = true;
    // The opposite of the e-mail field's condition, so exactly one of the two fields asks for the
    // focus at the start.
    password.autofocus = !email.isEmpty();
    password.onSubmitted = [this](const QString &) {
        Async::startDetached(onLoginButtonPressed(), QStringLiteral("LoginPage@onLoginButtonPressed"));
    };
    m_passwordField = new SexyTextField(password, form);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    column->addWidget(m_passwordField);

    // A code needs no request of its own: the callback starts the same login as the button, which
    // sends e-mail, password and code in one call.
    m_tfaField = new SexyOTPTextField([this](const QString &) {
        Async::startDetached(onLoginButtonPressed(), QStringLiteral("LoginPage@onLoginButtonPressed"));
    }, form);
    m_tfaField->setObjectName(QStringLiteral("tfaField"));
    column->addWidget(m_tfaField);

    column->addWidget(buildServerField(form));

    column->addSpacing(6);
    m_loginButton = new CustomButton(
        QStringLiteral("Einloggen"),
        [this] { Async::startDetached(onLoginButtonPressed(), QStringLiteral("LoginPage@onLoginButtonPressed")); },
        QColor::fromRgba(AppTheme::kGreen), Qt::white, true, form);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(m_loginButton);

    m_backButton = new CustomButton(QStringLiteral("Zurück"), [this] { resetLoginForm(); },
                                    QColor::fromRgba(AppTheme::kLightGrey), Qt::white, true, form);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    column->addWidget(m_backButton);

    column->addLayout(buildLinks(form));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LoginLayout(form, this));

    // Has to come after the fields and the back button are created, since it uses all of them.
    // With the initial flags it hides the code field and the back button.
    applyVisibility();
    loadDomainIntoField();
}

SexyTextField *LoginPage::buildServerField(QWidget *form)
{
    SexyTextFieldOptions server = loginFieldOptions(QStringLiteral("Server"));
    server.readOnly = true;
    server.inputType = TextInputType::Url;
    server.textColor = QColor::fromRgba(AppTheme::kGrey);
    m_serverField = new SexyTextField(server, form);
    m_serverField->setObjectName(QStringLiteral("serverField"));
    // Tab passes over the read-only address, while a click can still focus it, for instance to
    // select and copy the text. The button beside it is the way to change the server.
    m_serverField->lineEdit()->setFocusPolicy(Qt::ClickFocus);
    // Keep the address clear of the button on the right.
    m_serverField->lineEdit()->setTextMargins(0, 0, 36, 0);
    m_serverButton = iconButton(QStringLiteral("dns"), AppTheme::kGrey, 24, m_serverField);
    m_serverButton->setObjectName(QStringLiteral("serverButton"));
    m_serverButton->setToolTip(QStringLiteral("Server"));
    m_serverButton->setAccessibleName(QStringLiteral("Server ändern"));
    connect(m_serverButton, &QToolButton::clicked, this, &LoginPage::showDomainSelectModal);
    // The button is a child of the field but sits in no layout, so nothing moves it when the field
    // changes its width. The filter follows the field's resizes instead, and is installed only
    // once the button exists, because eventFilter() uses it unchecked.
    m_serverField->installEventFilter(this);
    return m_serverField;
}

QHBoxLayout *LoginPage::buildLinks(QWidget *form)
{
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 4, 0, 0);
    // Grey, not light grey: a link still reads at 4.5:1 on white.
    m_pwForgottenButton = textButton(QStringLiteral("Passwort vergessen"), AppTheme::kGrey, form);
    m_pwForgottenButton->setObjectName(QStringLiteral("pwForgottenButton"));
    connect(m_pwForgottenButton, &QToolButton::clicked, this, [this] {
        Async::startDetached(onPwForgottenPressed(), QStringLiteral("LoginPage@onPwForgottenPressed"));
    });
    m_infoButton = iconButton(QStringLiteral("info_outline"), AppTheme::kGrey, 26, form);
    m_infoButton->setObjectName(QStringLiteral("infoButton"));
    m_infoButton->setToolTip(QStringLiteral("Info"));
    m_infoButton->setAccessibleName(QStringLiteral("Info zur App"));
    connect(m_infoButton, &QToolButton::clicked, this, &LoginPage::onInfoButtonPressed);
    links->addWidget(m_pwForgottenButton);
    links->addStretch(1);
    links->addWidget(m_infoButton);
    return links;
}

QString LoginPage::infoPageUrl()
{
    return QStringLiteral("https://") + QString::fromUtf8(AppConfig::publicWebsiteHost)
        + QStringLiteral("/scanner-app/app-info-de/duplikat-von-app-info-de-info/");
}

// The back button has no flag of its own: it appears together with the code field. The login
// button and the links are not touched here and stay visible in both steps.
void LoginPage::applyVisibility()
{
    m_emailField->setVisible(m_showEmail);
    m_passwordField->setVisible(m_showPassword);
    m_tfaField->setVisible(m_showTfa);
    m_serverField->setVisible(m_showServer);
    m_backButton->setVisible(m_showTfa);
}

// With a field 300 wide and a button 44 wide, the button moves to x = 300 - 10 - 44 = 246. The
// resize is only observed: the event still goes on to the field through the base class's answer.
bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_serverField && event->type() == QEvent::Resize) {
        // The server button sits at the top right of the field: 12 from the
        // top, 10 from the right edge.
        m_serverButton->move(m_serverField->width() - 10 - m_serverButton->width(), 12);
    }
    return QWidget::eventFilter(watched, event);
}

void LoginPage::loadDomainIntoField()
{
    Async::startThen(
        m_domainService.getDomain(), this,
        [this](const QString &domain) {
            m_serverField->setText(domain);
            // Setting the text leaves the cursor at its end, which would scroll a long address so
            // that its beginning is cut off. Moving the cursor to the front shows the start of the
            // address.
            m_serverField->lineEdit()->setCursorPosition(0);
        },
        QStringLiteral("LoginPage@loadDomainIntoField"));
}

QCoro::Task<> LoginPage::onLoginButtonPressed()
{
    // The page can be destroyed while the coroutine waits for a reply. self is then null, and no
    // member may be touched after that point, so the check has to follow each co_await directly.
    QPointer<LoginPage> self(this);
    AuthService &authService = m_authService;
    // The texts are copied before the wait, so typing during the request does not change what is
    // sent. In the password step the code is empty; in the code step the hidden fields still
    // supply e-mail and password.
    const QString email = m_emailField->text();
    const QString password = m_passwordField->text();
    const QString tfaCode = m_tfaField->text();
    log.info(QStringLiteral("onLoginButtonPressed(): email: ") + email);

    const HttpReply reply = co_await authService.authenticateWithPw(email, password, tfaCode);
    if (!self)
        co_return;
    if (reply.status == 200)
        co_return; // the notice and the new route come from the auth event

    // An empty optional compares unequal to any text, so a 400 whose body is not a JSON object
    // does not open the code step and goes on to the general handling below.
    const std::optional<QString> error = errorMemberText(reply.body);
    if (reply.status == 400 && error == QStringLiteral("tfa_required")) {
        log.info(QStringLiteral("Error sending password, tfa required"));
        // An empty code field means the server is asking for a code for the first time. Text in it
        // means that a code was refused, which changes the notice and gets the text selected
        // below.
        const bool wrongCode = !m_tfaField->text().isEmpty();
        if (wrongCode)
            showNotice(QStringLiteral("Sicherheitscode ungültig"), true);
        else
            showNotice(QStringLiteral("Sicherheitscode benötigt!"), false);
        showTfa();
        // As the password after "Passwort ungültig": the next code is typed
        // straight over the wrong one.
        if (wrongCode)
            m_tfaField->lineEdit()->selectAll();
        co_return;
    }
    DomainService &domainService = m_domainService;
    const QString domain = co_await domainService.getDomain();
    if (!self)
        co_return;
    // Checked before the general error text, which would hide the cause: a 301 with an HTML body
    // has no readable error, and loginErrorText() would report it as a network login because its
    // status is below 500.
    const std::optional<QString> secureAddress = DomainService::httpsFormAfterRedirect(
        domain, AuthApiService::tokenPath(), reply.status, reply.header(QByteArrayLiteral("location")));
    if (secureAddress) {
        showNotice(QStringLiteral("Server nur über https erreichbar: ") + *secureAddress
                       + QStringLiteral(" – bitte Server-Adresse ändern"),
                   true);
        co_return;
    }
    showNotice(loginErrorText(reply.status, error), true);
    // Only these two errors can mean a mistyped password. After the others, such as "NoInternet"
    // or "invalid_client", the focus stays where it is, since retyping would not help.
    if (error == QStringLiteral("invalid_grant") || error == QStringLiteral("invalid_request"))
        offerPasswordForCorrection();
}

// In the code step the password field is hidden and cannot take the keys, so an "invalid_grant"
// arriving then shows its notice and leaves the focus alone.
void LoginPage::offerPasswordForCorrection()
{
    if (!m_showPassword)
        return;
    // The keys go back to the password with its text selected: the corrected
    // one is typed straight over it.
    m_passwordField->setFocus(Qt::OtherFocusReason);
    m_passwordField->lineEdit()->selectAll();
}

// Keeps "no JSON object" apart from "an object without a usable error". {"error":"invalid_grant"}
// gives invalid_grant, {} and {"error":null} both give the text "null", {"error":5} gives "5", and
// an HTML page gives no value. loginErrorText() relies on this difference to recognise answers
// that did not come from the login service.
std::optional<QString> LoginPage::errorMemberText(const QByteArray &body)
{
    try {
        JsonObjectReader reader(Json::parseObject(body));
        simdjson::dom::element member;
        if (reader.raw()["error"].get(member) != simdjson::SUCCESS || member.is_null())
            return QStringLiteral("null");
        std::string_view text;
        if (member.get(text) == simdjson::SUCCESS)
            return Json::toQString(text);
        return Json::toText(member); // not a text: shown as the server wrote it
    } catch (const Failure &) {
        return std::nullopt;
    }
}

// The order of the tests matters. Proxy and network login are decided first, by status or error
// name, then the case without a value is closed off, and only after that may *error be read. The
// comparisons above that point work on the optional itself and tolerate an empty one.
QString LoginPage::loginErrorText(int status, const std::optional<QString> &error)
{
    // What the network in front of the server answered, whatever the body.
    if (status == 407 || error == QStringLiteral("ProxyAuthenticationRequired"))
        return TransportErrorText::forProxyLogin();
    if (status == 511 || error == QStringLiteral("NetworkLoginRequired"))
        return TransportErrorText::forNetworkLogin();
    if (!error) {
        // Not a JSON object at all: a portal's page (or its redirect to
        // one); a gateway's error page for a 5xx.
        if (status < 500)
            return TransportErrorText::forNetworkLogin();
        // Reached from 500 upwards: a 502 with an HTML body ends in "(HTTP 502)", while a 302 or
        // 404 with one has already been taken for a network login.
        return QStringLiteral("Fehler beim Einloggen: unerwartete Antwort des Servers (HTTP %1)").arg(status);
    }
    if (*error == QStringLiteral("invalid_grant"))
        return QStringLiteral("Passwort ungültig");
    if (*error == QStringLiteral("unauthorized"))
        return QStringLiteral("Email ungültig");
    // Servers that do not tell the two apart.
    if (*error == QStringLiteral("invalid_request"))
        return QStringLiteral("E-Mail oder Passwort ungültig");
    // The app's client id or secret does not match the server's.
    if (*error == QStringLiteral("invalid_client"))
        return QStringLiteral("App falsch eingerichtet – bitte Support kontaktieren");
    if (*error == QStringLiteral("SignInExpiresTooSoon"))
        return QStringLiteral("Anmeldung läuft zu bald ab");
    if (*error == QStringLiteral("NoInternet"))
        return QStringLiteral("Kein Internet");
    if (*error == QStringLiteral("InsecureConnection"))
        return QStringLiteral("Sichere Verbindung fehlgeschlagen – Zertifikat nicht vertrauenswürdig");
    // Names without a text of their own are shown as received. An object without an error member
    // ends here too and reads "Fehler beim Einloggen: null".
    return QStringLiteral("Fehler beim Einloggen: ") + *error;
}

// Hides the e-mail and password fields without clearing them, because the next attempt reads them
// again. Calling it again after a wrong code changes nothing but the focus, and the code stays in
// its field.
void LoginPage::showTfa()
{
    m_showEmail = false;
    m_showPassword = false;
    m_showServer = false;
    m_showTfa = true;
    m_loginButton->setText(QStringLiteral("Bestätigen"));
    applyVisibility();
    // Comes after applyVisibility(), since a field that is still hidden cannot take the focus at
    // once.
    m_tfaField->setFocus(Qt::OtherFocusReason);
}

// Goes back from the code step to the password step. The e-mail address stays, so only the
// password has to be typed again.
void LoginPage::resetLoginForm()
{
    m_showEmail = true;
    m_showPassword = true;
    m_showServer = true;
    m_showTfa = false;
    m_loginButton->setText(QStringLiteral("Einloggen"));
    m_passwordField->clear();
    // A code left behind would be sent with the next password, and a new "tfa_required" would then
    // be reported as a wrong code instead of a request for one.
    m_tfaField->clear();
    m_serverField->clear();
    applyVisibility();
    m_passwordField->setFocus(Qt::OtherFocusReason);
    // Fills the server field cleared above again once the lookup answers, so the address shown is
    // the one in use now.
    loadDomainIntoField();
}

QCoro::Task<> LoginPage::onPwForgottenPressed()
{
    // Both services are taken as local references before the wait, so nothing after it goes
    // through this. That is why the method needs no QPointer: the page for the reset still opens
    // if the login screen has gone meanwhile. As in the other uses of the domain, it has to end
    // with a slash.
    DomainService &domainService = m_domainService;
    BrowserService &browserService = m_browserService;
    const QString domain = co_await domainService.getDomain();
    browserService.openUrl(QUrl(domain + QStringLiteral("password/request")));
}

void LoginPage::onInfoButtonPressed()
{
    m_browserService.openUrl(QUrl(infoPageUrl()));
}

void LoginPage::showDomainSelectModal()
{
    if (!isVisible())
        return;
    // The sheet's callback may run after the page has been destroyed. It then finds self null and
    // does nothing; otherwise it reloads the address, which the sheet may have changed.
    QPointer<LoginPage> self(this);
    BottomSheetRoute::show(new DomainBottomFieldModal([self] {
        if (self)
            self->loadDomainIntoField();
    }));
}

// Starts the notice without waiting for it to end, so the login can change the step or move the
// focus while the message is still showing.
void LoginPage::showNotice(const QString &message, bool isError)
{
    Async::startDetached(m_snackbarService.showSnackBar(message, isError), QStringLiteral("LoginPage@showSnackBar"));
}
