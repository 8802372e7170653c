#pragma once

#include "logging.h"
#include "platform/pdf_printer.h"
#include "services/auth_token_service.h"
#include "services/print_queue.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QPageLayout>
#include <QString>

struct HttpReply;

// Fetches a PDF and puts it in the print line (PrintQueue): the print dialog
// where staff pick the printer, or straight to the badge printer in "Direkt
// drucken". Its place in line is taken before the fetch, so documents print
// in the order they were asked for.
class PrintService
{
public:
    PrintService();

    // GET without added headers (the name badge after a check-in).
    // `jobName` names the job and its dialog ("Namensschild – Anna
    // Schmidt"); "Document" when empty. Completes when the job has ended.
    QCoro::Task<PrintOutcome> printUsingPrinting(QString url, PrintDelivery delivery = PrintDelivery::Dialog,
                                                 QString jobName = {});
    // GET with the sign-in header (tickets and name tags).
    QCoro::Task<PrintOutcome> printUsingPrintingWithAuth(QString url, QString jobName = {});

    // "Namensschild – Anna Schmidt"; "Namensschild" without a name.
    static QString badgeJobName(const QString &guestName);

    // The dialog's initial page: A4 with 2 cm margins on every side.
    static QPageLayout initialPageLayout() { return PrintQueue::initialPageLayout(); }
    // The body as text, decoded by the charset the content type names
    // (Latin-1 when it names none or one that is unknown).
    static QString bodyAsText(const HttpReply &reply);

private:
    QCoro::Task<PrintOutcome> printFetched(quint64 place, HttpReply reply);

    AuthTokenService &m_authTokenService;
    SnackbarService &m_snackbarService;
    PrintQueue &m_queue;
    ClassLog log;
};
