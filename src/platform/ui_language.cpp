#include "platform/ui_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace UiLanguage {

QLocale supportedLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

bool install(QCoreApplication &app)
{
    QLocale::setDefault(supportedLocale());
    // qtbase holds the texts of the widgets and of the print dialog
    // (Debian: qt6-translations-l10n).
    auto *translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        qInfo("Qt's German translations not found in %s", qPrintable(folder));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace UiLanguage
