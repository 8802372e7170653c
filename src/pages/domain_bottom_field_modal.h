#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class CustomButton;
class DomainService;
class NavigationService;
class SexyTextField;

// The server sheet of the login screen: the base URL of the server, saved
// with "Speichern" (or Enter) and set back to the production server with
// "Reset". Closing calls the login screen's callback, then closes the sheet.
class DomainBottomFieldModal : public QWidget
{
    Q_OBJECT
public:
    explicit DomainBottomFieldModal(std::function<void()> closeCallback = {}, QWidget *parent = nullptr);

    QCoro::Task<> loadDomain();
    QCoro::Task<> saveDomain();
    QCoro::Task<> resetDomain();
    void closeModal();

    SexyTextField *domainField() const { return m_domainField; }
    CustomButton *saveButton() const { return m_saveButton; }
    CustomButton *resetButton() const { return m_resetButton; }

private:
    DomainService &m_domainService;
    NavigationService &m_navigationService;
    std::function<void()> m_closeCallback;
    SexyTextField *m_domainField;
    CustomButton *m_saveButton;
    CustomButton *m_resetButton;
};
