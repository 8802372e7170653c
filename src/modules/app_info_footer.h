#pragma once

#include "logging.h"

#include <QString>
#include <QWidget>

class AccountApiService;
class DomainService;
class QLabel;

// The small grey lines at the foot of the menu that a support call starts
// with: the app's version, the signed-in user, the agency and the server
// address. User and agency come from the server when the footer is made;
// where they cannot be had, the lines say so instead of showing a notice.
class AppInfoFooter : public QWidget
{
    Q_OBJECT
public:
    AppInfoFooter(AccountApiService &accountApiService, DomainService &domainService, QWidget *parent = nullptr);

    QString versionText() const;
    QString userText() const;
    QString agencyText() const;
    QString serverText() const;

    // Asks the server again, for example after the account was switched.
    void reload();

    // Shown while the server has not answered, and where it gave no answer.
    static inline const QString kLoading = QStringLiteral("…");
    static inline const QString kUnknown = QStringLiteral("nicht verfügbar");

Q_SIGNALS:
    // Every line holds its final text.
    void loaded();

private:
    QLabel *addLine(const QString &objectName);
    void showAccount(const QString &user, const QString &agency);

    AccountApiService &m_accountApiService;
    DomainService &m_domainService;
    QLabel *m_version = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_agency = nullptr;
    QLabel *m_server = nullptr;
    int m_generation = 0;
    ClassLog log;
};
