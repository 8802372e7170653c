#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPrinter;

// What the system print dialog is handed for one job.
struct PdfPrintRequest
{
    QString jobName;
    QPageLayout pageLayout;
    QByteArray document;
    int pageCount = 0;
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
    };

    // Opens the print dialog with the initial page layout and completes when
    // it has closed. The dialog is created only here, when printing starts.
    static QCoro::Task<Outcome> layoutPdf(QString jobName, QByteArray document, QPageLayout initialLayout);

    // Draws the document onto the printer: each page fitted into the
    // printer's paintable area, on white. Honours a page range chosen in the
    // dialog. False, and nothing drawn, when the bytes are not a PDF.
    static bool printDocument(const QByteArray &document, QPrinter &printer);

    // Tests: the handler receives what the dialog would get instead of a
    // dialog being opened. An empty handler restores the real dialog.
    using DialogHandler = std::function<void(const PdfPrintRequest &)>;
    static void setDialogHandlerForTests(DialogHandler handler);
};
