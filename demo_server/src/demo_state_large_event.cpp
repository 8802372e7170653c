// The large event of the stand-in server: 9,999 registrations made up in code
// when the data is loaded, so that the guest search can be tried (and
// measured) with the largest page the server answers.
#include "demo_state.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Umlauts at the start, lower-case names and a last name with a blank give sorting and searching
// some harder cases.
const QStringList kFirstNames = {
    u"Anna"_s,  u"Ben"_s,   u"Clara"_s, u"David"_s,  u"Emma"_s, u"Felix"_s, u"Greta"_s,   u"Hannes"_s,
    u"Ida"_s,   u"Jonas"_s, u"Karla"_s, u"Lukas"_s,  u"Mia"_s,  u"Noah"_s,  u"Olga"_s,    u"Paul"_s,
    u"Özlem"_s, u"Ümit"_s,  u"Ärne"_s,  u"sophie"_s, u"tim"_s,  u"Vera"_s,  u"Wilhelm"_s, u"Zoe"_s,
};
const QStringList kLastNames = {
    u"Bauer"_s,  u"Becker"_s, u"Fischer"_s, u"Hoffmann"_s,   u"Koch"_s,    u"Krüger"_s,  u"Lange"_s,
    u"Meyer"_s,  u"Müller"_s, u"Neumann"_s, u"Richter"_s,    u"Schäfer"_s, u"Schmidt"_s, u"Schulz"_s,
    u"Wagner"_s, u"Weber"_s,  u"Wolf"_s,    u"Zimmermann"_s, u"Öztürk"_s,  u"Ahrens"_s,  u"von Berg"_s,
};
const QStringList kCompanies = {
    u"Rheinwerk AG"_s, u"Stadtwerke Köln GmbH"_s, u"Müller & Partner"_s, u"Ahrtal Wein eG"_s, u"Domblick Verlag"_s,
};

// Lower-casing comes first, so replacing the small umlauts is enough: "Özlem" becomes "oezlem" and
// "von Berg" becomes "von-berg".
QString mailName(const QString &text)
{
    QString name = text.toLower();
    name.replace(u"ä"_s, u"ae"_s).replace(u"ö"_s, u"oe"_s).replace(u"ü"_s, u"ue"_s).replace(u"ß"_s, u"ss"_s);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

} // namespace

QJsonObject DemoState::largeEventSeed(const QString &agencyId)
{
    return QJsonObject{
        {"id"_L1, QString::fromLatin1(largeEventId)},
        {"agency"_L1, agencyId},
        {"displayName"_L1, u"Stadtfest Köln (Großveranstaltung)"_s},
        {"internalName"_L1, u"stadtfest"_s},
        {"status"_L1, u"OK"_s},
        {"visibility"_L1, u"ONLINE"_s},
        {"useDate"_L1, true},
        {"startDays"_L1, -0.3},
        {"endDays"_L1, 0.6},
        {"maxVisitor"_L1, 20000},
        {"nameBadges"_L1, true},
    };
}

// Loads the event first, then the visitors that refer to it by id. A failure stops at once and
// keeps what was loaded up to then.
bool DemoState::addLargeEvent(QString *error)
{
    // Without an agency there is nobody to own the event; that counts as success, not as an error.
    if (m_agencies.isEmpty())
        return true;
    if (!loadEvent(largeEventSeed(m_agencies.first().id), error))
        return false;
    // Makes room once, so the list need not grow step by step in the loop.
    m_visitors.reserve(m_visitors.size() + largeEventRegistrations);
    for (int i = 0; i < largeEventRegistrations; ++i) {
        const QString first = kFirstNames.at(i % kFirstNames.size());
        // The last name moves on after each round of 24 first names, so index 25 gives Ben Becker.
        // The 504 pairs then repeat, and the number in the id and mail address keeps the guests
        // apart.
        const QString last = kLastNames.at((i / kFirstNames.size()) % kLastNames.size());
        QJsonObject seed{
            {"id"_L1, u"v-sf-%1"_s.arg(i + 1, 4, 10, QLatin1Char('0'))},
            {"event"_L1, QString::fromLatin1(largeEventId)},
            {"firstName"_L1, first},
            {"lastName"_L1, last},
            {"email"_L1, u"%1.%2.%3@mail.example"_s.arg(mailName(first), mailName(last)).arg(i + 1)},
            {"company"_L1, kCompanies.at(i % kCompanies.size())},
            {"registeredDaysAgo"_L1, 1 + i % 30},
        };
        // Every fifth guest is already inside; every third brings one escort.
        if (i % 5 == 0)
            seed.insert("state"_L1, u"in"_s);
        // Both rules can meet: indexes 0, 15 and 30 are inside and have an escort. The escort
        // shares the guest's last name.
        if (i % 3 == 0)
            seed.insert("escorts"_L1,
                        QJsonArray{QJsonObject{{"firstName"_L1, u"Begleitung"_s}, {"lastName"_L1, last}}});
        if (!loadVisitor(seed, error))
            return false;
        // Relies on loadVisitor having put the new visitor at the end of the list.
        m_visitors.last().generated = true;
    }
    return true;
}
