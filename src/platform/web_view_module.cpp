#include "platform/web_view_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

#include <algorithm>

// Exported by QtGui, declared only in one of its private headers.
void qt_gl_set_global_share_context(QOpenGLContext *context);
QOpenGLContext *qt_gl_global_share_context();

namespace {

QStringList &searchOverride()
{
    static QStringList directories;
    return directories;
}

// The module's factory once it is loaded. A failed attempt is tried again at
// the next page: it costs little and a later one may find what was missing.
CreateEmbeddedWebPage &loadedFactory()
{
    static CreateEmbeddedWebPage factory = nullptr;
    return factory;
}

// The context lives as long as the process: QtWebEngine holds on to it until
// its own shutdown, which runs after every object of ours is gone.
bool createGlobalShareContext(QString *failure)
{
    if (qt_gl_global_share_context())
        return true;
    auto *context = new QOpenGLContext;
    if (!context->create()) {
        delete context;
        *failure = QStringLiteral("no usable OpenGL context");
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

QLibrary *&keptLibrary()
{
    static QLibrary *library = nullptr;
    return library;
}

CreateEmbeddedWebPage loadModule(QString *failure)
{
    QStringList tried;
    for (const QString &directory : WebViewModule::searchDirectories()) {
        const QString path = QDir(directory).filePath(WebViewModule::fileName());
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: QtWebEngine keeps threads and handlers of its own
        // that must not lose their code. The handle is kept for the process.
        auto *library = new QLibrary(path);
        const auto create = reinterpret_cast<CreateEmbeddedWebPage>(library->resolve(kCreateEmbeddedWebPageSymbol));
        if (create) {
            keptLibrary() = library;
            return create;
        }
        tried << path + QStringLiteral(": ") + library->errorString();
        delete library;
    }
    *failure = tried.isEmpty()
        ? QStringLiteral("%1 not found in %2")
              .arg(WebViewModule::fileName(), WebViewModule::searchDirectories().join(QStringLiteral(", ")))
        : tried.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace

QString WebViewModule::fileName()
{
    return QStringLiteral("vantora_webview.so");
}

QStringList WebViewModule::searchDirectories()
{
    if (!searchOverride().isEmpty())
        return searchOverride();
    const QString binaryDir = QCoreApplication::applicationDirPath();
    return {binaryDir, QDir::cleanPath(binaryDir + QStringLiteral("/" VANTORA_WEBVIEW_DIR_FROM_BIN)),
            QStringLiteral(VANTORA_WEBVIEW_INSTALL_DIR)};
}

void WebViewModule::setSearchDirectoriesForTests(const QStringList &directories)
{
    searchOverride() = directories;
}

std::unique_ptr<EmbeddedWebPage> WebViewModule::createPage(QWidget *parent, EmbeddedWebPage::Listener *listener,
                                                           EmbeddedWebPage::Settings settings, QString *failure)
{
    CreateEmbeddedWebPage &create = loadedFactory();
    if (!create && createGlobalShareContext(failure))
        create = loadModule(failure);
    if (!create)
        return nullptr;
    return std::unique_ptr<EmbeddedWebPage>(create(parent, listener, settings));
}

bool WebViewModule::isLoaded()
{
    return loadedFactory() != nullptr;
}

bool WebViewModule::isInstalled()
{
    const QStringList directories = searchDirectories();
    return std::any_of(directories.begin(), directories.end(), [](const QString &directory) {
        return QFileInfo::exists(QDir(directory).filePath(fileName()));
    });
}
