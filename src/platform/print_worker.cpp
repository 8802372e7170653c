#include "platform/print_worker.h"

#include "platform/cups_library.h"
#include "platform/pdf_printer.h"

#include <QDebug>
#include <QPrinter>
#include <QThread>

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kWorkerNice = 10;

QString quoted(const QString &name)
{
    return QStringLiteral("„") + name + QStringLiteral("“");
}

// Whether libcups's last call on this thread failed.
bool cupsCallFailed(const CupsLibrary &cups)
{
    return cups.lastError() >= IPP_STATUS_ERROR_BAD_REQUEST;
}

const QString kNoPrintSystem = QStringLiteral("Drucksystem nicht erreichbar");

PrintJobResult failed(quint64 id, QString why)
{
    return PrintJobResult {id, false, std::move(why)};
}

} // namespace

PrintWorker::PrintWorker()
{
    qRegisterMetaType<PrintJobResult>();
    // The thread runs as long as the process, like the network thread.
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("PrintWorker"));
    thread->start();
    m_context = new QObject;
    m_context->moveToThread(thread);
    // Rendering and compressing a badge takes a core for a while; the UI
    // thread goes first where both want one. (QThread's priorities change
    // nothing for ordinary threads on Linux; a thread's own nice value does.)
    QMetaObject::invokeMethod(
        m_context, [] { setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWorkerNice); }, Qt::QueuedConnection);
}

PrintWorker &PrintWorker::instance()
{
    static PrintWorker *worker = new PrintWorker;
    return *worker;
}

void PrintWorker::submit(PrintJob job)
{
    // Queued calls on one thread run in the order they were posted.
    QMetaObject::invokeMethod(
        m_context,
        [this, job = std::move(job)] {
            QElapsedTimer timer;
            timer.start();
            PrintJobResult result = run(job);
            result.workMs = timer.elapsed();
            emit jobEnded(result);
        },
        Qt::QueuedConnection);
}

QString PrintWorker::queueProblem(const QString &printerName)
{
    // "name/instance" is a saved set of options of the queue "name".
    const QStringList parts = printerName.split(QLatin1Char('/'));
    const QByteArray queue = parts.value(0).toLocal8Bit();
    const QByteArray instance = parts.value(1).toLocal8Bit();
    const CupsLibrary *cups = CupsLibrary::instance();
    if (!cups)
        return kNoPrintSystem;
    cups_dest_t *dest =
        cups->getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        const ipp_status_t error = cups->lastError();
        if (error == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || error == IPP_STATUS_ERROR_INTERNAL)
            return kNoPrintSystem;
        return QStringLiteral("Drucker ") + quoted(printerName) + QStringLiteral(" nicht gefunden");
    }
    const auto option = [cups, dest](const char *name) {
        return QString::fromUtf8(cups->getOption(name, dest->num_options, dest->options));
    };
    QString problem;
    // IPP printer-state 5: stopped (cupsdisable, or a fault the queue stopped on).
    if (option("printer-state") == QStringLiteral("5")) {
        problem = QStringLiteral("Drucker ") + quoted(printerName) + QStringLiteral(" angehalten");
        const QString message = option("printer-state-message");
        if (!message.isEmpty())
            problem += QStringLiteral(" (") + message + QStringLiteral(")");
    } else if (option("printer-is-accepting-jobs") == QStringLiteral("false")) {
        problem = QStringLiteral("Drucker ") + quoted(printerName) + QStringLiteral(" nimmt keine Aufträge an");
    }
    cups->freeDests(1, dest);
    return problem;
}

PrintJobResult PrintWorker::run(const PrintJob &job)
{
    const PrintSetup &setup = job.setup;
    if (!setup.isValid())
        return failed(job.id, QStringLiteral("kein Drucker gewählt"));
    if (!setup.toFile()) {
        if (QString problem = queueProblem(setup.printerName); !problem.isEmpty())
            return failed(job.id, problem);
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.jobName);
    setup.applyTo(printer);
    if (!setup.toFile() && printer.outputFormat() != QPrinter::NativeFormat) {
        // QPrinter does not know the queue (it went away meanwhile).
        return failed(job.id,
                      QStringLiteral("Drucker ") + quoted(setup.printerName) + QStringLiteral(" nicht gefunden"));
    }
    switch (PdfPrinter::printDocument(job.document, printer)) {
    case PdfPrinter::Drawn::NotAPdf:
        return failed(job.id, QStringLiteral("Namensschild nicht lesbar"));
    case PdfPrinter::Drawn::Refused:
        return failed(job.id,
                      setup.toFile() ? QStringLiteral("Datei kann nicht geschrieben werden")
                                     : QStringLiteral("Drucker nimmt den Auftrag nicht an"));
    case PdfPrinter::Drawn::Done:
        break;
    }
    // QPrinter hands the job to CUPS as the painter ends, on this thread,
    // and does not tell whether CUPS took it; libcups does.
    // queueProblem() above opened libcups for a job to a printer.
    if (const CupsLibrary *cups = CupsLibrary::instance(); !setup.toFile() && cups && cupsCallFailed(*cups)) {
        return failed(job.id,
                      QStringLiteral("CUPS lehnt den Auftrag ab: ") + QString::fromUtf8(cups->lastErrorString()));
    }
    return PrintJobResult {job.id, true, {}};
}
