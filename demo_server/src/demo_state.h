#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct DemoAgency
{
    QString id;
    QString displayName;
    QString internalName;
    QString aboType;
};

struct DemoAccount
{
    QString id;
    QString agencyId;
    QString userRole;
};

struct DemoUser
{
    QString id;
    QString email;
    QString password;
    QString tfaCode;          // empty: no two-factor code needed
    QString firstName;
    QString lastName;
    QStringList accountIds;
    QString currentAccountId;
};

// One event: its answer in the shape of the event search, plus what the
// server knows about it besides.
struct DemoEvent
{
    QJsonObject json;
    QString agencyId;
    bool nameBadges = false;      // name tags and badges exist for its guests
    bool disableCheckin = false;
    QString internalNote;

    QString id() const { return json.value(QLatin1String("id")).toString(); }
    QString displayName() const { return json.value(QLatin1String("displayName")).toString(); }
};

// One registration: the record the visitor lookups answer, plus the facts the
// guest search shows about the person behind it.
struct DemoVisitor
{
    QJsonObject record;
    QString eventId;
    QString company;
    QString salutation;
    QString userAccountId;
    QString userId;
    qint64 registerDate = 0;
    qint64 lastModified = 0;
    bool vip = false;
    // One of the large event's made-up registrations (no ticket list entry).
    bool generated = false;

    QString id() const { return record.value(QLatin1String("visitorId")).toString(); }
};

// A name badge made by a check-in, served under "badges/<file>".
struct DemoBadge
{
    QString visitorId;
    QList<int> persons;   // -1 the main guest, otherwise the escort position
};

// The whole data of the stand-in server. Dates in the data file are offsets
// from the moment of loading, so the demo always has a current event.
class DemoState
{
public:
    // The event with the largest guest search answer, made up at load time.
    static constexpr const char *largeEventId = "ev-stadtfest";
    static constexpr int largeEventRegistrations = 9999;

    bool loadFile(const QString &path, QString *error);
    bool load(const QJsonObject &root, QString *error);

    // Users and accounts
    DemoUser *userByEmail(const QString &email);
    const DemoAccount *account(const QString &id) const;
    const DemoAgency *agency(const QString &id) const;
    QJsonObject accountJson(const DemoAccount &account, const DemoUser &user) const;
    QJsonObject userInfoJson(const DemoUser &user) const;
    QString currentAgencyId(const DemoUser &user) const;

    // Events
    const DemoEvent *event(const QString &id) const;
    QList<const DemoEvent *> eventsOfAgency(const QString &agencyId) const;
    QJsonObject eventJson(const DemoEvent &event) const;
    void putEvent(const QJsonObject &event);
    // Adds the large event with its registrations to the first agency
    // (demo_state_large_event.cpp); nothing when there is no agency.
    bool addLargeEvent(QString *error);

    // Visitors
    DemoVisitor *visitor(const QString &id);
    const DemoVisitor *visitor(const QString &id) const;
    QList<const DemoVisitor *> visitors() const;
    // The answer of the visitor lookups: the record with the event's current sums.
    QJsonObject visitorRecord(const DemoVisitor &visitor) const;
    // The shape of one hit of the guest search.
    QJsonObject guestJson(const DemoVisitor &visitor) const;
    QList<const DemoVisitor *> searchVisitors(const QString &eventId, const std::optional<QStringList> &statuses,
                                              const QString &text) const;
    void putVisitor(const QJsonObject &record, const QString &eventId);

    // Display names of the persons of a registration, main guest first.
    static QString mainGuestName(const QJsonObject &record);
    static QString escortName(const QJsonObject &escort, int position);

    // Check-in and check-out. status 200 with the updated record (and
    // "labelAsset"), or an error status with {"errorType", "errorMessage"}.
    struct Outcome
    {
        int status = 200;
        QJsonObject body;
    };
    // `agencyId`: the agency the caller works for; a registration of
    // another agency's event is refused (no check when empty). Events that
    // are cancelled or over are refused too.
    Outcome checkInOut(const QString &visitorId, const QJsonObject &request, const QString &agencyId = {});

    const DemoBadge *badge(const QString &file) const;

private:
    struct EventSums
    {
        qint64 confirmed = 0;
        qint64 appeared = 0;
        qint64 checkedOut = 0;
    };
    EventSums eventSums(const QString &eventId) const;
    void clear();
    bool loadEvent(const QJsonObject &object, QString *error);
    bool loadVisitor(const QJsonObject &object, QString *error);
    static QJsonObject largeEventSeed(const QString &agencyId);

    qint64 m_loadedAt = 0;
    QList<DemoAgency> m_agencies;
    QList<DemoAccount> m_accounts;
    QList<DemoUser> m_users;
    QList<DemoEvent> m_events;
    QList<DemoVisitor> m_visitors;
    QHash<QString, qsizetype> m_visitorIndex;
    QHash<QString, DemoBadge> m_badges;
    int m_badgeCounter = 0;
};
