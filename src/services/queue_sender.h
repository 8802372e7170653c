#pragma once

#include "entities/queued_check_in.h"
#include "logging.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class CheckInQueue;
class CheckInService;

// Sends the door's queue of offline check-ins to the server, oldest first,
// one at a time. An entry is marked sent only after the server's 2xx
// answer. An entry that went out before without an answer (or when the app
// died) is confirmed by reading the registration first: only persons the
// server does not have in the wanted state yet are sent, so nothing goes
// twice. A refusal of the server is a conflict; a lost server stops the run
// and leaves the rest waiting.
class QueueSender
{
public:
    struct Outcome
    {
        int sent = 0;
        QList<QueuedCheckIn> conflicts;
        // The run stopped at an entry whose call got no answer of the
        // service (or the sign-in expired); that entry and the rest wait.
        bool stopped = false;
        QString stopReason;
    };

    explicit QueueSender(CheckInQueue &queue);

    // Fails only when the queue's file cannot be written.
    QCoro::Task<Outcome> sendWaiting(QString owner);

private:
    enum class Step { Sent, Conflict, Stop };
    struct Sent
    {
        Step step = Step::Stop;
        // Why it was refused or stopped.
        QString message;
    };
    QCoro::Task<Sent> send(QueuedCheckIn entry);

    CheckInQueue &m_queue;
    ClassLog log;
};
