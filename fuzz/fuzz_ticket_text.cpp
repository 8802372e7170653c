// The text a scanner types into the check-in field: which person of a
// registration the ticket names.
#include "fuzz_support.h"
#include "services/scanner_input_service.h"

namespace {
ScannerInputService *service = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initApplication(argc, argv);
    service = new ScannerInputService;
    // Lets the service's log handle finish setting up, so that no half-done
    // set-up is left over (and reported as a leak) at exit.
    FuzzSupport::settle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        // A keyboard-wedge scanner delivers characters; invalid UTF-8 becomes
        // replacement characters on the way, as it does in the text field.
        (void)service->extractExplicitGuest(QString::fromUtf8(FuzzSupport::bytesOf(data, size)));
    } catch (const Failure &failure) {
        (void)failure.displayText();
    }
    return 0;
}
