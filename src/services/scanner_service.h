#pragma once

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

    // Never fails: every failure becomes a failure result. No result when the
    // guest details screen was opened instead.
    QCoro::Task<std::optional<ScanResult>> submitScan(QString text);

    void navigateToGuestDetails(const QString &visitorId);

    // Completes a scan whose check-in/out answer was lost: reads the
    // registration and sends only the persons of its request that the server
    // does not have in the wanted state yet. Persons already there count as
    // done, so nobody is checked in (or out) twice.
    QCoro::Task<ScanResult> retryCheckInOut(ScanResult previous);

private:
    // Whom the scan changes, by its settings and guest list; fails with the
    // refusal when nobody would change.
    CheckInOutList plannedChange(const ScanResult &result) const;
    // Reads what the server stored of the scan's request; `sendMissing`
    // sends the rest, otherwise a rest leaves the scan unconfirmed.
    QCoro::Task<ScanResult> confirmCheckInOut(ScanResult result, bool sendMissing);
    // The check-in/out step of a scan whose guest list is formed (and marked
    // in explicit-guest mode).
    QCoro::Task<ScanResult> sendCheckInOut(ScanResult result);
    // The failure result of `error`; a lost server gives its own text and
    // `lossIfUnreached`.
    ScanResult failed(ScanResult result, std::exception_ptr error, ConnectionLoss lossIfUnreached) const;

    ScannerSettingsService &m_scannerSettingsService;
    ScannerInputService &m_scannerInputService;
    CheckInService &m_checkInService;
    NavigationService &m_navigationService;
    ClassLog log;
};
