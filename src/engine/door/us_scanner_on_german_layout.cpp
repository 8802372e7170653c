#include "engine/door/us_scanner_on_german_layout.h"

#include "engine/door/ticket_address.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

// One printable key of a PC keyboard (its XKB name in the comment): what it
// types without and with Shift on the US layout and on the German one (the
// default "de" layout, as on a German laptop). A dead key of the German
// layout is written as its accent on its own and flagged; it types nothing by
// itself.
struct LayoutKey
{
    char16_t usPlain;
    char16_t usShift;
    char16_t dePlain;
    char16_t deShift;
    bool dePlainDead = false;
    bool deShiftDead = false;
};

// Checked against the keys as the X server hands them to Qt: every printable
// US character sent as its US key under `setxkbmap de`.
// clang-format off
constexpr std::array<LayoutKey, 48> kKeys {{
    {u'`', u'~', u'^', u'°', true, false},  // TLDE: dead circumflex
    {u'1', u'!', u'1', u'!'},               // AE01
    {u'2', u'@', u'2', u'"'},               // AE02
    {u'3', u'#', u'3', u'§'},               // AE03
    {u'4', u'$', u'4', u'$'},               // AE04
    {u'5', u'%', u'5', u'%'},               // AE05
    {u'6', u'^', u'6', u'&'},               // AE06
    {u'7', u'&', u'7', u'/'},               // AE07
    {u'8', u'*', u'8', u'('},               // AE08
    {u'9', u'(', u'9', u')'},               // AE09
    {u'0', u')', u'0', u'='},               // AE10
    {u'-', u'_', u'ß', u'?'},               // AE11
    {u'=', u'+', u'´', u'`', true, true},   // AE12: dead acute, dead grave
    {u'q', u'Q', u'q', u'Q'},               // AD01
    {u'w', u'W', u'w', u'W'},               // AD02
    {u'e', u'E', u'e', u'E'},               // AD03
    {u'r', u'R', u'r', u'R'},               // AD04
    {u't', u'T', u't', u'T'},               // AD05
    {u'y', u'Y', u'z', u'Z'},               // AD06
    {u'u', u'U', u'u', u'U'},               // AD07
    {u'i', u'I', u'i', u'I'},               // AD08
    {u'o', u'O', u'o', u'O'},               // AD09
    {u'p', u'P', u'p', u'P'},               // AD10
    {u'[', u'{', u'ü', u'Ü'},               // AD11
    {u']', u'}', u'+', u'*'},               // AD12
    {u'a', u'A', u'a', u'A'},               // AC01
    {u's', u'S', u's', u'S'},               // AC02
    {u'd', u'D', u'd', u'D'},               // AC03
    {u'f', u'F', u'f', u'F'},               // AC04
    {u'g', u'G', u'g', u'G'},               // AC05
    {u'h', u'H', u'h', u'H'},               // AC06
    {u'j', u'J', u'j', u'J'},               // AC07
    {u'k', u'K', u'k', u'K'},               // AC08
    {u'l', u'L', u'l', u'L'},               // AC09
    {u';', u':', u'ö', u'Ö'},               // AC10
    {u'\'', u'"', u'ä', u'Ä'},              // AC11
    {u'\\', u'|', u'#', u'\''},             // BKSL
    {u'z', u'Z', u'y', u'Y'},               // AB01
    {u'x', u'X', u'x', u'X'},               // AB02
    {u'c', u'C', u'c', u'C'},               // AB03
    {u'v', u'V', u'v', u'V'},               // AB04
    {u'b', u'B', u'b', u'B'},               // AB05
    {u'n', u'N', u'n', u'N'},               // AB06
    {u'm', u'M', u'm', u'M'},               // AB07
    {u',', u'<', u',', u';'},               // AB08
    {u'.', u'>', u'.', u':'},               // AB09
    {u'/', u'?', u'-', u'_'},               // AB10
    {u' ', u' ', u' ', u' '},               // SPCE
}};
// clang-format on

