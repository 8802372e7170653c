/*
 * Adapts the print service to the badge printer interface of the door engine, holding the service
 * by reference without owning it.
 */
#pragma once

#include "engine/door/door_ports.h"

class PrintService;

// The door's badges, printed through the print service.
class DoorBadgePrinter final : public BadgePrinter
{
public:
    explicit DoorBadgePrinter(PrintService &printService);

    void print(const QString &labelPath, const QString &guestName, BadgeDelivery delivery,
               std::function<void(BadgePrintOutcome)> done) override;

private:
    PrintService &m_printService;
};
