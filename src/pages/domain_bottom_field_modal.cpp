/*
 * Edits the server base URL that the domain service keeps. Construction builds the field and two
 * buttons and starts loading the stored address into the field. Enter and both buttons end in
 * saveDomain(), which reads the field, checks and completes the text, stores it and closes the
 * sheet. A refused address leaves by an early return, so the stored address and the sheet stay as
 * they were. Code that touches the widget after a wait checks a QPointer first, since the sheet
 * may be destroyed meanwhile.
 */
#include "pages/domain_bottom_field_modal.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/sexy_textfield.h"
#include "platform/async.h"
#include "services/domain_service.h"
#include "services/navigation_service.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

DomainBottomFieldModal::DomainBottomFieldModal(std::function<void()> closeCallback, QWidget *parent)
    : QWidget(parent)
    , m_domainService(locate<DomainService>())
    , m_navigationService(locate<NavigationService>())
    , m_closeCallback(std::move(closeCallback))
{
    setObjectName(QStringLiteral("DomainBottomFieldModal"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 16);
    column->setSpacing(12);

    SexyTextFieldOptions options;
    options.label = QStringLiteral("Server Base URL");
    options.inputType = TextInputType::Url;
    options.textColor = QColor::fromRgba(AppTheme::kDarkGrey);
    options.borderColor = QColor::fromRgba(AppTheme::kLightGrey);
    // The submitted text is ignored: saveDomain() reads the field itself, so Enter and the button
    // share one path.
    options.onSubmitted = [this](const QString &) {
        Async::startDetached(saveDomain(), QStringLiteral("DomainBottomFieldModal@saveDomain"));
    };
    m_domainField = new SexyTextField(options, this);
    m_domainField->setObjectName(QStringLiteral("domainField"));
    column->addWidget(m_domainField);

    const QColor dark = QColor::fromRgba(AppTheme::kDarkGrey);
    m_saveButton = new CustomButton(
        QStringLiteral("Speichern"),
        [this] { Async::startDetached(saveDomain(), QStringLiteral("DomainBottomFieldModal@saveDomain")); },
        Qt::white, dark, false, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_saveButton);

    m_resetButton = new CustomButton(
        QStringLiteral("Reset"),
        [this] { Async::startDetached(resetDomain(), QStringLiteral("DomainBottomFieldModal@resetDomain")); },
        Qt::white, dark, false, this);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    column->addWidget(m_resetButton);

    // Comes last because a QCoro task runs at once up to its first suspension: loadDomain() may
    // set the text before the constructor returns, and the field must exist by then.
    Async::startDetached(loadDomain(), QStringLiteral("DomainBottomFieldModal@loadDomain"));
}

QCoro::Task<> DomainBottomFieldModal::loadDomain()
{
    QPointer<DomainBottomFieldModal> self(this);
    DomainService &domainService = m_domainService;
    QString domain = co_await domainService.getDomain();
    if (!self)
        co_return;
    // The production address is only displayed here; it is stored when the user saves.
    if (domain.isEmpty())
        domain = DomainService::productionBaseUrl();
    m_domainField->setText(domain);
}

// Checks the parsed URL but returns the typed text, changed only by the trim and the final slash:
// a path ending in "/app" comes back ending in "/app/". QUrl reports the scheme in lower case, so
// "HTTPS" passes, while a missing scheme or ftp gives none.
std::optional<QString> DomainBottomFieldModal::normalizedBaseUrl(const QString &typed)
{
    const QString text = typed.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        return std::nullopt;
    // Every call appends its path to the base URL, so it has to end in "/".
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

QCoro::Task<> DomainBottomFieldModal::saveDomain()
{
    QPointer<DomainBottomFieldModal> self(this);
    DomainService &domainService = m_domainService;
    QString domain = m_domainField->text().trimmed();
    // An empty text skips both checks, yet still reaches setDomain() and closes the sheet.
    if (!domain.isEmpty()) {
        const std::optional<QString> normalized = normalizedBaseUrl(domain);
        if (!normalized) {
            // Refused before it is stored: the sheet stays open for a correction.
            Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Ungültige Server-Adresse"), true),
                                 QStringLiteral("DomainBottomFieldModal@showSnackBar"));
            co_return;
        }
        if (QUrl(*normalized).scheme() == QStringLiteral("http")
            && !DomainService::allowsPlainHttp(QUrl(*normalized))) {
            // The password would cross the network in the clear.
            Async::startDetached(
                m_snackbarService.showSnackBar(
                    QStringLiteral("Unverschlüsselte Verbindung nur für diesen Rechner erlaubt"), true),
                QStringLiteral("DomainBottomFieldModal@showSnackBar"));
            co_return;
        }
        domain = *normalized;
    }
    // An empty text stores nothing.
    co_await domainService.setDomain(domain);
    if (!self)
        co_return;
    closeModal();
}

// The field has to be set first, because saveDomain() takes its text from there. The production
// address then passes through the same checks as a typed one.
QCoro::Task<> DomainBottomFieldModal::resetDomain()
{
    m_domainField->setText(DomainService::productionBaseUrl());
    co_await saveDomain();
}

void DomainBottomFieldModal::closeModal()
{
    if (m_closeCallback)
        m_closeCallback();
    // A notice shown above the sheet (a refused address) must not be what
    // closes instead of the sheet: close the sheet's own route when the
    // sheet is on the stack, otherwise go back.
    if (!BottomSheetRoute::closeHolding(this))
        m_navigationService.navigateBack();
}
