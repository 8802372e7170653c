/*
 * Downloads a document and sees it through the print line. Both print coroutines reserve a place,
 * fetch, and pass the reply to printFetched(), which either withdraws the place and tells staff
 * why, or supplies the bytes and awaits the queue's outcome. Once a place is reserved, each path
 * has to reach supply() or withdraw(), because a place left fetching holds up the jobs behind it.
 */
#include "services/print_service.h"

#include "locator.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/pdf_printer.h"
#include "platform/transport_error_text.h"
#include "services/bearer_api.h"
#include "services/print_queue.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
const QString kNothingToPrint = QStringLiteral("Kein Namenschild zum drucken verfügbar");
const QString kJobName = QStringLiteral("Document");

std::optional<QByteArray> charsetOf(const QByteArray &contentType)
{
    // The quotes are optional and the name ends at a quote, semicolon or space: text/html;
    // Charset="UTF-8" gives UTF-8.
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
    , m_queue(locate<PrintQueue>())
{
    log.init(QStringLiteral("PrintService"), QStringLiteral("initLog(): Ready to Log!"));
}

QString PrintService::badgeJobName(const QString &guestName)
{
    // A name of nothing but spaces counts as no name.
    const QString name = guestName.trimmed();
    return name.isEmpty() ? QStringLiteral("Namensschild") : QStringLiteral("Namensschild – ") + name;
}

QString PrintService::bodyAsText(const HttpReply &reply)
{
    if (const std::optional<QByteArray> charset = charsetOf(reply.header("Content-Type"))) {
        QStringDecoder decoder(charset->constData());
        if (decoder.isValid())
            return decoder.decode(reply.body);
    }
    // Latin-1 turns each byte into one character, so even the binary bytes of a PDF can be
    // searched as text.
    return QString::fromLatin1(reply.body);
}

QCoro::Task<PrintOutcome> PrintService::printUsingPrinting(QString url, PrintDelivery delivery, QString jobName)
{
    log.info(QStringLiteral("printUsingPrinting(): ") + url);
    PrintQueue &queue = m_queue;
    const quint64 place = queue.reserve(jobName.isEmpty() ? kJobName : jobName, delivery);
    HttpReply reply;
    try {
        reply = co_await HttpClient::get(url, {}, CallKind::Document);
    } catch (...) {
        // Frees the place before the caller sees the exception, so the jobs behind it can go on.
        queue.withdraw(place);
        throw;
    }
    co_return co_await printFetched(place, std::move(reply));
}

QCoro::Task<PrintOutcome> PrintService::printUsingPrintingWithAuth(QString url, QString jobName)
{
    log.info(QStringLiteral("printUsingPrintingWithAuth(): ") + url);
    PrintQueue &queue = m_queue;
    // Reserved before the token is requested, so a slow sign-in does not cost the document its
    // turn.
    const quint64 place = queue.reserve(jobName.isEmpty() ? kJobName : jobName, PrintDelivery::Dialog);
    HttpReply reply;
    try {
        // Inside the try block, so a token that cannot be had gives the place back just as a
        // failed download does.
        const AuthToken token = co_await m_authTokenService.getAuthToken();
        // The address is absolute; the headers are those of every bearer call.
        const HttpHeaders headers = BearerApi::headers(token, QByteArrayLiteral("application/json"));
        reply = co_await HttpClient::get(url, headers, CallKind::Document);
    } catch (...) {
        queue.withdraw(place);
        throw;
    }
    co_return co_await printFetched(place, std::move(reply));
}

QCoro::Task<PrintOutcome> PrintService::printFetched(quint64 place, HttpReply reply)
{
    PrintQueue &queue = m_queue;
    // The network in front of the server answered: staff must act on it.
    if (reply.status == 407 || reply.status == 511) {
        log.info(QStringLiteral("printFetched(): no document, the network answered ") + QString::number(reply.status));
        // The result is returned directly from here on: a withdrawn place never gets an entry in
        // the queue's outcomes, so awaiting one would not complete.
        queue.withdraw(place);
        const QString text =
            reply.status == 407 ? TransportErrorText::forProxyLogin() : TransportErrorText::forNetworkLogin();
        // Detached, so the caller gets its result without waiting for the message to finish.
        Async::startDetached(m_snackbarService.showSnackBar(text, true), QStringLiteral("showSnackBar"));
        co_return PrintOutcome {PrintOutcome::Kind::NothingToPrint, {}};
    }
    // A web page instead of a document: the server has nothing to print.
    if (bodyAsText(reply).contains(QStringLiteral("doctype"))) {
        log.info(QStringLiteral("printFetched(): answer is a web page, status ") + QString::number(reply.status));
        queue.withdraw(place);
        Async::startDetached(m_snackbarService.showSnackBar(kNothingToPrint, true), QStringLiteral("showSnackBar"));
        co_return PrintOutcome {PrintOutcome::Kind::NothingToPrint, {}};
    }
    // Other status codes are not judged; the content decides. A 500 with a JSON body takes its
    // turn in line and ends as NothingToPrint when no pages are found in it.
    const int status = reply.status;
    // Moves the bytes out of the reply, so any look at the body, such as the web page check above,
    // has to come before this.
    queue.supply(place, std::move(reply.body));
    // For a document sent to the printer this completes only after the worker has reported, not
    // when the dialog closes.
    const PrintOutcome outcome = co_await queue.outcome(place);
    if (outcome.kind == PrintOutcome::Kind::NothingToPrint) {
        // An error body (JSON, plain text) would only give an empty dialog.
        log.info(QStringLiteral("printFetched(): answer is no PDF, status ") + QString::number(status));
        Async::startDetached(m_snackbarService.showSnackBar(kNothingToPrint, true), QStringLiteral("showSnackBar"));
    }
    co_return outcome;
}
