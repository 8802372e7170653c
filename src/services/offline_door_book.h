#pragma once

#include "engine/door/door_ports.h"

class OfflineDoor;

// The door's local guest list and offline queue, as the shift reads them.
class OfflineDoorBook final : public DoorOfflineBook
{
public:
    explicit OfflineDoorBook(OfflineDoor &offline);

    bool isActive() override;
    bool isServiceKnownUnreachable() override;
    // By the server address of the shift and its ticket hosts.
    bool isServiceTicket(const QString &ticket) override;
    std::optional<OfflineRegistration> registration(const QString &visitorId) override;
    bool hasList() override;
    void findRegistration(const QString &visitorId, const GuestInfo &info,
                          std::function<void(std::optional<OfflineRegistration>)> done) override;
    bool admitsEvent(const QString &eventId) override;
    void admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done) override;
    QList<QueuedCheckIn> waiting() override;

private:
    OfflineDoor &m_offline;
};
