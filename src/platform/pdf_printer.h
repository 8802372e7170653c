#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPageLayout>
#include <QString>

#include <functional>

#include <optional>

class QPrinter;

// How a job reaches the printer.
enum class PrintDelivery {
    // The print dialog, which takes the keyboard.
    Dialog,
    // The print dialog beside the window, which keeps the keyboard: for a
    // dialog that opens by itself while scans go on.
    DialogBeside,
    // Straight on the printer last chosen in a dialog; the dialog (beside)
    // when none was chosen yet.
    Direct,
};

// What the system print dialog is handed for one job.
struct PdfPrintRequest
{
    QString jobName;
    QPageLayout pageLayout;
    QByteArray document;
    int pageCount = 0;
    PrintDelivery delivery = PrintDelivery::Dialog;
    // The printer of a direct job; empty for a dialog.
    QString printerName;
};

// The printer a dialog was accepted with, kept for direct printing.
struct ChosenPrinter
{
    QString printerName;
    // A PDF file instead of a printer, when the dialog chose one.
    QString outputFileName;
};

// The PDF print dialog: QtPdf renders the document, QPrintDialog picks the
// printer. Every page is drawn from the same bytes, whatever paper the user
// chooses in the dialog.
class PdfPrinter
{
public:
    enum class Outcome {
        NotAPdf,      // QtPdf cannot open the bytes; no dialog was shown
        DialogClosed, // printed or cancelled, it makes no difference
        PrintedDirectly,
    };

    // Opens the print dialog with the initial page layout and completes when
    // it has closed (or prints directly, by `delivery`). The dialog is
    // created only here, when printing starts.
    static QCoro::Task<Outcome> layoutPdf(QString jobName, QByteArray document, QPageLayout initialLayout,
                                          PrintDelivery delivery = PrintDelivery::Dialog);

    // The printer of the last accepted dialog in this run; none before.
    static std::optional<ChosenPrinter> lastChosenPrinter();
    static void rememberChosenPrinter(const QPrinter &printer);
    static void forgetChosenPrinter();

    // Draws the document onto the printer: each page fitted into the
    // printer's paintable area, on white. Honours a page range chosen in the
    // dialog. False, and nothing drawn, when the bytes are not a PDF.
    static bool printDocument(const QByteArray &document, QPrinter &printer);

    // Tests: the handler receives what the dialog would get instead of a
    // dialog being opened. An empty handler restores the real dialog.
    using DialogHandler = std::function<void(const PdfPrintRequest &)>;
    static void setDialogHandlerForTests(DialogHandler handler);
};
