// The text a scanner types, through what one scan of a known registration
// decides: the person the ticket names (its escort number included), the
// registration's guest list, and whom the scan checks in or out, under every
// scanner setting. The first byte chooses the setting and the registration;
// the rest is the ticket.
#include "engine/door/guest_list_rules.h"
#include "engine/door/scan_pipeline.h"
#include "engine/door/scan_planner.h"
#include "fuzz_support.h"
#include "services/scanner_input_service.h"

#include <vector>

namespace {

// Registrations as the lookup answers them: alone, with escorts of whom some
// are inside, out again, with gaps in the escort numbers, without persons.
const char *const kRegistrations[] = {
    R"({"visitorId":"v-1","visitorCount":1,"mainGuestCheckedIn":false,"mainGuestCheckedOut":false,
        "escortPersons":[]})",
    R"({"visitorId":"v-2","visitorCount":3,"mainGuestCheckedIn":true,"mainGuestCheckedOut":false,
        "escortPersons":[{"number":0,"firstName":"Lena","lastName":"Schmidt","checkedIn":false,"checkedOut":false},
                         {"number":1,"firstName":"Paul","checkedIn":true,"checkedOut":false}]})",
    R"({"visitorId":"v-3","visitorCount":2,"mainGuestCheckedIn":true,"mainGuestCheckedOut":true,
        "escortPersons":[{"number":5,"checkedIn":true,"checkedOut":true}]})",
    R"({"visitorId":"v-4","visitorCount":0})",
    R"({"visitorId":"v-5","visitorCount":4,"escortPersons":[{"number":0},{"number":1},{"number":2}]})",
    R"({"visitorId":"v-6","visitorCount":2,"mainGuestCheckedIn":false})",
};

ScannerInputService *input = nullptr;
GuestListRules *rules = nullptr;
ScanPlanner *planner = nullptr;
std::vector<GuestInfo> *registrations = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initApplication(argc, argv);
    input = new ScannerInputService;
    rules = new GuestListRules;
    planner = new ScanPlanner(*rules);
    registrations = new std::vector<GuestInfo>;
    for (const char *json : kRegistrations)
        registrations->push_back(GuestInfo::fromJson(Json::parseObject(QByteArray(json))));
    FuzzSupport::settle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned selector = data[0];
    ScannerSettings settings;
    settings.checkinMode = kCheckinModes[selector % kCheckinModes.size()];
    settings.escortCheckinMode = kEscortCheckinModes[(selector / kCheckinModes.size()) % kEscortCheckinModes.size()];
    const size_t shapes = kCheckinModes.size() * kEscortCheckinModes.size();
    const GuestInfo &registration = registrations->at((selector / shapes) % registrations->size());
    const QString ticket = QString::fromUtf8(FuzzSupport::bytesOf(data + 1, size - 1));

    (void)ScanPipeline::registrationKeyOf(ticket);
    try {
        const std::optional<ExplicitGuest> guest = input->extractExplicitGuest(ticket);
        ScanResult result;
        result.settings = settings;
        result.guestInfo = registration;
        const ScanPlanner::PlannedScan planned = planner->plan(std::move(result), guest);
        if (planned.failure)
            std::rethrow_exception(planned.failure);
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
    return 0;
}