// The combining mark of each dead accent, as a composed letter holds it
// after canonical decomposition ("é" is "e" and U+0301).
char16_t combiningMarkOf(char16_t deadAccent)
{
    switch (deadAccent) {
    case u'´':
        return u'\u0301';
    case u'`':
        return u'\u0300';
    default:
        return u'\u0302';
    }
}

struct Tables
{
    // A character the German layout types → the US character of that key.
    QHash<char16_t, char16_t> typed;
    // A dead key's combining mark → the US character of that key.
    QHash<char16_t, char16_t> deadMarks;
};

const Tables &tables()
{
    static const Tables built = [] {
        Tables t;
        auto add = [&t](char16_t german, char16_t us, bool dead) {
            t.typed.insert(german, us);
            if (dead)
                t.deadMarks.insert(combiningMarkOf(german), us);
        };
        for (const LayoutKey &key : kKeys) {
            add(key.dePlain, key.usPlain, key.dePlainDead);
            add(key.deShift, key.usShift, key.deShiftDead);
        }
        return t;
    }();
    return built;
}

// A letter that a dead key of the layout composed with the key after it.
bool isComposedWithDeadKey(QChar delivered)
{
    const QString parts = QString(delivered).normalized(QString::NormalizationForm_D);
    return parts.size() == 2 && tables().deadMarks.contains(parts.at(1).unicode());
}

// One character as the German layout delivered it, read back as US text;
// none when no US key types it.
std::optional<QString> usTextOf(QChar delivered)
{
    const Tables &t = tables();
    if (const auto found = t.typed.constFind(delivered.unicode()); found != t.typed.cend())
        return QString(QChar(*found));
    // A dead key combined with the letter after it: the accent and the letter.
    const QString parts = QString(delivered).normalized(QString::NormalizationForm_D);
    if (parts.size() != 2)
        return std::nullopt;
    const auto accent = t.deadMarks.constFind(parts.at(1).unicode());
    const auto letter = t.typed.constFind(parts.at(0).unicode());
    if (accent == t.deadMarks.cend() || letter == t.typed.cend())
        return std::nullopt;
    return QString(QChar(*accent)) + QChar(*letter);
}

// Puts back a "=" the dead key lost in the ticket's query; false when a part
// of the query lacks one and is none of the ticket's own.
bool restoreQuery(QString &text)
{
    const qsizetype start = text.indexOf(u'?');
    if (start < 0)
        return true;
    static const QRegularExpression ticketPart(QStringLiteral("^(?:(type)(main|escort)|(escort)([+-]?[0-9]+))$"));
    QStringList parts = text.mid(start + 1).split(u'&');
    for (QString &part : parts) {
        if (part.contains(u'='))
            continue;
        const QRegularExpressionMatch match = ticketPart.match(part);
        if (!match.hasMatch())
            return false;
        part = match.captured(1).isEmpty() ? match.captured(3) + u'=' + match.captured(4)
                                           : match.captured(1) + u'=' + match.captured(2);
    }
    text = text.left(start + 1) + parts.join(u'&');
    return true;
}

} // namespace

bool UsScannerOnGermanLayout::hasSignature(const QString &text)
{
    // Qt hands a composed letter to the field at once, ahead of keys still
    // queued: one may stand before the address.
    qsizetype start = 0;
    while (start < text.size() && isComposedWithDeadKey(text.at(start)))
        ++start;
    const QStringView rest = QStringView(text).mid(start);
    return rest.startsWith(u"httpsÖ--", Qt::CaseInsensitive) || rest.startsWith(u"httpÖ--", Qt::CaseInsensitive);
}

std::optional<QString> UsScannerOnGermanLayout::mapBack(const QString &text)
{
    QString meant;
    meant.reserve(text.size() + 4);
    for (const QChar delivered : text) {
        const std::optional<QString> us = usTextOf(delivered);
        if (!us)
            return std::nullopt;
        meant += *us;
    }
    if (!restoreQuery(meant) || !TicketAddress::isTicket(meant))
        return std::nullopt;
    return meant;
}
