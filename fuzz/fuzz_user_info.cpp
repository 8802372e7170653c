// The account answers: "proxy/userDetails" (an object, UserInfo) and
// "auth/accounts" (a list of Account objects).
#include "entities/account.h"
#include "entities/user_info.h"
#include "fuzz_support.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const simdjson::dom::element answer = Json::parse(FuzzSupport::bytesOf(data, size));
        simdjson::dom::object object;
        simdjson::dom::array list;
        // get() returns an error code, so "!" means success. The top-level type picks the reader,
        // and other JSON values such as a bare number are ignored.
        if (!answer.get_object().get(object)) {
            (void)UserInfo::fromJson(object);
        } else if (!answer.get_array().get(list)) {
            for (const simdjson::dom::element element : list) {
                // Entries that are no objects are skipped, so the rest of the list still gets
                // read.
                if (!element.get_object().get(object))
                    (void)Account::fromJson(object);
            }
        }
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
    return 0;
}
