/*
 * Moves print jobs through a line whose head alone decides what happens next. reserve() appends a
 * job without bytes, supply() or withdraw() settles it, and pump() then hands a ready head to the
 * worker or starts its dialog coroutine. Results from the worker's signal and from the dialog meet
 * in end(), which keeps them in m_ended until outcome() takes them. A withdrawn job gets no
 * outcome, so whoever withdraws a place must not await one for it.
 */
#include "services/print_queue.h"

#include "platform/async.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QMarginsF>
#include <QPageSize>
#include <QtConcurrent>

PrintQueue::PrintQueue()
{
    qRegisterMetaType<PrintOutcome>();
    // Queued, so the slot runs from this object's event loop and touches m_ended on its thread,
    // whichever thread the worker emits from.
    connect(&PrintWorker::instance(), &PrintWorker::jobEnded, this, &PrintQueue::onWorkerEnded, Qt::QueuedConnection);
    log.init(QStringLiteral("PrintQueue"), QStringLiteral("initLog(): Ready to Log!"));
}

QPageLayout PrintQueue::initialPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20.0, 20.0, 20.0, 20.0),
                       QPageLayout::Millimeter);
}

std::optional<PrintSetup> PrintQueue::badgePrinter()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kBadgePrinterKey);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return PrintSetup::fromStoredText(*stored);
}

void PrintQueue::storeBadgePrinter(PrintSetup setup)
{
    // A page range belongs to one job, not to every badge.
    setup.fromPage = setup.toPage = 0;
    PreferencesStore::instance().setString(kBadgePrinterKey, setup.toStoredText());
}

// Ids rise by one from 1 and are shared with chooseBadgePrinter(), so 0 names no job. There is no
// pump() here because a job that is still fetching cannot advance; only the dialog's count
// changes.
quint64 PrintQueue::reserve(QString jobName, PrintDelivery delivery)
{
    Job job;
    job.id = ++m_nextId;
    job.jobName = std::move(jobName);
    job.delivery = delivery;
    m_line.push_back(std::move(job));
    updateDialogWaiting();
    return m_line.back().id;
}

void PrintQueue::supply(quint64 id, QByteArray document)
{
    // A second supply(), or one after withdraw(), is ignored and its bytes are dropped. The
    // pointer must not be used after pump(), which may remove that element from the line.
    if (Job *job = find(id); job && job->state == Job::State::Fetching) {
        job->document = std::move(document);
        job->state = Job::State::Ready;
        pump();
    }
}

void PrintQueue::withdraw(quint64 id)
{
    if (Job *job = find(id); job && job->state == Job::State::Fetching) {
        // Only marked here: pump() removes the job once it reaches the head. If job 4 is still
        // fetching, a withdrawn job 5 stays in the line until 4 has gone.
        job->state = Job::State::Withdrawn;
        pump();
    }
}

QCoro::Task<PrintOutcome> PrintQueue::outcome(quint64 id)
{
    // Looks before it waits, so an outcome that arrived before this call is returned at once.
    while (!m_ended.contains(id)) {
        // Several jobs end through the same signal; this one's comes in turn.
        co_await qCoro(this, &PrintQueue::jobEnded);
    }
    // Taking removes the entry, so each outcome can be collected once; a second caller with the
    // same id would keep waiting.
    co_return m_ended.take(id);
}

QCoro::Task<bool> PrintQueue::chooseBadgePrinter()
{
    Job job;
    job.id = ++m_nextId;
    job.jobName = QStringLiteral("Drucker für Namensschilder");
    job.delivery = PrintDelivery::Dialog;
    // Ready from the start, as there is no document to fetch, yet it still waits behind the jobs
    // already in line.
    job.state = Job::State::Ready;
    job.choosesPrinterOnly = true;
    const quint64 id = job.id;
    m_line.push_back(std::move(job));
    pump();
    const PrintOutcome ended = co_await outcome(id);
    // For this kind of job runDialog() uses Printed to mean that a printer was chosen; nothing
    // goes to the worker.
    co_return ended.kind == PrintOutcome::Kind::Printed;
}

int PrintQueue::waitingCount() const
{
    int waiting = 0;
    for (const Job &job : m_line) {
        // Fetching and Ready count. A line of InDialog, Fetching, Withdrawn, Ready gives 2.
        if (job.state != Job::State::InDialog && job.state != Job::State::Withdrawn)
            ++waiting;
    }
    return waiting;
}

PrintQueue::Job *PrintQueue::find(quint64 id)
{
    for (Job &job : m_line) {
        if (job.id == id)
            return &job;
    }
    return nullptr;
}

