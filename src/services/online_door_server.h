#pragma once

#include "engine/door/door_ports.h"

class CheckInService;

// The door's server: the check-in service's calls, each answer judged as a
// verdict, no verdict, or an expired sign-in.
class OnlineDoorServer final : public DoorServer
{
public:
    explicit OnlineDoorServer(CheckInService &checkInService);

    void lookUp(const QString &ticket, std::function<void(RegistrationAnswer)> done) override;
    void read(const QString &visitorId, std::function<void(RegistrationAnswer)> done) override;
    void change(const QString &visitorId, const CheckInOutList &persons,
                std::function<void(ChangeAnswer)> done) override;

private:
    CheckInService &m_checkInService;
};
