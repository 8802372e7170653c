#pragma once

#include "engine/door/scan_planner.h"
#include "entities/scan_result.h"
#include "logging.h"
#include "services/check_in_service.h"
#include "services/navigation_service.h"
#include "services/scanner_input_service.h"
#include "services/scanner_settings_service.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

// Turns one scanned ticket text into an outcome: reads the scanner settings
// and the ticket's explicit guest, looks the visitor up and, by the
// settings, checks guests in or out or opens the guest details screen.
class ScannerService
{
public:
    ScannerService();

    // A scan up to the point where its request would be sent.
    struct PlannedScan
    {
        enum class Step {
            // `result` holds the persons to change (requestedPersons).
            Ready,
            // `result` is final: a refusal or a failure.
            Done,
            // The guest details screen was opened instead.
            OpensDetails,
        };
        Step step = Step::Done;
        ScanResult result;
    };

    // Never fails: every failure becomes a failure result. No result when the
    // guest details screen was opened instead.
    QCoro::Task<std::optional<ScanResult>> submitScan(QString text);
    // submitScan in two steps, for the door to ask staff in between: the
    // lookup and the decision, then the request.
    QCoro::Task<PlannedScan> planScan(QString text);
    QCoro::Task<ScanResult> sendPlanned(ScanResult planned);
    void navigateToGuestDetails(const QString &visitorId);
    // The log handle of scan processing: the door writes the same lines.
    const ClassLog &classLog() const { return log; }

private:
    // Reads what the server stored of the scan's request; `sendMissing`
    // sends the rest, otherwise a rest leaves the scan unconfirmed.
    QCoro::Task<ScanResult> confirmCheckInOut(ScanResult result, bool sendMissing);
    // The failure result of `error`; a lost server gives its own text and
    // `lossIfUnreached`.
    ScanResult failed(ScanResult result, std::exception_ptr error, ConnectionLoss lossIfUnreached) const;

    ScannerSettingsService &m_scannerSettingsService;
    ScannerInputService &m_scannerInputService;
    CheckInService &m_checkInService;
    NavigationService &m_navigationService;
    ScanPlanner m_planner;
    ClassLog log;
};
