/*
 * Shows the check-in settings in one scrolling column and passes on each change as it is made. The
 * constructor sets up the frame with an empty body and starts reading the stored settings; when
 * they arrive, showSelectedOptions() keeps them as texts and redisplay() builds the real body from
 * those, once. The scanner options are written back together as one ScannerSettings. The offline
 * mode and the chosen door events go to the OfflineSettings singleton instead, and its signals,
 * like those of OfflineDoor, lead to showDoorEvents(), which brings the event rows up to date.
 */
#include "pages/settings_page.h"

#include "entities/scanner_settings.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/check_row.h"
#include "modules/custom_button.h"
#include "modules/custom_select.h"
#include "modules/material_icon.h"
#include "modules/title_bar.h"
#include "platform/async.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/print_queue.h"
#include "services/scanner_settings_service.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both for the band the constructor keeps free and in placeCloseButton(). The two have to
// agree, or the button would leave its band.
constexpr int kCloseButtonSize = 64;
constexpr int kCloseButtonMargin = 24;

// The position decides which mode a label names: entriesFor() pairs it with the member of
// kCheckinModes at the same index, so the order here has to follow that one.
const QStringList kCheckinModeLabels = {
    QStringLiteral("    Nur Einchecken"),
    QStringLiteral("    Nur Auschecken"),
    QStringLiteral("    Ein- oder Auschecken"),
};
// In the order of kEscortCheckinModes, for the same reason.
const QStringList kEscortCheckinModeLabels = {
    QStringLiteral("    Expliziter Gast (Hauptgast oder Begleitperson)"),
    QStringLiteral("    Zeige Gäste zum auswählen"),
    QStringLiteral("    Beta*: Aktion für alle Gäste ausführen"),
    QStringLiteral("    Beta*: Aktion nur für den Hauptgast ausführen"),
};
// In the order of kPrintModes, for the same reason.
const QStringList kPrintModeLabels = {
    QStringLiteral("    Manuel"),
    QStringLiteral("    Druckdialog automatisch öffnen"),
    QStringLiteral("    Direkt drucken"),
};
// These two values are used within the page only. showSelectedOptions() turns the stored bool into
// one of them, and saveCurrentScannerSettings() turns it back.
const QString kSoundOn = QStringLiteral("on");
const QString kSoundOff = QStringLiteral("off");
const QList<SelectItem> kSoundItems = {
    SelectItem{kSoundOn, QStringLiteral("    An")},
    SelectItem{kSoundOff, QStringLiteral("    Aus")},
};

const QString kCheckinModeDescription = QStringList{
    QStringLiteral("Nur einchecken: Der Gast wird eingecheckt. Ist der Gast schon eingecheckt, kommt ein Fehler"),
    QStringLiteral("Nur auschecken: Der Gast wird ausgecheckt. Ist der Gast schon ausgecheckt, kommt ein Fehler"),
    QStringLiteral("Ein- oder Auschecken: Je nach Status des Gastes wird er ein- oder ausgecheckt"),
}.join(QLatin1Char('\n'));
const QString kEscortCheckinModeDescription = QStringList{
    QStringLiteral("Wenn es mehrere Gäste bei einer Anmeldung gibt kannst Du hier einstellen, wie beim CheckIn mit "
                   "ihnen umgegangen wird."),
    QStringLiteral("Empfohlen: Expliziter Gast. Hierbei nimmt vantora immer exact den Gast aus einer Anmeldung dessen "
                   "QR-Code angezeigt wird."),
    QStringLiteral("*Beta = Wir optimieren noch an diesen Funktionen. Bitte nicht produktiv einsetzen, nur probieren."),
}.join(QLatin1Char('\n'));
const QString kPrintModeDescription =
    QStringLiteral("Wenn es Namensschilder für das Event gibt, kannst Du den Drucken-Dialog manuell anstoßen (Button "
                   "drücken) oder automatisch aufpoppen lassen wenn Du einen Gast erfolgreich eingecheckt hast. "
                   "Direkt drucken: Das Namensschild geht ohne Dialog an den Drucker für Namensschilder, mit Papier, "
                   "Ausrichtung, Rändern und Kopien von dort. Beim ersten Druck wählst Du ihn einmal im "
                   "Drucken-Dialog.");
