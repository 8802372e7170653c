/*
 * Prints door badges through the print service and translates between its types and those of the
 * door engine. print() completes the label path with the current domain and starts printBadge as a
 * detached coroutine, so it does not wait for the printing. The result comes back through `done`.
 */
#include "services/door_badge_printer.h"

#include "entities/failure.h"
#include "platform/async.h"
#include "services/domain_service.h"
#include "services/print_service.h"

namespace {

PrintDelivery printDeliveryOf(BadgeDelivery delivery)
{
    switch (delivery) {
    case BadgeDelivery::Direct:
        return PrintDelivery::Direct;
    case BadgeDelivery::DialogBeside:
        return PrintDelivery::DialogBeside;
    case BadgeDelivery::Dialog:
        return PrintDelivery::Dialog;
    }
    // Reached only by a value outside the enumerators above.
    return PrintDelivery::Dialog;
}

QCoro::Task<> printBadge(PrintService &printService, QString url, PrintDelivery delivery, QString jobName,
                         std::function<void(BadgePrintOutcome)> done)
{
    // The place in line is taken before anything is awaited: badges print in
    // the order their check-ins were answered.
    QCoro::Task<PrintOutcome> printing = printService.printUsingPrinting(url, delivery, jobName);
    BadgePrintOutcome outcome;
    try {
        // The exception of a failed job comes out at this await, not at the call above, so this is
        // the line the try has to enclose.
        const PrintOutcome printed = co_await std::move(printing);
        switch (printed.kind) {
        case PrintOutcome::Kind::Printed:
            outcome.kind = BadgePrintOutcome::Kind::Printed;
            break;
        case PrintOutcome::Kind::Failed:
            outcome.kind = BadgePrintOutcome::Kind::Failed;
            outcome.failure = printed.failure;
            break;
        // Nothing to print is reported like a cancelled job, not as a failure.
        case PrintOutcome::Kind::Cancelled:
        case PrintOutcome::Kind::NothingToPrint:
            outcome.kind = BadgePrintOutcome::Kind::Cancelled;
            break;
        }
    } catch (const Failure &failure) {
        outcome.kind = BadgePrintOutcome::Kind::Failed;
        outcome.failure = QStringLiteral("Namensschild nicht geladen (")
            + failure.message().value_or(failure.displayText()) + QStringLiteral(")");
    }
    // Called outside the try, so an exception from the callback is not reported as a badge that
    // failed to load.
    done(outcome);
}

} // namespace

DoorBadgePrinter::DoorBadgePrinter(PrintService &printService)
    : m_printService(printService)
{
}

void DoorBadgePrinter::print(const QString &labelPath, const QString &guestName, BadgeDelivery delivery,
                             std::function<void(BadgePrintOutcome)> done)
{
    // The coroutine has its own strings and callback but only a reference to the print service,
    // which must outlive the job.
    Async::startDetached(printBadge(m_printService, DomainService::currentDomain() + labelPath,
                                    printDeliveryOf(delivery), PrintService::badgeJobName(guestName), std::move(done)),
                         QStringLiteral("DoorBadgePrinter@print"));
}
