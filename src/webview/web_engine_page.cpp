// The web-view module: the only code that uses QtWebEngine. The application
// loads it the first time a web page opens, so that a start costs nothing
// of QtWebEngine.
#include "platform/embedded_web_page.h"

#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class WebEnginePage final : public EmbeddedWebPage
{
public:
    WebEnginePage(QWidget *parent, Listener *listener, Settings settings)
        : m_view(new QWebEngineView(parent))
    {
        m_view->setObjectName(QStringLiteral("embeddedWebView"));
        QWebEngineSettings *webSettings = m_view->settings();
        webSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, settings.javaScript);
        webSettings->setAttribute(QWebEngineSettings::LocalStorageEnabled, settings.localStorage);
        // Only the outcome of the latest load counts: a load that a newer
        // one replaced ends as "stopped" and is not reported.
        QObject::connect(m_view->page(), &QWebEnginePage::loadingChanged, m_view,
                         [listener](const QWebEngineLoadingInfo &info) {
                             switch (info.status()) {
                             case QWebEngineLoadingInfo::LoadStartedStatus:
                                 listener->pageLoadStarted();
                                 break;
                             case QWebEngineLoadingInfo::LoadSucceededStatus:
                                 listener->pageLoadFinished(true);
                                 break;
                             case QWebEngineLoadingInfo::LoadFailedStatus:
                                 listener->pageLoadFinished(false);
                                 break;
                             case QWebEngineLoadingInfo::LoadStoppedStatus:
                                 break;
                             }
                         });
    }

    ~WebEnginePage() override { delete m_view.data(); }

    QWidget *widget() const override { return m_view; }

    void load(const QUrl &url, const QMap<QString, QString> &headers) override
    {
        QWebEngineHttpRequest request(url);
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            request.setHeader(it.key().toUtf8(), it.value().toUtf8());
        m_view->load(request);
    }

private:
    QPointer<QWebEngineView> m_view;
};

} // namespace

extern "C" Q_DECL_EXPORT EmbeddedWebPage *vantora_create_web_page(QWidget *parent, EmbeddedWebPage::Listener *listener,
                                                                  EmbeddedWebPage::Settings settings)
{
    return new WebEnginePage(parent, listener, settings);
}
