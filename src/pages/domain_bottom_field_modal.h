#pragma once

#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class CustomButton;
class DomainService;
class NavigationService;
class SexyTextField;

// The server sheet of the login screen: the base URL of the server, saved
// with "Speichern" (or Enter) and set back to the production server with
// "Reset". Only an http or https address with a host is stored, with a "/"
// added where it is missing; anything else is refused with an error notice
// and the sheet stays open. Closing calls the login screen's callback, then
// closes the sheet.
class DomainBottomFieldModal : public QWidget
{
    Q_OBJECT
public:
    explicit DomainBottomFieldModal(std::function<void()> closeCallback = {}, QWidget *parent = nullptr);

    QCoro::Task<> loadDomain();
    QCoro::Task<> saveDomain();
    QCoro::Task<> resetDomain();
    void closeModal();

    // The base URL to store for a typed address: http or https with a host,
    // ending in "/"; none for anything else.
    static std::optional<QString> normalizedBaseUrl(const QString &typed);

private:
    DomainService &m_domainService;
    NavigationService &m_navigationService;
    SnackbarService m_snackbarService;
    std::function<void()> m_closeCallback;
    SexyTextField *m_domainField;
    CustomButton *m_saveButton;
    CustomButton *m_resetButton;
};
