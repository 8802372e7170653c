// The registration a scanned text names, as the door keys its work and
// looks it up in the local list: the path segment after "/checkin/".
#include "engine/door/scan_pipeline.h"
#include "fuzz_support.h"

VANTORA_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString ticket = QString::fromUtf8(FuzzSupport::bytesOf(data, size));
    (void)ScanPipeline::registrationIdOfTicket(ticket);
    (void)ScanPipeline::registrationKeyOf(ticket);
    return 0;
}
