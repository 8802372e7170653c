/*
 * Puts two registrations of one event on the simulated server and connects a Shift to it, then
 * lets a test step through the calls by hand. The shift leaves its calls in the server's list,
 * where openCall() finds them, and answer() has the server handle and deliver one. newShift()
 * replaces only the shift, so server, settings, counters and collected notices carry over.
 */
#include "door_fixture.h"

using Call = SimEventServer::Call;

DoorFixture::DoorFixture()
{
    // r1: a guest alone; r2: a guest with two escorts; both of the gala.
    server.addRegistration({QStringLiteral("r1"), QStringLiteral("e1"), QStringLiteral("CONFIRMED"), {false}});
    server.addRegistration(
        {QStringLiteral("r2"), QStringLiteral("e1"), QStringLiteral("CONFIRMED"), {false, false, false}});
    settings.checkinMode = CheckinMode::checkIn;
    settings.escortCheckinMode = EscortCheckinMode::all;
    settings.printMode = PrintMode::Manual;
    // Counts a change when it is sent, so one whose answer is lost counts too.
    server.onChangeSent = [this](const Call &call) {
        ++m_changes;
        ++m_changesOf[call.visitorId];
    };
    newShift();
}

void DoorFixture::setModes(CheckinMode checkin, EscortCheckinMode escort)
{
    settings.checkinMode = checkin;
    settings.escortCheckinMode = escort;
}

void DoorFixture::newShift()
{
    static const ScannerInputService input;
    // The old shift ends before the new one is built, so two never exist side by side.
    shift.reset();
    ShiftParts parts {
        server, offline, m_printer, m_rules, input, clock, [this] { return settings; }, [this] { return settings; }};
    shift = std::make_unique<Shift>(std::move(parts), ClassLog {});
    QObject::connect(shift.get(), &Shift::notice, [this](const QString &text, bool) { notices << text; });
    QObject::connect(shift.get(), &Shift::detailsRequested,
                     [this](const QString &visitorId) { detailsOpened << visitorId; });
}

Call *DoorFixture::openCall(Call::Kind kind, const QString &visitorId)
{
    for (Call &call : server.calls()) {
        if (call.kind == kind && !call.delivered && (visitorId.isEmpty() || call.visitorId == visitorId))
            return &call;
    }
    return nullptr;
}

bool DoorFixture::answer(Call::Kind kind, SimEventServer::Delivery delivery, const QString &visitorId)
{
    Call *call = openCall(kind, visitorId);
    if (!call)
        return false;
    // An unreadable answer still means that the server acted; other deliveries leave the call
    // unhandled.
    const bool handles =
        delivery == SimEventServer::Delivery::Answer || delivery == SimEventServer::Delivery::Unreadable;
    if (handles && !call->handled)
        server.handle(*call);
    server.deliver(*call, delivery);
    server.prune();
    return true;
}

void DoorFixture::answerAll()
{
    // The search starts afresh each round, since a delivery may bring new calls; 100 rounds bound
    // it.
    for (int round = 0; round < 100; ++round) {
        Call *open = nullptr;
        for (Call &call : server.calls()) {
            if (!call.delivered) {
                open = &call;
                break;
            }
        }
        if (!open)
            return;
        if (!open->handled)
            server.handle(*open);
        server.deliver(*open, SimEventServer::Delivery::Answer);
        server.prune();
    }
}
