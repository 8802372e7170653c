#pragma once

#include <QString>

#include <optional>

// A keyboard-wedge scanner set to the US keyboard layout sends the keys a US
// keyboard would press; a computer with the German layout reads those keys as
// its own characters: "https://" arrives as "httpsÖ--", "/" as "-", "?" as
// "_", y and z are swapped, and "=" is a dead key. This maps such a text back
// through the two layouts' key tables.
//
// The dead key of "=" (´ on the German layout) reaches the application in
// one of three forms, depending on the desktop's input handling: combined
// with the next letter ("=m" as "ḿ", "=e" as "é"), as the accent on its own
// ("´"), or not at all (before a digit, or where nothing composes). A lost
// "=" is put back only where a ticket's query must have one: "type=main",
// "type=escort", "escort=" and the escort's number.
class UsScannerOnGermanLayout
{
public:
    // Whether the text starts the way a ticket's address arrives from such a
    // scanner: "httpsÖ--" or "httpÖ--" (maybe after a letter the dead key
    // composed, which can overtake the keys typed before it).
    static bool hasSignature(const QString &text);
    // The text the scanner meant, or none when some character cannot come
    // from a key of the US layout read as German, or the result is no
    // ticket's address.
    static std::optional<QString> mapBack(const QString &text);
};