const QString kNoBadgePrinter = QStringLiteral("Noch keiner gewählt");
const QString kSoundDescription =
    QStringLiteral("Ein kurzer Ton meldet jedes Ergebnis: hell beim Einchecken, tiefer beim Auschecken und ein "
                   "doppelter tiefer Ton bei einem Fehler.");
const QString kOfflineModeDescription =
    QStringLiteral("Bei Verbindungsausfall prüft die App Tickets mit einer lokalen Gästeliste der aktuellen Events "
                   "und überträgt die Check-ins, sobald der Server wieder erreichbar ist.");
const QString kDoorEventsPending = QStringLiteral("Die Events erscheinen, sobald die Gästeliste geladen ist.");
const QString kRunningEventsLabel = QStringLiteral("Laufende Events (ab 3 Stunden vor Beginn bis zum Ende)");
const QString kDoorEventsDescription =
    QStringLiteral("Bei Tickets anderer Events fragt die App vor dem Einchecken nach. Mindestens ein Event bleibt "
                   "ausgewählt.");

// One entry per member, in the members' order, labelled by position.
template<typename Members>
QList<SelectItem> entriesFor(const Members &members, const QStringList &labels)
{
    QList<SelectItem> entries;
    // QStringList::value() gives an empty string past the end, so a member without a label shows
    // up as a blank entry instead of reading out of range. The entry's value is the member's
    // toText(), from which the choice is converted back when it is saved.
    for (size_t i = 0; i < members.size(); ++i)
        entries.append(SelectItem{toText(members[i]), labels.value(qsizetype(i))});
    return entries;
}

// Grey text as the dropdowns show their titles and help texts.
QLabel *greyLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default. Some of the text is not fixed, such as the printer's
    // description, and would be taken for markup if it looked like it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kGrey));
    label->setPalette(palette);
    return label;
}

