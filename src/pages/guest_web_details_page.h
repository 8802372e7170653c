#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class CustomWebView;
class DomainService;
class QLabel;
class QVBoxLayout;

// The guest web page ("/more"): a registration's guest page of the event
// service inside the application. "Lade Seite..." until the base URL is
// known, then the web view for the page, filling the screen.
class GuestWebDetailsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GuestWebDetailsPage(QString visitorId, QWidget *parent = nullptr);

    QString visitorId() const { return m_visitorId; }
    QString pageUrl() const { return m_pageUrl; }
    CustomWebView *webView() const { return m_webView; }

Q_SIGNALS:
    // The page URL is known and the web view exists.
    void webViewShown();

private:
    void showWebView(const QString &url);

    DomainService &m_domainService;
    QString m_visitorId;
    QString m_pageUrl;
    QVBoxLayout *m_layout;
    QLabel *m_loadingText;
    CustomWebView *m_webView = nullptr;
};
