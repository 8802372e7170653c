/*
 * Shows the state of the offline door inside a menu: an entry for refreshing the list and, beneath
 * it, tinted boxes for whatever needs attention, closed by a thin line. The widgets are built once
 * in the constructor; after that, signals of the door call the show methods, which read the door
 * afresh instead of taking values from the signal. Each show method first updates its own part,
 * then calls updateVisibility, which decides from the stored lines, the conflict rows and the door
 * whether the notes and the section as a whole appear. That order matters, because
 * updateVisibility would otherwise judge by old contents.
 */
#include "modules/offline_menu_section.h"

#include "modules/app_theme.h"
#include "modules/material_icon.h"
#include "modules/menu_entry.h"
#include "modules/wrapping_label.h"
#include "services/offline_door.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kBoxPadding = 14;
constexpr int kBoxRadius = 12;
constexpr int kTextSize = 16;

// The locale is named outright, so the system's language setting does not change the output.
QString number(qint64 value)
{
    // Thousands with a dot, as the door's other counts ("Im Saal: 1.234").
    return QLocale(QLocale::German, QLocale::Germany).toString(value);
}

QString counted(qint64 value, const QString &one, const QString &many)
{
    return number(value) + QLatin1Char(' ') + (value == 1 ? one : many);
}

// Works on a copy of the label's palette and sets it back, so the other colour roles stay as they
// were.
void setTextColor(QWidget *label, QRgb color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(color));
    label->setPalette(palette);
}

// A rounded box tinted with a colour of meaning, with a stronger bar of
// that colour at its leading edge.
class TintedBox : public QWidget
{
public:
    // The accent paints the bar at the edge as it is; tintAlpha, from 0 to 255, replaces its alpha
    // for the box's surface alone.
    TintedBox(QRgb accent, int tintAlpha, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_accent(AppTheme::color(accent))
        , m_tintAlpha(tintAlpha)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor tint = m_accent;
        tint.setAlpha(m_tintAlpha);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
        // The same rounded rectangle is painted again, cut to the first 5 pixels, so the bar
        // follows the box's round corners. The clip has to come after the tint, or the tint would
        // be cut to that strip too.
        painter.setClipRect(QRect(0, 0, 5, height()));
        painter.setBrush(m_accent);
        painter.drawRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
    }

private:
    QColor m_accent;
    int m_tintAlpha;
};

// The heading of a box: an icon and a bold title in the box's colour.
QWidget *boxHeading(const QString &icon, const QString &title, QRgb color, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(MaterialIcon::label(icon, AppTheme::color(color), 22, heading));
    auto *label = new QLabel(title, heading);
    label->setObjectName(QStringLiteral("heading"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::slabFont(18, QFont::Bold));
    setTextColor(label, color);
    // The stretch gives the title all spare width, so the icon stays directly beside it.
    row->addWidget(label, 1);
    return heading;
}

} // namespace

