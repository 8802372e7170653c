// The token endpoint's answer of a successful sign-in.
#include "entities/auth_token.h"
#include "fuzz_support.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        // The time of receipt is a fixed moment instead of the clock, so the same input leads to
        // the same expiry date in every run and a finding can be repeated.
        const AuthToken token = AuthToken::fromTokenReply(FuzzSupport::bytesOf(data, size),
                                                          QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
        (void)token.expirationDate.toMSecsSinceEpoch();
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
    return 0;
}
