#include "services/print_service.h"

#include "locator.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/pdf_printer.h"
#include "services/bearer_api.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
const QString kNothingToPrint = QStringLiteral("Kein Namenschild zum drucken verfügbar");
const QString kJobName = QStringLiteral("Document");

std::optional<QByteArray> charsetOf(const QByteArray &contentType)
{
    static const QRegularExpression pattern(QStringLiteral(R"(;\s*charset\s*=\s*"?([^";\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLatin1();
}
} // namespace

PrintService::PrintService()
    : m_authTokenService(locate<AuthTokenService>())
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("PrintService"), QStringLiteral("initLog(): Ready to Log!"));
}

QPageLayout PrintService::initialPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20.0, 20.0, 20.0, 20.0),
                       QPageLayout::Millimeter);
}

QString PrintService::bodyAsText(const HttpReply &reply)
{
    if (const std::optional<QByteArray> charset = charsetOf(reply.header("Content-Type"))) {
        QStringDecoder decoder(charset->constData());
        if (decoder.isValid())
            return decoder.decode(reply.body);
    }
    return QString::fromLatin1(reply.body);
}

QCoro::Task<> PrintService::printUsingPrinting(QString url, PrintDelivery delivery)
{
    log.info(QStringLiteral("printUsingPrinting(): ") + url);
    HttpReply reply = co_await HttpClient::get(url, {}, CallKind::Document);
    co_await printFetched(std::move(reply), delivery);
}

QCoro::Task<> PrintService::printUsingPrintingWithAuth(QString url)
{
    log.info(QStringLiteral("printUsingPrintingWithAuth(): ") + url);
    const AuthToken token = co_await m_authTokenService.getAuthToken();
    // The address is absolute; the headers are those of every bearer call.
    const HttpHeaders headers = BearerApi::headers(token, QByteArrayLiteral("application/json"));
    HttpReply reply = co_await HttpClient::get(url, headers, CallKind::Document);
    co_await printFetched(std::move(reply));
}

QCoro::Task<> PrintService::printFetched(HttpReply reply, PrintDelivery delivery)
{
    // A web page instead of a document: the server has nothing to print.
    if (bodyAsText(reply).contains(QStringLiteral("doctype"))) {
        log.info(QStringLiteral("printFetched(): answer is a web page, status ") + QString::number(reply.status));
        Async::startDetached(m_snackbarService.showSnackBar(kNothingToPrint, true), QStringLiteral("showSnackBar"));
        co_return;
    }
    const PdfPrinter::Outcome outcome = co_await PdfPrinter::layoutPdf(kJobName, reply.body, initialPageLayout(), delivery);
    if (outcome == PdfPrinter::Outcome::NotAPdf) {
        // An error body (JSON, plain text) would only give an empty dialog.
        log.info(QStringLiteral("printFetched(): answer is no PDF, status ") + QString::number(reply.status));
        Async::startDetached(m_snackbarService.showSnackBar(kNothingToPrint, true), QStringLiteral("showSnackBar"));
    }
}
