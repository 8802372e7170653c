#pragma once

#include "platform/embedded_web_page.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Loads the web-view module (vantora_webview) the first time a web page is
// created and keeps it for the rest of the process. Until then no QtWebEngine
// library is mapped and no shared GL context exists.
//
// Just before the module is loaded, the process-wide shared GL context that
// QtWebEngine renders with is created here; without usable GL the module is
// never loaded (QtWebEngine would crash at its first view).
class WebViewModule
{
public:
    // The module's file name.
    static QString fileName();
    // Where the module is looked for, in order: beside the binary, then the
    // installation folder.
    static QStringList searchDirectories();
    // Looks only in these folders from now on (tests that run from another
    // folder than the application); an empty list restores the usual ones.
    static void setSearchDirectoriesForTests(const QStringList &directories);

    // A new page with its view as a child of `parent`, or nullptr when the
    // module cannot be used; `failure` then says why (English, for the log).
    static std::unique_ptr<EmbeddedWebPage> createPage(QWidget *parent, EmbeddedWebPage::Listener *listener,
                                                       EmbeddedWebPage::Settings settings, QString *failure);

    static bool isLoaded();
    // Whether the module's file is in one of the folders: a package
    // installation without the web-view package has none.
    static bool isInstalled();
};