QFrame *sectionDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E3E7E5; border: none;"));
    return line;
}

} // namespace

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
    , m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_navigationService(locate<NavigationService>())
    , m_offlineDoor(locate<OfflineDoor>())
    , m_scroll(new QScrollArea(this))
    , m_closeButton(new QToolButton(this))
    , m_printQueue(locate<PrintQueue>())
{
    setObjectName(QStringLiteral("SettingsPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    log.init(QStringLiteral("SettingsPage"), QStringLiteral("VantoppScanner@initLog()"));
    log.info(QStringLiteral("initState()"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *titleBar = new TitleBar(QStringLiteral("Checkin-Einstellungen"), this);
    layout->addWidget(titleBar);
    m_scroll->setObjectName(QStringLiteral("settingsBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the view, so the help texts wrap. With the horizontal scroll bar
    // switched off, anything wider could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll area takes the focus by default; without this line Tab would stop at it before
    // reaching the controls inside.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The rule finds the body by its object name. The empty body and the real one both carry
    // "settingsContent", so both are white.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#settingsContent { background: white; }")
                            + AppTheme::thinScrollBarStyle());
    layout->addWidget(m_scroll, 1);
    // The round close button floats in a band of its own below the body, so
    // that no scroll position puts help text under it.
    layout->addWidget(sectionDivider(this));
    // Together with the divider's 1 px this makes a band of 64 + 2 * 24 = 112 px: the button with
    // 24 px above and 24 px below it.
    layout->addSpacing(kCloseButtonSize + 2 * kCloseButtonMargin - 1);

    // The button is in no layout. placeCloseButton() sets its position whenever the page changes
    // its size.
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Schließen"));
    m_closeButton->setFixedSize(kCloseButtonSize, kCloseButtonSize);
    m_closeButton->setIcon(MaterialIcon::icon(QStringLiteral("close"), Qt::white, 30));
    m_closeButton->setIconSize(QSize(30, 30));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    KeyboardFocus::makeReachable(m_closeButton);
    m_closeButton->setToolTip(QStringLiteral("Schließen"));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: %1px; background: #00C853; }"
        "QToolButton:hover { background: #00B84C; }"
        "QToolButton:pressed { background: #00A344; }")
                                     .arg(kCloseButtonSize / 2)
                                 + KeyboardFocus::toolButtonRule(kCloseButtonSize / 2));
    auto *shadow = new QGraphicsDropShadowEffect(m_closeButton);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    m_closeButton->setGraphicsEffect(shadow);
    connect(m_closeButton, &QToolButton::clicked, this, &SettingsPage::onPressBackButton);
    m_closeButton->raise();

    OfflineSettings &offlineSettings = OfflineSettings::instance();
    // Each of these four signals can change which event rows exist, are checked or are locked.
    // They may be connected before the body is built, because showDoorEvents() returns at once as
    // long as its section is missing.
    connect(&offlineSettings, &OfflineSettings::modeChanged, this, &SettingsPage::showDoorEvents);
    connect(&offlineSettings, &OfflineSettings::doorEventsChanged, this, &SettingsPage::showDoorEvents);
    connect(&m_offlineDoor, &OfflineDoor::listChanged, this, &SettingsPage::showDoorEvents);
    connect(&m_offlineDoor, &OfflineDoor::activeChanged, this, &SettingsPage::showDoorEvents);

    // The lists of choices have to be filled before the settings arrive, as the body is built from
    // both. This redisplay() finds nothing read yet and puts in the empty body only.
    initDropDowns();
    redisplay();
    loadSelectedOptions();
}

// Fills the lists of choices; the dropdowns themselves are built in redisplay(). The values come
// from the same toText() and modeText() as the selected texts, so each dropdown can find its
// initial value among its entries.
void SettingsPage::initDropDowns()
{
    m_checkinModeItems = entriesFor(kCheckinModes, kCheckinModeLabels);
    m_escortCheckinModeItems = entriesFor(kEscortCheckinModes, kEscortCheckinModeLabels);
    m_printModeItems = entriesFor(kPrintModes, kPrintModeLabels);
    m_offlineModeItems = {
        SelectItem {OfflineSettings::modeText(OfflineMode::Off), QStringLiteral("    Aus")},
        SelectItem {OfflineSettings::modeText(OfflineMode::Automatic), QStringLiteral("    Bei Verbindungsausfall")},
    };
}

// Until the settings are there, m_selectedCheckinMode stays empty, and by that redisplay() knows
// that it cannot build the body yet.
void SettingsPage::loadSelectedOptions()
{
    log.info(QStringLiteral("LoadSelectedOptions"));
    Async::startThen(
        m_scannerSettingsService.getScannerSettings(), this,
        [this](const ScannerSettings &settings) { showSelectedOptions(settings); },
        QStringLiteral("SettingsPage@loadSelectedOptions"));
}

// All the texts have to be set before redisplay(), which takes the initial values from them and
// does so only once. The offline mode is not part of ScannerSettings and is read from
// OfflineSettings.
void SettingsPage::showSelectedOptions(const ScannerSettings &settings)
{
    m_selectedCheckinMode = toText(settings.checkinMode);
    m_selectedEscortCheckinMode = toText(settings.escortCheckinMode);
    m_selectedPrintMode = toText(settings.printMode);
    m_selectedSound = settings.soundEnabled ? kSoundOn : kSoundOff;
    m_selectedOfflineMode = OfflineSettings::modeText(OfflineSettings::instance().mode());
    redisplay();
}

void SettingsPage::redisplay()
{
    // The dropdowns keep their own choice once built (CustomSelect), so the
    // body is built once, when the settings have been read.
    if (m_body)
        return;
    // The check-in mode speaks for all the options, since showSelectedOptions() sets them
    // together.
    if (m_selectedCheckinMode.isEmpty()) {
        // Not read yet, or the read failed: an empty body.
        if (!m_scroll->widget()) {
            auto *empty = new QWidget;
            empty->setObjectName(QStringLiteral("settingsContent"));
            m_scroll->setWidget(empty);
        }
        return;
    }

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(AppTheme::kPagePadding, 24, AppTheme::kPagePadding, 24);
    column->setSpacing(24);

    // Connects a dropdown to its handler through a member pointer, so that all five share the same
    // wiring. The inner lambda copies onChanged because it runs long after this function has
    // returned. The order of the calls is the order on the screen.
    const auto addSelect = [&](const QString &name, const QString &initialValue, const QList<SelectItem> &items,
                               void (SettingsPage::*onChanged)(const QString &), const QString &title,
                               const QString &description) {
        auto *select = new CustomSelect(
            initialValue, items, [this, onChanged](QString value) { (this->*onChanged)(value); }, title, description,
            m_body);
        select->setObjectName(name);
        m_selects << select;
        column->addWidget(select);
    };
    addSelect(QStringLiteral("checkinModeSelect"), m_selectedCheckinMode, m_checkinModeItems,
              &SettingsPage::onSelect1Changed, QStringLiteral("Welche Aktion soll ausgeführt werden?"),
              kCheckinModeDescription);
    column->addWidget(sectionDivider(m_body));
    addSelect(QStringLiteral("escortCheckinModeSelect"), m_selectedEscortCheckinMode, m_escortCheckinModeItems,
              &SettingsPage::onSelect2Changed, QStringLiteral("Für wen soll diese Aktion ausgeführt werden?"),
              kEscortCheckinModeDescription);
    column->addWidget(sectionDivider(m_body));
    addSelect(QStringLiteral("printModeSelect"), m_selectedPrintMode, m_printModeItems,
              &SettingsPage::onSelect3Changed, QStringLiteral("Namensschilder drucken"), kPrintModeDescription);
    column->addWidget(buildBadgePrinterSection());
    column->addWidget(sectionDivider(m_body));
    addSelect(QStringLiteral("soundSelect"), m_selectedSound, kSoundItems, &SettingsPage::onSoundChanged,
              QStringLiteral("Töne"), kSoundDescription);
    column->addWidget(sectionDivider(m_body));
    addSelect(QStringLiteral("offlineModeSelect"), m_selectedOfflineMode, m_offlineModeItems,
              &SettingsPage::onOfflineModeChanged, QStringLiteral("Offline-Betrieb"), kOfflineModeDescription);
    column->addWidget(buildDoorEventsSection());
    column->addStretch(1);
    // setWidget() takes ownership and deletes the widget set before, so the empty body goes away
    // here.
    m_scroll->setWidget(m_body);
    // The section has been built without event rows or check marks; this call fills it for the
    // first time. It needs m_doorEvents, which buildDoorEventsSection() has set above.
    showDoorEvents();
    m_closeButton->raise();
}

// Shows the printer for badges and the button to change it. The label is filled once here and
// again with each badgePrinterChanged, so a choice made elsewhere appears as well.
QWidget *SettingsPage::buildBadgePrinterSection()
{
    auto *section = new QWidget(m_body);
    section->setObjectName(QStringLiteral("badgePrinterSection"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *title =
        greyLabel(QStringLiteral("Drucker für Namensschilder"), AppTheme::baseFont(17, QFont::Medium), section);
    layout->addWidget(title);
    m_badgePrinter = greyLabel(QString(), AppTheme::baseFont(16), section);
    m_badgePrinter->setObjectName(QStringLiteral("badgePrinter"));
    m_badgePrinter->setTextFormat(Qt::PlainText);
    layout->addWidget(m_badgePrinter);
    m_changePrinterButton = new CustomButton(
        QStringLiteral("Drucker ändern"),
        [this] {
            // A button's callback cannot wait for a coroutine, so the task runs detached.
            Async::startDetached(onChangePrinterPressed(), QStringLiteral("SettingsPage@onChangePrinterPressed"));
        },
        AppTheme::color(AppTheme::kGrey), Qt::white, true, section);
    m_changePrinterButton->setObjectName(QStringLiteral("changePrinterButton"));
    layout->addWidget(m_changePrinterButton, 0, Qt::AlignLeft);
    showBadgePrinter();
    // With the section as context, the connection ends when the section is deleted, and the label
    // it writes to is a child of that section.
    connect(&m_printQueue, &PrintQueue::badgePrinterChanged, section, [this] { showBadgePrinter(); });
    return section;
}

// Reads the printer anew on each call and keeps no copy in the page. Without a stored printer the
// label says that none has been chosen yet.
void SettingsPage::showBadgePrinter()
{
    if (!m_badgePrinter)
        return;
    const std::optional<PrintSetup> printer = PrintQueue::badgePrinter();
    m_badgePrinter->setText(printer ? printer->description() : kNoBadgePrinter);
}

QCoro::Task<> SettingsPage::onChangePrinterPressed()
{
    log.info(QStringLiteral("onChangePrinterPressed()"));
    // The dialog waits its turn behind a badge's dialog; the stored printer
    // shows here as soon as it is chosen.
    PrintQueue &queue = m_printQueue;
    // Nothing of the page is used after this wait; the label follows through badgePrinterChanged.
    // Code added below would have to reckon with the page being gone by then.
    co_await queue.chooseBadgePrinter();
}

// Builds the fixed parts only. The event rows get a layout of their own, which keeps their place
// between the running-events row and the note however often showDoorEvents() replaces them.
QWidget *SettingsPage::buildDoorEventsSection()
{
    m_doorEvents = new QWidget(m_body);
    m_doorEvents->setObjectName(QStringLiteral("doorEventsSection"));
    auto *layout = new QVBoxLayout(m_doorEvents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *title =
        greyLabel(QStringLiteral("Events an diesem Eingang"), AppTheme::baseFont(17, QFont::Medium), m_doorEvents);
    title->setObjectName(QStringLiteral("doorEventsTitle"));
    layout->addWidget(title);
    // The default, which follows the clock: checked while no event is chosen.
    m_runningEventsRow = new CheckRow(kRunningEventsLabel, m_doorEvents);
    m_runningEventsRow->setObjectName(QStringLiteral("runningEventsRow"));
    connect(m_runningEventsRow, &QAbstractButton::clicked, this, [this] {
        log.info(QStringLiteral("onRunningEventsClicked"));
        // An empty list stands for the default: the door then goes by the running events instead
        // of a choice of its own.
        OfflineSettings::instance().setDoorEventIds({});
        // The click has already toggled the row by itself, so its state is set again from what is
        // stored.
        showDoorEvents();
    });
    layout->addWidget(m_runningEventsRow);
    m_doorEventRowsLayout = new QVBoxLayout;
    m_doorEventRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_doorEventRowsLayout->setSpacing(0);
    layout->addLayout(m_doorEventRowsLayout);
    m_doorEventsPending = greyLabel(kDoorEventsPending, AppTheme::baseFont(16), m_doorEvents);
    m_doorEventsPending->setObjectName(QStringLiteral("doorEventsPending"));
    layout->addWidget(m_doorEventsPending);
    QLabel *description = greyLabel(kDoorEventsDescription, AppTheme::baseFont(14), m_doorEvents);
    description->setObjectName(QStringLiteral("doorEventsDescription"));
    layout->addWidget(description);
    return m_doorEvents;
}

// Brings the section in line with OfflineDoor: which events there are, which are admitted, and
// whether they were chosen or follow the clock. It runs after clicks as well as on signals.
// setChecked() does not emit clicked(), so setting the check marks here cannot call
// onDoorEventClicked() again.
void SettingsPage::showDoorEvents()
{
    if (!m_doorEvents)
        return;
    const QList<OfflineEvent> events = m_offlineDoor.events();
    QStringList ids;
    QStringList names;
    for (const OfflineEvent &event : events) {
        ids.append(event.id);
        names.append(event.name);
    }
    // The labels are compared as well as the ids, so an event that was only renamed also gets a
    // new row. A changed order counts as a change too.
    QStringList shownNames;
    for (const CheckRow *row : std::as_const(m_doorEventRows))
        shownNames.append(row->label());

    // Rows are rebuilt only when the events themselves changed, so that a
    // refresh of the list leaves the rows under a finger alone.
    if (ids != m_doorEventIds || names != shownNames) {
        // This can run while one of these rows is still emitting its click, because a click
        // changes the settings and their signal leads here. So the rows are not deleted on the
        // spot but by the event loop, and hidden until then.
        for (CheckRow *row : std::as_const(m_doorEventRows)) {
            row->hide();
            row->deleteLater();
        }
        m_doorEventRows.clear();
        // m_doorEventIds and m_doorEventRows run in step: the id at index i belongs to the row at
        // index i. The loop below and onDoorEventClicked() depend on it, so the two may only be
        // replaced together.
        m_doorEventIds = ids;
        for (const OfflineEvent &event : events) {
            auto *row = new CheckRow(event.name, m_doorEvents);
            row->setObjectName(QStringLiteral("doorEventRow"));
            connect(row, &QAbstractButton::clicked, this, &SettingsPage::onDoorEventClicked);
            m_doorEventRowsLayout->addWidget(row);
            // At once, not only with the next turn of the event loop.
            row->show();
            m_doorEventRows.append(row);
        }
    }
    // Under the default, too, rows are checked: those of the events the door admits at the moment,
    // although nobody has chosen them.
    for (qsizetype i = 0; i < m_doorEventRows.size(); ++i)
        m_doorEventRows[i]->setChecked(m_offlineDoor.admitsEvent(m_doorEventIds[i]));
    const bool byClock = !m_offlineDoor.hasChosenEvents();
    m_runningEventsRow->setChecked(byClock);
    // Chosen by unchecking the own choice's events, never by unchecking it.
    m_runningEventsRow->setEnabled(!byClock);
    // Counts the check marks, so it has to come after they have been set above.
    lockLastCheckedEvent();
    m_doorEventsPending->setVisible(events.isEmpty());
}

// Keeps staff from unchecking the last event of their own choice. With A and B checked both rows
// can be clicked; once A is unchecked, B is the only one left and gets disabled; checking A again
// frees B.
void SettingsPage::lockLastCheckedEvent()
{
    // The running events may be none at all: nothing to lock then.
    if (!m_offlineDoor.hasChosenEvents()) {
        for (CheckRow *row : std::as_const(m_doorEventRows))
            row->setEnabled(true);
        return;
    }
    qsizetype checked = 0;
    for (const CheckRow *row : std::as_const(m_doorEventRows))
        checked += row->isChecked() ? 1 : 0;
    // Only a checked row can be locked, so the unchecked ones always remain open for adding an
    // event. With no row checked, none is locked.
    for (CheckRow *row : std::as_const(m_doorEventRows))
        row->setEnabled(!(checked == 1 && row->isChecked()));
}

// The pattern of the scanner options' handlers: keep the new text in its member, then save the
// whole set, because ScannerSettings is handed over as one value.
void SettingsPage::onSelect1Changed(const QString &value)
{
    log.info(QStringLiteral("onSel1Changed: ") + value);
    m_selectedCheckinMode = value;
    saveCurrentScannerSettings();
}

void SettingsPage::onSelect2Changed(const QString &value)
{
    log.info(QStringLiteral("onSel2Changed: ") + value);
    m_selectedEscortCheckinMode = value;
    saveCurrentScannerSettings();
}

void SettingsPage::onSelect3Changed(const QString &value)
{
    log.info(QStringLiteral("onSel3Changed: ") + value);
    m_selectedPrintMode = value;
    saveCurrentScannerSettings();
}

void SettingsPage::onSoundChanged(const QString &value)
{
    log.info(QStringLiteral("onSoundChanged: ") + value);
    m_selectedSound = value;
    saveCurrentScannerSettings();
}

// The mode belongs to OfflineSettings, so this does not go through saveCurrentScannerSettings().
// Any value other than the text for Automatic counts as Off.
void SettingsPage::onOfflineModeChanged(const QString &value)
{
    log.info(QStringLiteral("onOfflineModeChanged: ") + value);
    m_selectedOfflineMode = value;
    OfflineSettings::instance().setMode(
        value == OfflineSettings::modeText(OfflineMode::Automatic) ? OfflineMode::Automatic : OfflineMode::Off);
}

// Reads all the rows, not just the one clicked, because the first click under the default turns
// the events checked at that moment into a choice of their own. With A and B running, a click on C
// stores A, B and C, while a click on A stores B alone.
void SettingsPage::onDoorEventClicked()
{
    QStringList checked;
    for (qsizetype i = 0; i < m_doorEventRows.size(); ++i) {
        if (m_doorEventRows[i]->isChecked())
            checked.append(m_doorEventIds[i]);
    }
    // Unchecking the last one is locked; an empty list would mean the
    // running events. Under the default, unchecking the only running event
    // leaves nothing chosen: the default stays.
    if (checked.isEmpty()) {
        // The click has already removed the check mark; this sets the rows again from the stored
        // state.
        showDoorEvents();
        return;
    }
    log.info(QStringLiteral("onDoorEventClicked: ") + checked.join(QLatin1Char(',')));
    OfflineSettings::instance().setDoorEventIds(checked);
    // Updates the lock on the last event and the running-events row, which can be clicked once
    // there is a choice to go back from.
    showDoorEvents();
}

// Builds a complete ScannerSettings from the four texts, so all of them have to be filled even if
// only one has changed. They are, because the dropdowns that lead here are built only after
// showSelectedOptions() has set them.
void SettingsPage::saveCurrentScannerSettings()
{
    ScannerSettings settings;
    settings.checkinMode = checkinModeFromText(m_selectedCheckinMode);
    settings.escortCheckinMode = escortCheckinModeFromText(m_selectedEscortCheckinMode);
    settings.printMode = printModeFromText(m_selectedPrintMode);
    // Only the text for "off" switches the sound off; any other value leaves it on.
    settings.soundEnabled = m_selectedSound != kSoundOff;
    Async::startDetached(m_scannerSettingsService.setScannerSettings(settings),
                         QStringLiteral("ScannerSettingsService@setScannerSettings"));
}

// Nothing is saved here, since each change has already been passed on by its handler.
void SettingsPage::onPressBackButton()
{
    m_navigationService.navigateToNamedRouteAndRemoveAllPreviousRoutes();
}

// Qt sends a resize event before a widget is first shown, so the button has its place from the
// start.
void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
}

// Centres the button in the band at the bottom. On a page of 480 x 800 it goes to x = (480 - 64) /
// 2 = 208 and y = 800 - 64 - 24 = 712; the band starts at 800 - 112 = 688, which leaves 24 px
// above the button. Raising it keeps it in front of its siblings.
void SettingsPage::placeCloseButton()
{
    m_closeButton->move((width() - kCloseButtonSize) / 2, height() - kCloseButtonSize - kCloseButtonMargin);
    m_closeButton->raise();
}
