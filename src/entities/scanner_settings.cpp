/*
 * Reads the three scanner modes back from stored text and supplies the default settings. Each
 * reader passes its own name lookup to one shared template, which strips the prefix and throws a
 * Failure quoting the whole stored text when no member matches.
 */
#include "entities/scanner_settings.h"

#include "entities/failure.h"

namespace {

template<typename Enum>
Enum memberOrFail(const QString &storedText, std::optional<Enum> (*fromName)(const QString &))
{
    if (const auto member = fromName(enumMemberPart(storedText)))
        return *member;
    throw Failure(QStringLiteral("Ungültige Scanner-Einstellung: ") + storedText);
}

} // namespace

const ScannerSettings &ScannerSettings::defaults()
{
    // Built once on the first call; the returned reference stays valid until the program's static
    // objects are destroyed.
    static const ScannerSettings settings;
    return settings;
}

QString enumMemberPart(const QString &storedText)
{
    // Only the first dot counts: "a.b.c" gives "b.c", and a text ending in its only dot gives an
    // empty name.
    const qsizetype dot = storedText.indexOf(QLatin1Char('.'));
    return dot < 0 ? storedText : storedText.mid(dot + 1);
}

CheckinMode checkinModeFromText(const QString &storedText)
{
    return memberOrFail(storedText, &checkinModeFromName);
}

EscortCheckinMode escortCheckinModeFromText(const QString &storedText)
{
    return memberOrFail(storedText, &escortCheckinModeFromName);
}

PrintMode printModeFromText(const QString &storedText)
{
    return memberOrFail(storedText, &printModeFromName);
}
