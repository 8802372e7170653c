#include "pages/domain_bottom_field_modal.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/sexy_textfield.h"
#include "platform/async.h"
#include "services/domain_service.h"
#include "services/navigation_service.h"

#include <QLabel>
#include <QPointer>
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
    options.focusBorderColor = QColor::fromRgba(AppTheme::kGreen);
    options.focusBorderWidth = 2.0;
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

    Async::startDetached(loadDomain(), QStringLiteral("DomainBottomFieldModal@loadDomain"));
}

QCoro::Task<> DomainBottomFieldModal::loadDomain()
{
    QPointer<DomainBottomFieldModal> self(this);
    DomainService &domainService = m_domainService;
    QString domain = co_await domainService.getDomain();
    if (!self)
        co_return;
    if (domain.isEmpty())
        domain = DomainService::productionBaseUrl();
    m_domainField->setText(domain);
}

QCoro::Task<> DomainBottomFieldModal::saveDomain()
{
    QPointer<DomainBottomFieldModal> self(this);
    DomainService &domainService = m_domainService;
    // Stored as typed; an empty text stores nothing.
    co_await domainService.setDomain(m_domainField->text());
    if (!self)
        co_return;
    closeModal();
}

QCoro::Task<> DomainBottomFieldModal::resetDomain()
{
    m_domainField->setText(DomainService::productionBaseUrl());
    co_await saveDomain();
}

void DomainBottomFieldModal::closeModal()
{
    if (m_closeCallback)
        m_closeCallback();
    m_navigationService.navigateBack();
}
