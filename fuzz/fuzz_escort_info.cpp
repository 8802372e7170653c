// One member of "escortPersons", read on its own.
#include "entities/escort_info.h"
#include "fuzz_support.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::readObject(data, size, [](simdjson::dom::object object) { (void)EscortInfo::fromJson(object); });
    return 0;
}
