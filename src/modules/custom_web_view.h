#pragma once

#include "logging.h"
#include "platform/embedded_web_page.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class AuthTokenService;
class CustomButton;
class NavigationService;
class QLabel;
class QPushButton;

// A web page inside the application: the view for one URL, sent with the
// given request headers, under a white loading cover while it loads, and an
// error view with a reload button when loading fails.
//
// The view itself comes from the web-view module, which is loaded on the
// first page of the process and blocks the UI for a moment: the loading
// state is shown first and the view is created from a short timer.
class CustomWebView : public QWidget, private EmbeddedWebPage::Listener
{
    Q_OBJECT
public:
    struct Flags
    {
        bool javaScript = false; // the page may run scripts
        bool localStorage = false; // the page may keep data in local storage
        bool backButton = false; // the back button, and Escape, leave the page, also while it loads
    };

    // Time between showing the loading state and creating the view.
    static constexpr int kCreateDelayMs = 50;

    CustomWebView(QString url, QMap<QString, QString> headers, Flags flags, AuthTokenService &authTokenService,
                  NavigationService &navigationService, QWidget *parent = nullptr);
    ~CustomWebView() override;

    QString url() const { return m_url; }
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    bool showBackButton() const { return m_showBackButton; }
    QColor backgroundColor() const { return m_backgroundColor; }

    // The embedded view, or nullptr while none exists.
    QWidget *webView() const;

    void reload();
    void onBackButtonPressed();

Q_SIGNALS:
    // The view has been created (`created`) or could not be (the error view shows).
    void webViewCreated(bool created);
    // The loading state ended: the page is shown (`ok`) or the error view.
    void loadEnded(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initWebViewController();
    void pageLoadStarted() override;
    void pageLoadFinished(bool ok) override;
    void applyState();
    void buildLayers();

    QString m_url;
    QMap<QString, QString> m_headers;
    Flags m_flags;
    // Taken from the registry like every page's services; no page shown here
    // is sent the token.
    AuthTokenService &m_authTokenService;
    NavigationService &m_navigationService;

    bool m_isLoading = true;
    bool m_hasError = false;
    bool m_showBackButton = false;
    QColor m_backgroundColor;
    bool m_isDisposed = false;
    // The web-view package is not installed: the error view says so.
    bool m_moduleMissing = false;

    QWidget *m_pageLayer = nullptr;
    QLabel *m_placeholder = nullptr;
    QWidget *m_cover = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorMessage = nullptr;
    CustomButton *m_reloadButton = nullptr;
    QPushButton *m_backButton = nullptr;
    std::unique_ptr<EmbeddedWebPage> m_page;
    QTimer m_createTimer;
    ClassLog log;
};
