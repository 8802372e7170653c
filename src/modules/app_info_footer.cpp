/*
 * Shows version, user, agency and server as four labels, each made of a fixed prefix and a value.
 * The constructor creates the labels, fills in placeholders and starts reload(), which fetches
 * first the server address and then the account in a detached coroutine. m_generation lets a newer
 * load silence an older one. The getters read the values back from the labels, so the label text
 * is the only place where they are kept.
 */
#include "modules/app_info_footer.h"

#include "app_config.h"
#include "entities/failure.h"
#include "entities/user_info.h"
#include "modules/app_theme.h"
#include "platform/async.h"
#include "platform/json.h"
#include "services/account_api_service.h"
#include "services/domain_service.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kFontSize = 13;

// Writers and getters share these prefixes; a label written with another prefix would be cut at
// the wrong place by valueOf().
const QString kVersionPrefix = QStringLiteral("Version: ");
const QString kUserPrefix = QStringLiteral("Benutzer: ");
const QString kAgencyPrefix = QStringLiteral("Agentur: ");
const QString kServerPrefix = QStringLiteral("Server: ");

// Drops as many characters as the prefix has without comparing them: "Version: " is 9 long, so
// "Version: 1.2" gives "1.2".
QString valueOf(const QLabel *line, const QString &prefix)
{
    return line->text().mid(prefix.size());
}

// The signed-in user by name; a user without one by the account's id.
QString userName(const Account &account)
{
    // Missing and blank parts are left out before joining, so a lone first name gets no trailing
    // space.
    QStringList parts;
    for (const std::optional<QString> &part : {account.firstName, account.lastName}) {
        if (part && !part->trimmed().isEmpty())
            parts << part->trimmed();
    }
    if (!parts.isEmpty())
        return parts.join(u' ');
    // An account with neither a name nor an id shows as not available.
    return account.id.value_or(AppInfoFooter::kUnknown);
}
} // namespace

AppInfoFooter::AppInfoFooter(AccountApiService &accountApiService, DomainService &domainService, QWidget *parent)
    : QWidget(parent)
    , m_accountApiService(accountApiService)
    , m_domainService(domainService)
{
    setObjectName(QStringLiteral("appInfoFooter"));
    // Has to exist before the first addLine(), which adds its label through layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::kPagePadding, 0, AppTheme::kPagePadding, 0);
    layout->setSpacing(2);
    m_version = addLine(QStringLiteral("appVersion"));
    m_user = addLine(QStringLiteral("signedInUser"));
    m_agency = addLine(QStringLiteral("agency"));
    m_server = addLine(QStringLiteral("serverAddress"));

    // Known without the server and written only here; reload() leaves this line alone.
    m_version->setText(kVersionPrefix + QString::fromUtf8(AppConfig::appVersion));
    m_user->setText(kUserPrefix + kLoading);
    m_agency->setText(kAgencyPrefix + kLoading);
    m_server->setText(kServerPrefix + kLoading);
    log.init(QStringLiteral("AppInfoFooter"), QStringLiteral("initLog()"));
    // Last, because the coroutine writes to the labels and the log set up above.
    reload();
}

QLabel *AppInfoFooter::addLine(const QString &objectName)
{
    auto *line = new QLabel(this);
    line->setObjectName(objectName);
    // Names and addresses come from the server and the user: never markup.
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    // A support call may ask for the exact text.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setFont(AppTheme::baseFont(kFontSize));
    QPalette grey = line->palette();
    grey.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kGrey));
    line->setPalette(grey);
    layout()->addWidget(line);
    return line;
}

QString AppInfoFooter::versionText() const
{
    return valueOf(m_version, kVersionPrefix);
}

QString AppInfoFooter::userText() const
{
    return valueOf(m_user, kUserPrefix);
}

QString AppInfoFooter::agencyText() const
{
    return valueOf(m_agency, kAgencyPrefix);
}

QString AppInfoFooter::serverText() const
{
    return valueOf(m_server, kServerPrefix);
}

// If load 1 still waits when a second call raises the generation to 2, load 1 finds 1 != 2 on
// resuming and stops without touching a label or emitting loaded(). The placeholders are not put
// back, so old values stay visible until new ones arrive.
void AppInfoFooter::reload()
{
    // Only the newest of overlapping loads is shown.
    const int generation = ++m_generation;
    auto task = [](QPointer<AppInfoFooter> self, int generation, DomainService *domains,
                   AccountApiService *accounts) -> QCoro::Task<> {
        const QString server = co_await domains->getDomain();
        if (!self || self->m_generation != generation)
            co_return;
        // Shown at once, so the address is readable even while the account request is still
        // running.
        self->m_server->setText(kServerPrefix + server);

        // Read quietly: a menu opened without a connection is no error of its
        // own; the footer says "nicht verfügbar" instead.
        std::optional<UserInfo> user;
        // Both an exception, from the request or from parsing, and a status other than 200 leave
        // the user empty, which ends in kUnknown below.
        try {
            const HttpReply reply = co_await accounts->getCurrentAccount();
            if (reply.status == 200)
                user = UserInfo::fromJson(Json::parseObject(reply.body));
            else if (self)
                self->log.info(QStringLiteral("AppInfoFooter@reload: no user details, status ")
                               + QString::number(reply.status));
        } catch (...) {
            if (self)
                self->log.info(QStringLiteral("AppInfoFooter@reload: no user details: ")
                               + failureDisplayText(std::current_exception()));
        }
        // Checked again because the footer may have been destroyed or reloaded during the second
        // wait too.
        if (!self || self->m_generation != generation)
            co_return;
        // A user whose agency has no display name still appears by name; only the agency line says
        // it is not available.
        if (user)
            self->showAccount(userName(user->currentAccount),
                              user->currentAccount.agency.displayName.value_or(kUnknown));
        else
            self->showAccount(kUnknown, kUnknown);
    };
    Async::startDetached(task(QPointer<AppInfoFooter>(this), generation, &m_domainService, &m_accountApiService),
                         QStringLiteral("AppInfoFooter@reload"));
}

// Also called when the account could not be read, so loaded() marks the end of a load and not its
// success.
void AppInfoFooter::showAccount(const QString &user, const QString &agency)
{
    m_user->setText(kUserPrefix + user);
    m_agency->setText(kAgencyPrefix + agency);
    Q_EMIT loaded();
}
