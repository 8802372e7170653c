#pragma once

#include "logging.h"
#include "platform/pdf_printer.h"
#include "platform/print_setup.h"
#include "platform/print_worker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>

// What came of one document handed to the print path.
struct PrintOutcome
{
    enum class Kind {
        Printed,
        // The dialog was closed without printing.
        Cancelled,
        // The printer, CUPS or the rendering failed; `failure` says why.
        Failed,
        // The bytes were no document (the server's error body).
        NothingToPrint,
    };
    Kind kind = Kind::Cancelled;
    QString failure;
};

// The line of print jobs of the whole app, in the order they were asked
// for. Each takes its place when it is asked for, before its document has
// arrived, so a badge never overtakes an earlier one. At most one print
// dialog is open, for the job at the head of the line; the jobs behind it
// wait, and the dialog says how many. A job in "Direkt drucken" goes to the
// stored badge printer without a dialog; while none is stored, its dialog
// chooses one and stores it (preference "badge_printer"), and later jobs use
// it, also after a restart. The printing itself runs on the print worker.
class PrintQueue : public QObject
{
    Q_OBJECT
public:
    static inline const QString kBadgePrinterKey = QStringLiteral("badge_printer");

    PrintQueue();

    // Takes the next place in line; the document follows with supply().
    quint64 reserve(QString jobName, PrintDelivery delivery);
    void supply(quint64 id, QByteArray document);
    // Nothing to print for this place (its document could not be fetched).
    void withdraw(quint64 id);
    // Completes when the job has ended.
    QCoro::Task<PrintOutcome> outcome(quint64 id);

    // "Drucker ändern": a dialog that only chooses the badge printer, in
    // line like a job. True when one was chosen.
    QCoro::Task<bool> chooseBadgePrinter();
    // The printer of "Direkt drucken", from the preferences.
    static std::optional<PrintSetup> badgePrinter();
    static void storeBadgePrinter(PrintSetup setup);

    // Jobs in line that have not reached the printer or a dialog.
    int waitingCount() const;

    // The dialog's first page: A4 with 2 cm margins on every side.
    static QPageLayout initialPageLayout();

    // A job as the log names it: "Badge 3", never with the guest's name.
    static QString logName(quint64 id);
    // The title a job gets at the printer when no dialog showed its name to
    // staff: "Namensschild 3".
    static QString unnamedTitle(quint64 id);

Q_SIGNALS:
    void jobEnded(quint64 id, const PrintOutcome &outcome);
    void badgePrinterChanged();

private:
    struct Job
    {
        enum class State { Fetching, Ready, Withdrawn, InDialog };
        quint64 id = 0;
        QString jobName;
        PrintDelivery delivery = PrintDelivery::Dialog;
        State state = State::Fetching;
        QByteArray document;
        // "Drucker ändern": no document.
        bool choosesPrinterOnly = false;
    };

    void pump();
    void toWorker(const Job &job, PrintSetup setup, bool shownInDialog);
    QCoro::Task<> runDialog(Job job);
    void end(quint64 id, PrintOutcome outcome);
    void onWorkerEnded(const PrintJobResult &result);
    Job *find(quint64 id);
    void updateDialogWaiting();

    std::deque<Job> m_line;
    quint64 m_nextId = 0;
    // Outcomes not yet taken by outcome().
    QHash<quint64, PrintOutcome> m_ended;
    ClassLog log;
};

Q_DECLARE_METATYPE(PrintOutcome)
