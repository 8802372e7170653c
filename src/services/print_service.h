#pragma once

#include "logging.h"
#include "platform/pdf_printer.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QPageLayout>
#include <QString>

struct HttpReply;

// Fetches a PDF and hands it to the system print dialog. Callers start the
// two print operations without waiting for them.
class PrintService
{
public:
    PrintService();

    // GET without added headers (the name badge after a check-in).
    QCoro::Task<> printUsingPrinting(QString url, PrintDelivery delivery = PrintDelivery::Dialog);
    // GET with the sign-in header (tickets and name tags).
    QCoro::Task<> printUsingPrintingWithAuth(QString url);

    // The dialog's initial page: A4 with 2 cm margins on every side.
    static QPageLayout initialPageLayout();
    // The body as text, decoded by the charset the content type names
    // (Latin-1 when it names none or one that is unknown).
    static QString bodyAsText(const HttpReply &reply);

private:
    QCoro::Task<> printFetched(HttpReply reply, PrintDelivery delivery = PrintDelivery::Dialog);

    AuthTokenService &m_authTokenService;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
