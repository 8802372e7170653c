// The answer of the guest search of one event, read item by item as the service reads it.
#include "entities/guest.h"
#include "fuzz_support.h"
#include "services/search_answer.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        readSearchItems(FuzzSupport::bytesOf(data, size),
                        [](simdjson::dom::object item) { (void)Guest::fromJson(item); });
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
    return 0;
}
