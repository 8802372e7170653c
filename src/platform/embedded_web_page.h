#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

class QWidget;

// The boundary between the application and the web-view module
// (vantora_webview), which is loaded on first use. Only plain virtual calls
// cross it, so the application needs none of the module's symbols.
class EmbeddedWebPage
{
public:
    // Told about the page's main-frame loads.
    class Listener
    {
    public:
        virtual void pageLoadStarted() = 0;
        // `ok` is false when the page could not be loaded (no connection, an
        // HTTP error status, ...). A load that a newer one replaced is not
        // reported.
        virtual void pageLoadFinished(bool ok) = 0;

    protected:
        ~Listener() = default;
    };

    struct Settings
    {
        bool javaScript = true;
        bool localStorage = true;
    };

    virtual ~EmbeddedWebPage() = default;

    // The view, a child of the parent given at creation; deleted with this object.
    virtual QWidget *widget() const = 0;
    // Loads `url`, sending `headers` with the request.
    virtual void load(const QUrl &url, const QMap<QString, QString> &headers) = 0;
};

// The one function the module exports.
using CreateEmbeddedWebPage = EmbeddedWebPage *(*)(QWidget *parent, EmbeddedWebPage::Listener *listener,
                                                   EmbeddedWebPage::Settings settings);
inline constexpr const char kCreateEmbeddedWebPageSymbol[] = "vantora_create_web_page";
