#pragma once

#include "platform/print_delivery.h"
#include "platform/print_setup.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// What the print dialog is handed for one job.
struct PdfPrintRequest
{
    // The dialog's title and the job's name: "Namensschild – Anna Schmidt".
    QString jobName;
    QPageLayout pageLayout;
    // Empty when the dialog only chooses the badge printer.
    QByteArray document;
    int pageCount = 0;
    PrintDelivery delivery = PrintDelivery::Dialog;
    // Jobs waiting behind this dialog, as it shows them.
    int waitingBehind = 0;
    // The printer the dialog starts on; none for the system's default.
    std::optional<PrintSetup> preset;
};

// How the print dialog closed.
struct PrintDialogAnswer
{
    bool accepted = false;
    // What staff chose, when accepted.
    PrintSetup setup;
};

// The PDF print path of the UI thread: the one print dialog (QPrintDialog)
// and the rendering of a document onto a printer (QtPdf), which callers run
// on the print worker. Every page is drawn from the same bytes, whatever
// paper the user chooses.
//
// At most one dialog is open at a time. Its windows (the dialog and any
// question it asks, such as whether to overwrite a file) never keep a
// scanner's keys: see isPrintWindow().
class PdfPrinter
{
public:
    // Opens the dialog and completes when it has closed. A real dialog is
    // created only here, when it is needed.
    static QCoro::Task<PrintDialogAnswer> askInDialog(PdfPrintRequest request);
    // The dialog open now tells how many jobs wait behind it.
    static void setWaitingBehind(int count);
    static bool isDialogOpen();
    // The text the dialog shows for `count` jobs behind it ("" for none).
    static QString waitingText(int count);

    // Whether a window belongs to the print path: a print dialog, or a
    // window opened by one (a question, the printer properties).
    static bool isPrintWindow(const QWidget *window);

    // The pages of a document; 0 when the bytes are no PDF.
    static int pageCount(const QByteArray &document);

    // Draws the document onto the printer: each page fitted into the
    // printer's paintable area, on white. Honours a page range chosen in the
    // dialog. NotAPdf, and nothing drawn, when the bytes are not a PDF;
    // Refused when the printer does not take the job.
    enum class Drawn { Done, NotAPdf, Refused };
    static Drawn printDocument(const QByteArray &document, QPrinter &printer);

    // Tests: the dialog is replaced by a double that is handed what the
    // dialog would get. It answers at once, or leaves the dialog open (no
    // answer) until answerOpenDialogForTests(). An empty double restores the
    // real dialog.
    using DialogDouble = std::function<std::optional<PrintDialogAnswer>(const PdfPrintRequest &)>;
    static void setDialogDoubleForTests(DialogDouble dialogDouble);
    // A double that records the request and cancels at once.
    using DialogHandler = std::function<void(const PdfPrintRequest &)>;
    static void setDialogHandlerForTests(DialogHandler handler);
    static void answerOpenDialogForTests(PrintDialogAnswer answer);
    // What the open dialog (the double's) shows now.
    static std::optional<PdfPrintRequest> openDialogForTests();
};
