#pragma once

#include <cups/cups.h>

// The few calls of libcups that the print worker makes, opened on the first
// print instead of linked: linked, libcups maps GnuTLS, Kerberos, Avahi and
// p11-kit into every shift, whether it prints or not. Qt's own CUPS support
// is a plugin, loaded on first use as well, that links libcups: the process
// holds one copy of it, so the worker sees the last error of the job that
// QPrinter handed over on the same thread.
class CupsLibrary
{
public:
    // nullptr where libcups cannot be loaded; then nothing can print.
    static const CupsLibrary *instance();

    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsGetOption) getOption = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsLastError) lastError = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;

private:
    CupsLibrary() = default;
    bool resolveAll();
};