// The door is held by reference and not owned. Members are initialised in the order of their
// declaration, so m_notes has to be declared before the boxes that take it as parent, and each box
// before its text label.
OfflineMenuSection::OfflineMenuSection(OfflineDoor &door, QWidget *parent)
    : QWidget(parent)
    , m_door(door)
    , m_refreshEntry(new MenuEntry(QStringLiteral("Offline-Liste aktualisieren"), QString(), QStringLiteral("sync"),
                                   AppTheme::color(AppTheme::kGreen), AppTheme::color(AppTheme::kGreen), this))
    , m_notes(new QWidget(this))
    , m_queueNotice(new TintedBox(AppTheme::kRed, 30, m_notes))
    , m_queueText(new WrappingLabel(m_queueNotice))
    , m_incompleteNotice(new TintedBox(AppTheme::kAmber, 30, m_notes))
    , m_incompleteText(new WrappingLabel(m_incompleteNotice))
    , m_conflictsBox(new TintedBox(AppTheme::kRed, 16, m_notes))
    , m_conflictRowsLayout(new QVBoxLayout)
    , m_otherAgenciesBox(new TintedBox(AppTheme::kBlue, 22, m_notes))
    , m_otherAgenciesText(new WrappingLabel(m_otherAgenciesBox))
    , m_divider(new QWidget(this))
{
    setObjectName(QStringLiteral("offlineMenuSection"));
    m_refreshEntry->setObjectName(QStringLiteral("offlineRefreshEntry"));
    connect(m_refreshEntry, &MenuEntry::clicked, this, &OfflineMenuSection::refreshPressed);

    // The queue that cannot be read: nothing of it is sent, and nobody
    // knows how much waits.
    m_queueNotice->setObjectName(QStringLiteral("offlineQueueUnreadable"));
    auto *queue = new QVBoxLayout(m_queueNotice);
    // The left margin is 18 against 14 on the other sides, since the 5 pixel bar of the box takes
    // up part of it. The other boxes use the same margins so that their texts line up.
    queue->setContentsMargins(kBoxPadding + 4, kBoxPadding, kBoxPadding, kBoxPadding);
    queue->setSpacing(6);
    queue->addWidget(boxHeading(QStringLiteral("error_outline"), queueUnreadableText(), AppTheme::kRed, m_queueNotice));
    m_queueText->setObjectName(QStringLiteral("offlineQueueUnreadableText"));
    m_queueText->setFont(AppTheme::baseFont(15));
    setTextColor(m_queueText, AppTheme::kDarkGrey);
    queue->addWidget(m_queueText);

    // The incomplete list: what it lacks, event by event.
    m_incompleteNotice->setObjectName(QStringLiteral("offlineIncompleteNotice"));
    auto *incomplete = new QVBoxLayout(m_incompleteNotice);
    incomplete->setContentsMargins(kBoxPadding + 4, kBoxPadding, kBoxPadding, kBoxPadding);
    incomplete->setSpacing(6);
    incomplete->addWidget(boxHeading(QStringLiteral("warning"), QStringLiteral("Offline-Liste unvollständig"),
                                     AppTheme::kAmber, m_incompleteNotice));
    m_incompleteText->setObjectName(QStringLiteral("offlineIncompleteText"));
    m_incompleteText->setFont(AppTheme::baseFont(kTextSize));
    setTextColor(m_incompleteText, AppTheme::kDarkGrey);
    incomplete->addWidget(m_incompleteText);
    // A ticket the list lacks is not admitted offline.
    auto *consequence =
        new QLabel(QStringLiteral("Fehlende Gäste können offline nicht geprüft werden."), m_incompleteNotice);
    consequence->setObjectName(QStringLiteral("incompleteConsequence"));
    consequence->setTextFormat(Qt::PlainText);
    consequence->setWordWrap(true);
    consequence->setFont(AppTheme::baseFont(15));
    setTextColor(consequence, AppTheme::kGrey);
    incomplete->addWidget(consequence);

    // The conflicts of the shift.
    m_conflictsBox->setObjectName(QStringLiteral("offlineConflicts"));
    auto *conflicts = new QVBoxLayout(m_conflictsBox);
    conflicts->setContentsMargins(kBoxPadding + 4, kBoxPadding, kBoxPadding, kBoxPadding);
    conflicts->setSpacing(4);
    conflicts->addWidget(
        boxHeading(QStringLiteral("error_outline"), QStringLiteral("Konflikte"), AppTheme::kRed, m_conflictsBox));
    auto *explanation = new QLabel(QStringLiteral("Offline eingelassen, vom Server abgelehnt"), m_conflictsBox);
    explanation->setObjectName(QStringLiteral("conflictsExplanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setFont(AppTheme::baseFont(15));
    setTextColor(explanation, AppTheme::kGrey);
    conflicts->addWidget(explanation);
    m_conflictRowsLayout->setContentsMargins(0, 6, 0, 0);
    m_conflictRowsLayout->setSpacing(10);
    // The rows' layout was created without a parent; from here on it belongs to the box's layout.
    // It stays empty until buildConflictRows fills it.
    conflicts->addLayout(m_conflictRowsLayout);

    // Check-ins kept for another agency of the account.
    m_otherAgenciesBox->setObjectName(QStringLiteral("offlineOtherAgencies"));
    auto *otherAgencies = new QVBoxLayout(m_otherAgenciesBox);
    otherAgencies->setContentsMargins(kBoxPadding + 4, kBoxPadding, kBoxPadding, kBoxPadding);
    otherAgencies->setSpacing(6);
    otherAgencies->addWidget(boxHeading(QStringLiteral("cloud_upload"), QStringLiteral("Check-ins anderer Agenturen"),
                                        AppTheme::kBlue, m_otherAgenciesBox));
    m_otherAgenciesText->setObjectName(QStringLiteral("otherAgenciesText"));
    m_otherAgenciesText->setFont(AppTheme::baseFont(kTextSize));
    setTextColor(m_otherAgenciesText, AppTheme::kDarkGrey);
    otherAgencies->addWidget(m_otherAgenciesText);
    auto *whenSent = new QLabel(QStringLiteral("Sie werden übertragen, sobald diese Agentur wieder gewählt ist."),
                                m_otherAgenciesBox);
    whenSent->setObjectName(QStringLiteral("otherAgenciesConsequence"));
    whenSent->setTextFormat(Qt::PlainText);
    whenSent->setWordWrap(true);
    whenSent->setFont(AppTheme::baseFont(15));
    setTextColor(whenSent, AppTheme::kGrey);
    otherAgencies->addWidget(whenSent);

    auto *notes = new QVBoxLayout(m_notes);
    notes->setContentsMargins(AppTheme::kPagePadding, 16, AppTheme::kPagePadding, 16);
    notes->setSpacing(12);
    notes->addWidget(m_queueNotice);
    notes->addWidget(m_incompleteNotice);
    notes->addWidget(m_conflictsBox);
    notes->addWidget(m_otherAgenciesBox);

    // The rows below continue the list: the notes end with its line.
    m_divider->setFixedHeight(1);
    // A plain child widget paints no background of its own; with this set it fills itself with the
    // palette's Window colour, which is the line.
    m_divider->setAutoFillBackground(true);
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, AppTheme::color(AppTheme::kDivider));
    m_divider->setPalette(line);

    auto *layout = new QVBoxLayout(this);
    // No margins here, so the entry and the line run the full width; the notes bring their own
    // page padding.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_refreshEntry);
    layout->addWidget(m_notes);
    layout->addWidget(m_divider);

    // These three can alter more than one part of the section, so they refresh all of it. The loop
    // works because the three signals have the same type.
    for (auto signal : {&OfflineDoor::activeChanged, &OfflineDoor::listChanged, &OfflineDoor::queueChanged})
        connect(&m_door, signal, this, &OfflineMenuSection::showAll);
    // Whether a refresh is running affects just the entry's texts and the list state, so the other
    // boxes are left alone.
    connect(&m_door, &OfflineDoor::refreshingChanged, this, &OfflineMenuSection::showListState);
    connect(&m_door, &OfflineDoor::conflictFound, this, &OfflineMenuSection::showConflicts);
    // The door may have had a state long before this widget existed, and no signal will repeat it.
    showAll();
}

// The caller passes the current time in. For a list of today with two events keeping 120 and 1
// guests the result is "Stand 18:05 · 2 Events · 121 Gäste"; a list from another day gets its day
// and month in brackets after the time.
QString OfflineMenuSection::listStandText(const QDateTime &stand, const QList<OfflineEvent> &events,
                                          const QDateTime &now)
{
    const QDateTime local = stand.toLocalTime();
    QString text = QStringLiteral("Stand ") + local.toString(QStringLiteral("HH:mm"));
    // Both dates are compared in local time, so the day changes at local midnight, not at that of
    // UTC.
    if (local.date() != now.toLocalTime().date())
        text += QStringLiteral(" (") + local.toString(QStringLiteral("dd.MM.")) + QLatin1Char(')');
    qint64 guests = 0;
    // Adds up the guests kept on the device, not the totals, so an incomplete list shows the
    // smaller number.
    for (const OfflineEvent &event : events)
        guests += event.kept;
    const QString separator = QStringLiteral(" · ");
    return text + separator + counted(events.size(), QStringLiteral("Event"), QStringLiteral("Events")) + separator
        + counted(guests, QStringLiteral("Gast"), QStringLiteral("Gäste"));
}

QString OfflineMenuSection::incompleteText(const OfflineEvent &event)
{
    // A full page whose server counts no more: how many are missing, if
    // any, nobody knows.
    if (event.total <= event.kept)
        return QStringLiteral("%1 (%2 Gäste, vielleicht nicht alle)").arg(event.name, number(event.kept));
    // For 200 kept of 250 this gives "(200 von 250 Gästen)", while 200 of 200 took the branch
    // above. All values go in with a single arg call, so a "%2" inside an event's name is not
    // mistaken for a placeholder.
    return QStringLiteral("%1 (%2 von %3 Gästen)").arg(event.name, number(event.kept), number(event.total));
}

QString OfflineMenuSection::conflictGuestName(const QueuedCheckIn &conflict)
{
    // Simplifying trims the name and turns inner line breaks into spaces; a name of blanks alone
    // ends up empty and gets the substitute text.
    const QString name = conflict.guestName.simplified();
    return name.isEmpty() ? QStringLiteral("Gast ohne Name") : name;
}

QString OfflineMenuSection::conflictTime(const QueuedCheckIn &conflict)
{
    // The queue's time is in milliseconds since the epoch. Just hour and minute are shown, so
    // conflicts from different days look alike.
    return QDateTime::fromMSecsSinceEpoch(conflict.createdAt).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString OfflineMenuSection::otherAgencyText(const CheckInQueue::AgencyBacklog &backlog)
{
    // A line break inside the name would split the entry, as showOtherAgencies joins the agencies
    // with one line each.
    const QString name = backlog.agency.name.simplified();
    return counted(backlog.count, QStringLiteral("Check-in"), QStringLiteral("Check-ins")) + QStringLiteral(" für ")
        + (name.isEmpty() ? QStringLiteral("Agentur ohne Namen") : name);
}

QString OfflineMenuSection::queueUnreadableText()
{
    return QStringLiteral("Offline-Check-ins nicht lesbar");
}

// The failure text is put between the brackets unchanged, so it should read as part of a sentence.
QString OfflineMenuSection::queueUnreadableDetail(const QString &failure)
{
    return QStringLiteral("Gespeicherte Offline-Check-ins werden nicht übertragen (") + failure
        + QStringLiteral("). Bitte vor dem Abmelden den Support rufen.");
}

// Keeps no lines of its own, unlike the other parts: updateVisibility asks the door again whether
// the queue is unreadable.
void OfflineMenuSection::showQueueState()
{
    const bool unreadable = m_door.isQueueUnreadable();
    m_queueText->setText(unreadable ? queueUnreadableDetail(m_door.queueFailure()) : QString());
    m_queueNotice->setVisible(unreadable);
    updateVisibility();
}

// Each part ends in updateVisibility, because the parts also run alone as slots. The earlier calls
// may still see old contents of the later parts; the last one sees all of them up to date.
void OfflineMenuSection::showAll()
{
    showQueueState();
    showListState();
    showConflicts();
    showOtherAgencies();
}

void OfflineMenuSection::showOtherAgencies()
{
    // Emptied first, since the lines are built anew on each call and would otherwise pile up.
    m_otherAgencyLines.clear();
    for (const CheckInQueue::AgencyBacklog &backlog : m_door.waitingElsewhere())
        m_otherAgencyLines << otherAgencyText(backlog);
    m_otherAgenciesText->setText(m_otherAgencyLines.join(QLatin1Char('\n')));
    m_otherAgenciesBox->setVisible(!m_otherAgencyLines.isEmpty());
    updateVisibility();
}

void OfflineMenuSection::showListState()
{
    const bool active = m_door.isActive();
    m_refreshEntry->setVisible(active);
    // Cleared even when the door is not active: the incomplete notice then disappears together
    // with the entry, while the other boxes can stay.
    m_incompleteLines.clear();
    if (active) {
        QString state;
        // A running refresh comes first, so an older list's time is hidden while the next one
        // loads. Without a refresh the time is shown if there is one, otherwise the text says that
        // nothing has been loaded yet.
        if (m_door.isRefreshing()) {
            state = QStringLiteral("Wird geladen …");
        } else if (const std::optional<QDateTime> stand = m_door.listStand()) {
            state = listStandText(*stand, m_door.events(), QDateTime::currentDateTime());
        } else {
            state = QStringLiteral("Noch nicht geladen");
        }
        m_refreshEntry->setSubtitle(state);
        // Why the last refresh did not complete, until one does; not while
        // the next one runs.
        const QString failure = m_door.isRefreshing() ? QString() : m_door.refreshFailure();
        // Also called with an empty text, which takes the place of a failure shown earlier.
        m_refreshEntry->setNote(failure.isEmpty() ? QString() : QStringLiteral("Nicht aktualisiert: ") + failure,
                                AppTheme::color(AppTheme::kRed));
        for (const OfflineEvent &event : m_door.incompleteEvents())
            m_incompleteLines << incompleteText(event);
    }
    m_incompleteText->setText(m_incompleteLines.join(QLatin1Char('\n')));
    m_incompleteNotice->setVisible(!m_incompleteLines.isEmpty());
    updateVisibility();
}

// The number of conflicts alone decides: 2 rows and 3 conflicts rebuild all rows, 2 and 2 leave
// them standing, and 2 rows with no conflicts delete them and hide the box.
void OfflineMenuSection::showConflicts()
{
    // Conflicts only grow during a shift (and all go at its end): rows that
    // stand are not built again for every change of the queue.
    if (m_conflictRows.size() != m_door.conflicts().size())
        buildConflictRows();
    m_conflictsBox->setVisible(!m_conflictRows.isEmpty());
    updateVisibility();
}

void OfflineMenuSection::buildConflictRows()
{
    // Deleting a row also deletes its labels and takes it out of the layout. The list must be
    // cleared right after, as its pointers are no longer valid.
    qDeleteAll(m_conflictRows);
    m_conflictRows.clear();
    for (const QueuedCheckIn &conflict : m_door.conflicts()) {
        auto *row = new QWidget(m_conflictsBox);
        row->setObjectName(QStringLiteral("conflictRow"));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        auto *name = new WrappingLabel(conflictGuestName(conflict), row);
        name->setObjectName(QStringLiteral("conflictGuest"));
        name->setFont(AppTheme::baseFont(17, QFont::Bold));
        setTextColor(name, AppTheme::kDarkGrey);
        // The name takes the spare width and wraps within it; the time keeps its own width and
        // stays level with the name's first line.
        top->addWidget(name, 1);
        auto *time = new QLabel(conflictTime(conflict), row);
        time->setObjectName(QStringLiteral("conflictTime"));
        time->setTextFormat(Qt::PlainText);
        time->setFont(AppTheme::baseFont(kTextSize));
        time->setAlignment(Qt::AlignRight | Qt::AlignTop);
        setTextColor(time, AppTheme::kGrey);
        top->addWidget(time, 0, Qt::AlignTop);
        column->addLayout(top);
        auto *message = new WrappingLabel(conflict.message, row);
        message->setObjectName(QStringLiteral("conflictMessage"));
        message->setFont(AppTheme::baseFont(kTextSize));
        setTextColor(message, AppTheme::kRed);
        column->addWidget(message);
        m_conflictRowsLayout->addWidget(row);
        // Remembered for the next rebuild, and for the count that showConflicts compares with the
        // door's.
        m_conflictRows << row;
    }
}

void OfflineMenuSection::updateVisibility()
{
    // Asks the stored contents rather than the boxes, so callers must have updated their lines or
    // rows before coming here. The door's active state plays no part: conflicts or waiting
    // check-ins keep the notes up even when the entry is hidden.
    const bool notes = !m_incompleteLines.isEmpty() || !m_conflictRows.isEmpty() || !m_otherAgencyLines.isEmpty()
        || m_door.isQueueUnreadable();
    m_notes->setVisible(notes);
    m_divider->setVisible(notes);
    // isVisibleTo tells whether the entry would show if the section did. Plain isVisible is false
    // for every child of a hidden section, so a section hidden once could not come back for the
    // entry's sake.
    setVisible(m_refreshEntry->isVisibleTo(this) || notes);
}