// Each pass removes the head or returns. With a withdrawn job, a ready direct job with a stored
// printer and a fetching job in line, the first two leave and the third ends the loop.
void PrintQueue::pump()
{
    while (!m_line.empty()) {
        Job &head = m_line.front();
        switch (head.state) {
        case Job::State::Fetching:
        // A fetching head holds back ready jobs behind it, which keeps the order, and a head in
        // its dialog keeps a second dialog from opening. supply(), withdraw() or the end of
        // runDialog() calls pump() again.
        case Job::State::InDialog:
            updateDialogWaiting();
            return;
        case Job::State::Withdrawn:
            m_line.pop_front();
            continue;
        case Job::State::Ready:
            break;
        }
        if (head.delivery == PrintDelivery::Direct && !head.choosesPrinterOnly) {
            if (std::optional<PrintSetup> setup = badgePrinter()) {
                // Moved out first, because head refers to the element that pop_front() destroys.
                const Job job = std::move(head);
                m_line.pop_front();
                toWorker(job, *setup, false);
                continue;
            }
        }
        // Set before the coroutine starts, since it runs at once up to its first suspension, and
        // waitingCount() or another pump() must already see this job as in its dialog.
        head.state = Job::State::InDialog;
        Async::startDetached(runDialog(head), QStringLiteral("PrintQueue@runDialog"));
        updateDialogWaiting();
        return;
    }
}

QString PrintQueue::logName(quint64 id)
{
    return QStringLiteral("Badge %1").arg(id);
}

QString PrintQueue::unnamedTitle(quint64 id)
{
    return QStringLiteral("Namensschild %1").arg(id);
}

void PrintQueue::toWorker(const Job &job, PrintSetup setup, bool shownInDialog)
{
    // The log and the printer's queue, which others may read, get no guest's
    // name; a job keeps its name only where staff saw it in the dialog.
    log.info(QStringLiteral("toWorker(): ") + logName(job.id) + QStringLiteral(" on ")
             + (setup.toFile() ? setup.outputFileName : setup.printerName));
    const QString title = shownInDialog ? job.jobName : unnamedTitle(job.id);
    PrintWorker::instance().submit(PrintJob {job.id, title, job.document, std::move(setup)});
}

// Takes the job by value, so its copy outlives the removal from m_line. After each co_await the
// queue may be gone, so self is checked before any member is used.
QCoro::Task<> PrintQueue::runDialog(Job job)
{
    QPointer<PrintQueue> self(this);
    PdfPrintRequest request;
    request.jobName = job.jobName;
    // A direct job gets here only when pump() found no stored badge printer.
    request.delivery = job.delivery == PrintDelivery::Direct ? PrintDelivery::DialogBeside : job.delivery;
    request.pageLayout = initialPageLayout();
    if (job.choosesPrinterOnly) {
        request.preset = badgePrinter();
    } else {
        // QtPdf reads the document on a pool thread: the UI thread renders
        // and parses no PDF.
        QFuture<int> counting =
            QtConcurrent::run([document = job.document] { return PdfPrinter::pageCount(document); });
        request.pageCount = co_await counting;
        if (!self)
            co_return;
        request.document = job.document;
    }
    PrintDialogAnswer answer;
    // A document with 0 pages opens no dialog and ends as NothingToPrint below.
    if (job.choosesPrinterOnly || request.pageCount > 0) {
        // Read after the page count, so jobs that joined the line meanwhile are included.
        request.waitingBehind = waitingCount();
        answer = co_await PdfPrinter::askInDialog(request);
        if (!self)
            co_return;
    }
    // Leaves the line before end() and pump(), so the next head is free to move.
    if (!m_line.empty() && m_line.front().id == job.id)
        m_line.pop_front();

    if (!job.choosesPrinterOnly && request.pageCount == 0) {
        end(job.id, PrintOutcome {PrintOutcome::Kind::NothingToPrint, {}});
    } else if (!answer.accepted) {
        end(job.id, PrintOutcome {PrintOutcome::Kind::Cancelled, {}});
    } else {
        // With jobs 1 and 2 both direct and no printer stored, job 1 asks and stores the answer
        // here, and the pump() below sends job 2 without a dialog.
        if (job.choosesPrinterOnly || job.delivery == PrintDelivery::Direct) {
            storeBadgePrinter(answer.setup);
            log.info(QStringLiteral("runDialog(): badge printer ") + answer.setup.description());
            emit badgePrinterChanged();
        }
        if (job.choosesPrinterOnly)
            end(job.id, PrintOutcome {PrintOutcome::Kind::Printed, {}});
        else
            toWorker(job, answer.setup, true);
    }
    // The line moves on without waiting for the printing; the outcome of a submitted job comes
    // later through onWorkerEnded().
    pump();
}

void PrintQueue::onWorkerEnded(const PrintJobResult &result)
{
    if (result.printed) {
        log.info(QStringLiteral("onWorkerEnded(): ") + logName(result.id) + QStringLiteral(" printed in ")
                 + QString::number(result.workMs) + QStringLiteral(" ms"));
        end(result.id, PrintOutcome {PrintOutcome::Kind::Printed, {}});
    } else {
        log.warning(QStringLiteral("onWorkerEnded(): ") + logName(result.id) + QStringLiteral(" failed: ")
                    + result.failure);
        end(result.id, PrintOutcome {PrintOutcome::Kind::Failed, result.failure});
    }
}

void PrintQueue::end(quint64 id, PrintOutcome outcome)
{
    // Stored before the signal, because an outcome() woken by it looks in m_ended.
    m_ended.insert(id, outcome);
    emit jobEnded(id, outcome);
}

void PrintQueue::updateDialogWaiting()
{
    PdfPrinter::setWaitingBehind(waitingCount());
}
