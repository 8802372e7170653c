#pragma once

#include "engine/door/shift.h"
#include "platform/clock.h"
#include "services/scanner_input_service.h"
#include "sim_event_server.h"
#include "sim_offline_book.h"

#include <QStringList>

#include <memory>

// One door against the simulated server, driven by hand: each call waits
// until the test answers it.
class DoorFixture
{
public:
    DoorFixture();
    ~DoorFixture() { shift.reset(); }

    static QString ticket(const QString &visitorId, const QString &query = {})
    {
        return QStringLiteral("https://sim.test/checkin/") + visitorId + query;
    }
    void setModes(CheckinMode checkin, EscortCheckinMode escort);
    // The shift ends and a new one starts (a logout, an account switch).
    void newShift();

    // The oldest open call of a kind, or nullptr.
    SimEventServer::Call *openCall(SimEventServer::Call::Kind kind, const QString &visitorId = {});
    // Answers the oldest open call of that kind as `delivery` says; false
    // when there is none.
    bool answer(SimEventServer::Call::Kind kind, SimEventServer::Delivery delivery = SimEventServer::Delivery::Answer,
                const QString &visitorId = {});
    // Answers every call until none is left.
    void answerAll();
    int changesSent(const QString &visitorId = {}) const
    {
        return visitorId.isEmpty() ? m_changes : m_changesOf.value(visitorId);
    }

    TestClock clock;
    SimEventServer server;
    SimOfflineBook offline {server};
    ScannerSettings settings;
    std::unique_ptr<Shift> shift;
    QStringList notices;
    QStringList detailsOpened;

private:
    class NoPrinter final : public BadgePrinter
    {
    public:
        void print(const QString &, const QString &, BadgeDelivery,
                   std::function<void(BadgePrintOutcome)> done) override
        {
            done(BadgePrintOutcome {BadgePrintOutcome::Kind::Printed, {}});
        }
    };
    NoPrinter m_printer;
    GuestListRules m_rules;
    int m_changes = 0;
    QHash<QString, int> m_changesOf;
};
