#include "platform/async.h"

#include "entities/failure.h"

namespace Async {

void reportDetachedFailure(const QString &what, std::exception_ptr error)
{
    const QString text = failureDisplayText(error);
    std::fprintf(stderr, "Unhandled failure in background task%s%s: %s\n",
                 what.isEmpty() ? "" : " ", qPrintable(what), qPrintable(text));
    std::fflush(stderr);
}

} // namespace Async
