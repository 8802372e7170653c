#pragma once

#include <QPageLayout>
#include <QString>

#include <optional>

class QPrinter;

// Where a print job goes and how its pages are laid out: what staff chose in
// the print dialog. The badge printer of "Direkt drucken" is one of these,
// kept in the preferences.
struct PrintSetup
{
    QString printerName;
    // A PDF file instead of a printer ("Print to file" in the dialog).
    QString outputFileName;
    QPageLayout pageLayout;
    int copies = 1;
    // Pages chosen in the dialog for one job, counted from 1; 0 for all.
    // Never stored: every badge prints whole.
    int fromPage = 0;
    int toPage = 0;

    bool isValid() const { return !printerName.isEmpty() || !outputFileName.isEmpty(); }
    bool toFile() const { return !outputFileName.isEmpty(); }

    // What an accepted dialog left in its printer.
    static PrintSetup fromPrinter(const QPrinter &printer);
    void applyTo(QPrinter &printer) const;

    // The stored form, a JSON object; a text that is not one gives nothing.
    QString toStoredText() const;
    static std::optional<PrintSetup> fromStoredText(const QString &text);

    // For the settings screen: "Empfang (A6, Hochformat, 2 Kopien)".
    QString description() const;
};
