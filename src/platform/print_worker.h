#pragma once

#include "platform/print_setup.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// One document for the printer.
struct PrintJob
{
    quint64 id = 0;
    // The job's name in the print system: "Namensschild – Anna Schmidt".
    QString jobName;
    QByteArray document;
    PrintSetup setup;
};

// What came of a job.
struct PrintJobResult
{
    quint64 id = 0;
    bool printed = false;
    // Why not, in German words: "Drucker „Empfang“ angehalten".
    QString failure;
    // How long the worker took, from the check of the queue to the job
    // handed to CUPS.
    qint64 workMs = 0;
};

// The printer's side of printing, on a thread of its own: the queue is
// checked with CUPS, the document is rendered with QtPdf and painted onto a
// QPrinter, and the job handed to CUPS. The UI thread never waits for it.
// Jobs run one after another in the order they were submitted; each ends in
// `jobEnded`, delivered on the thread of the connected receiver.
class PrintWorker : public QObject
{
    Q_OBJECT
public:
    static PrintWorker &instance();

    // From the UI thread; returns at once.
    void submit(PrintJob job);

    // The work of one job, on the calling thread.
    static PrintJobResult run(const PrintJob &job);
    // What keeps a CUPS queue from printing now ("" when nothing does).
    static QString queueProblem(const QString &printerName);

Q_SIGNALS:
    void jobEnded(const PrintJobResult &result);

private:
    PrintWorker();
    QObject *m_context;
};

Q_DECLARE_METATYPE(PrintJobResult)
