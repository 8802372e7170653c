#pragma once

#include <QLocale>

class QCoreApplication;

// The languages of the user interface. The screens' texts are German
// literals; Qt formats numbers and dates by the one supported locale,
// English (United States), and speaks German in its own texts (standard
// buttons, the print dialog) by an explicit choice, not by the locale.
namespace UiLanguage {

QLocale supportedLocale();

// Makes the supported locale the process default and installs Qt's German
// translations on the application. False when no catalogue was found; Qt's
// texts then stay English.
bool install(QCoreApplication &app);

} // namespace UiLanguage
