// The lookup answer of a ticket or visitor id, read as the check-in reads it
// and written to the log as the check-in does.
#include "entities/guest_info.h"
#include "fuzz_support.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::readObject(data, size, [](simdjson::dom::object object) {
        const GuestInfo info = GuestInfo::fromJson(object);
        (void)info.toFormattedString();
    });
    return 0;
}
