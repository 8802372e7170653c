/*
 * Fills a table of libcups function pointers at run time, all or nothing: instance() hands it out
 * only if resolveAll() found each symbol. The first outcome stands for the whole process, a
 * failure included.
 */
#include "platform/cups_library.h"

#include <QDebug>
#include <QLibrary>

namespace {

template<typename Function> bool resolve(QLibrary &library, const char *symbol, Function &target)
{
    // The signature comes from the target's type alone, so a name paired with the wrong field
    // would still compile.
    target = reinterpret_cast<Function>(library.resolve(symbol));
    return target != nullptr;
}

} // namespace

const CupsLibrary *CupsLibrary::instance()
{
    // Opened once, on the first thread that asks, and kept for the process.
    static const CupsLibrary *const cups = []() -> const CupsLibrary * {
        auto *loaded = new CupsLibrary;
        if (loaded->resolveAll())
            return loaded;
        delete loaded;
        return nullptr;
    }();
    return cups;
}

bool CupsLibrary::resolveAll()
{
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
        qWarning().noquote() << "libcups not loaded:" << library.errorString();
        return false;
    }
    // The chain stops at the first missing symbol, so the error text logged below belongs to it.
    const bool resolved = resolve(library, "cupsGetNamedDest", getNamedDest)
        && resolve(library, "cupsGetOption", getOption) && resolve(library, "cupsFreeDests", freeDests)
        && resolve(library, "cupsLastError", lastError) && resolve(library, "cupsLastErrorString", lastErrorString);
    if (!resolved)
        qWarning().noquote() << "libcups lacks a call:" << library.errorString();
    // QLibrary's destructor leaves the library loaded; it is never unloaded.
    return resolved;
}
