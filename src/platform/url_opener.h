#pragma once

class QUrl;

// Hands an address to the system's web browser; the interface library
// implements it, as opening a browser needs Qt Gui.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when no browser took the address.
    virtual bool openUrl(const QUrl &url) = 0;
};
