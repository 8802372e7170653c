// The scanner settings screen: what it shows on an empty store, immediate
// saving of every change, the empty body after a failed read and the close
// button that leaves a fresh check-in screen alone on the stack. The offline
// mode and the door's events, with the local list fetched from the stand-in
// server as the door fetches it.

#include "app_fixture.h"
#include "door_screen.h"
#include "locator.h"
#include "logging.h"
#include "modules/check_row.h"
#include "modules/custom_navbar.h"
#include "modules/custom_select.h"
#include "modules/scanner_overlay_default.h"
#include "modules/title_bar.h"
#include "modules/wrapping_label.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/settings_page.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/offline_door.h"
#include "services/offline_guest_list.h"
#include "services/offline_settings.h"
#include "services/print_queue.h"
#include "services/scanner_settings_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

using namespace DoorScreen;
using ShellTest::Window;

namespace {
const QString kCheckinKey = QStringLiteral("scanner_checkin_mode");
const QString kEscortKey = QStringLiteral("scanner_escort_checkin_mode");
const QString kPrintKey = QStringLiteral("scanner_print_mode");
const QString kOfflineModeKey = QStringLiteral("offline_mode");
const QString kDoorEventsKey = QStringLiteral("door_events");
// The local list of the seed's account fetches one page per current event.
constexpr int kListTimeoutMs = 15000;

QString stored(const QString &key)
{
    return PreferencesStore::instance().getString(key).value_or(QStringLiteral("<absent>"));
}

int logLinesContaining(const QString &text)
{
    // The day's log file, also before this test's first log handle exists.
    QFile file(Logging::logDirectory() + QLatin1Char('/') + Logging::logFileNameFor(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(file.readAll()).count(text));
}

// Picks the entry `steps` below (negative: above) the shown one, by keys in
// the open list, as a person would.
void choose(CustomSelect *select, int steps)
{
    QComboBox *combo = select->comboBox();
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(combo->view(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

// The door's fetch of its list has ended and the screen shows its events.
bool listShown(SettingsPage *page)
{
    return !locate<OfflineDoor>().isRefreshing() && !page->doorEventRows().isEmpty();
}

QStringList labelsOf(const QList<CheckRow *> &rows)
{
    QStringList labels;
    for (const CheckRow *row : rows)
        labels << row->label();
    return labels;
}

QStringList checkedLabelsOf(const QList<CheckRow *> &rows)
{
    QStringList labels;
    for (const CheckRow *row : rows) {
        if (row->isChecked())
            labels << row->label();
    }
    return labels;
}
} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void emptyStoreShowsDefaults();
    void changeWritesAllThreeKeys_data();
    void changeWritesAllThreeKeys();
    void wheelOverAClosedDropdownScrollsThePage_data();
    void wheelOverAClosedDropdownScrollsThePage();
    void failedReadLeavesBodyEmpty();
    void closeButtonLeavesFreshCheckInScreenAlone();
    void lastHelpLineStaysReadable_data();
    void lastHelpLineStaysReadable();
    void everyEntryShowsWhole_data();
    void everyEntryShowsWhole();
    void offlineModeIsStoredAndReadBack_data();
    void offlineModeIsStoredAndReadBack();
    void doorEventsShowTheLocalList();
    void doorEventsStoreTheCheckedOnes_data();
    void doorEventsStoreTheCheckedOnes();
    void lastCheckedEventStays();
    void doorEventNamesArePlainText();
    void doorEventsFollowTheList();
    void badgePrinterIsShownAndChangedThroughTheDialog();

private:
    SettingsPage *openSettings();
    // With the offline mode on before the window opens: the door fetches
    // its list at once, and the screen shows its events.
    SettingsPage *openSettingsWithDoorEvents();
    // Back to the check-in screen and into the settings again.
    SettingsPage *reopenSettings(SettingsPage *page);
    void clickRow(SettingsPage *page, CheckRow *row);

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestSettingsPage::badgePrinterIsShownAndChangedThroughTheDialog()
{
    PrintSetup stored;
    stored.printerName = QStringLiteral("Empfang");
    stored.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                    QPageLayout::Millimeter);
    PrintSetup chosen;
    chosen.printerName = QStringLiteral("Etiketten");
    chosen.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Landscape, QMarginsF());
    chosen.copies = 2;
    QList<PdfPrintRequest> dialogs;
    PdfPrinter::setDialogDoubleForTests([&](const PdfPrintRequest &request) {
        dialogs << request;
        return std::optional<PrintDialogAnswer>(PrintDialogAnswer {true, chosen});
    });
    const auto restoreDialog = qScopeGuard([] { PdfPrinter::setDialogHandlerForTests({}); });

    SettingsPage *page = openSettings();
    QVERIFY(page);
    QTRY_VERIFY(named<QLabel>(page, "badgePrinter"));
    QCOMPARE(named<QLabel>(page, "badgePrinter")->text(), QStringLiteral("Noch keiner gewählt"));
    PrintQueue::storeBadgePrinter(stored);
    page = reopenSettings(page);
    QVERIFY(page);
    QTRY_VERIFY(named<QLabel>(page, "badgePrinter"));
    QCOMPARE(named<QLabel>(page, "badgePrinter")->text(), QStringLiteral("Empfang (A4, Hochformat, 1 Kopie)"));

    // "Drucker ändern": the dialog starts on the stored printer; the choice
    // is stored and shown.
    QCOMPARE(named<QAbstractButton>(page, "changePrinterButton")->text(), QStringLiteral("Drucker ändern"));
    QTest::mouseClick(named<QAbstractButton>(page, "changePrinterButton"), Qt::LeftButton);
    QTRY_COMPARE(named<QLabel>(page, "badgePrinter")->text(), QStringLiteral("Etiketten (A6, Querformat, 2 Kopien)"));
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first().document.isEmpty());
    QVERIFY(dialogs.first().preset);
    QCOMPARE(dialogs.first().preset->printerName, QStringLiteral("Empfang"));
    QCOMPARE(PrintQueue::badgePrinter()->printerName, QStringLiteral("Etiketten"));
}

void TestSettingsPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    WakeLock::setRecorderForTests([](bool) {});
    // The local list lies beside the preferences; no test sees another's.
    OfflineGuestList().deleteAll();
}

void TestSettingsPage::cleanup()
{
    m_window.reset();
    if (locator().isConstructed<OfflineDoor>()) {
        // The registry keeps the services of a test alive after it. The
        // door's fetch ends first, then a logout, as at the end of a shift,
        // makes the door forget its account, so that it does not wake up
        // with the offline mode of a later test and fetch into its list.
        OfflineDoor &door = locate<OfflineDoor>();
        QTRY_VERIFY_WITH_TIMEOUT(!door.isRefreshing(), kListTimeoutMs);
        Q_EMIT AuthService::authStream().authEvent(false);
        QTRY_VERIFY(!door.isActive());
    }
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

SettingsPage *TestSettingsPage::openSettings()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/settings"));
    if (!m_window->waitForSettled())
        return nullptr;
    return m_window->topPage<SettingsPage>();
}

SettingsPage *TestSettingsPage::openSettingsWithDoorEvents()
{
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    SettingsPage *page = openSettings();
    if (!page)
        return nullptr;
    if (!QTest::qWaitFor([page] { return page->selects().size() == 5 && listShown(page); }, kListTimeoutMs))
        return nullptr;
    return m_window->waitForSettled() ? page : nullptr;
}

SettingsPage *TestSettingsPage::reopenSettings(SettingsPage *page)
{
    QPointer<SettingsPage> closed(page);
    QTest::mouseClick(named<QAbstractButton>(page, "closeButton"), Qt::LeftButton);
    if (!m_window->waitForSettled()
        || !QTest::qWaitFor([this] { return m_window->stack()->routeNames() == QStringList {"/"}; })
        || !QTest::qWaitFor([&closed] { return closed.isNull(); }))
        return nullptr;
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/settings"));
    if (!m_window->waitForSettled())
        return nullptr;
    SettingsPage *again = m_window->topPage<SettingsPage>();
    // The closed page is gone (a new one may take its address).
    if (!again || !closed.isNull() || !QTest::qWaitFor([again] { return again->selects().size() == 5; }))
        return nullptr;
    return again;
}

void TestSettingsPage::clickRow(SettingsPage *page, CheckRow *row)
{
    // Scrolled into view first, where a finger would find it.
    page->findChild<QScrollArea *>()->ensureWidgetVisible(row);
    QTest::mouseClick(row, Qt::LeftButton);
}

void TestSettingsPage::emptyStoreShowsDefaults()
{
    SettingsPage *page = openSettings();
    QVERIFY(page);
    // Slid up on its own: no navigation bar around it.
    QCOMPARE(m_window->top()->view(), page);
    QVERIFY(!m_window->topNavbar());
    auto *titleBar = page->findChild<TitleBar *>();
    QVERIFY(titleBar);
    QCOMPARE(titleBar->title(), QStringLiteral("Checkin-Einstellungen"));

    QTRY_COMPARE(page->selects().size(), 5);
    const QList<CustomSelect *> selects = page->selects();
    QCOMPARE(selects[0]->selectedLabel(), QStringLiteral("    Nur Einchecken"));
    QCOMPARE(selects[1]->selectedLabel(), QStringLiteral("    Expliziter Gast (Hauptgast oder Begleitperson)"));
    QCOMPARE(selects[2]->selectedLabel(), QStringLiteral("    Manuel"));

    QCOMPARE(selects[0]->items().size(), 3);
    QCOMPARE(selects[1]->items().size(), 4);
    QCOMPARE(selects[2]->items().size(), 3);
    QCOMPARE(selects[2]->items()[2].value, QStringLiteral("PrintMode.DirectPrint"));
    QCOMPARE(selects[2]->items()[2].label, QStringLiteral("    Direkt drucken"));
    QCOMPARE(selects[3]->selectedLabel(), QStringLiteral("    An"));
    QCOMPARE(selects[1]->items()[2].value, QStringLiteral("EscortCheckinMode.all"));
    QCOMPARE(selects[1]->items()[2].label, QStringLiteral("    Beta*: Aktion für alle Gäste ausführen"));
    QCOMPARE(selects[2]->items()[1].value, QStringLiteral("PrintMode.AutoOpenPrintDialog"));

    QCOMPARE(named<QLabel>(selects[0], "selectTitle")->text(), QStringLiteral("Welche Aktion soll ausgeführt werden?"));
    QCOMPARE(named<QLabel>(selects[1], "selectTitle")->text(),
             QStringLiteral("Für wen soll diese Aktion ausgeführt werden?"));
    QCOMPARE(named<QLabel>(selects[2], "selectTitle")->text(), QStringLiteral("Namensschilder drucken"));
    const QStringList firstHelp = named<QLabel>(selects[0], "selectDescription")->text().split(QLatin1Char('\n'));
    QCOMPARE(firstHelp.size(), 3);
    QCOMPARE(firstHelp[2], QStringLiteral("Ein- oder Auschecken: Je nach Status des Gastes wird er ein- oder ausgecheckt"));
    QVERIFY(!named<QLabel>(selects[2], "selectDescription")->text().contains(QLatin1Char('\n')));

    // The offline mode is off until somebody turns it on; the door's events
    // show all the same, by default the running ones.
    QCOMPARE(selects[4]->objectName(), QStringLiteral("offlineModeSelect"));
    QCOMPARE(named<QLabel>(selects[4], "selectTitle")->text(), QStringLiteral("Offline-Betrieb"));
    QCOMPARE(selects[4]->selectedLabel(), QStringLiteral("    Aus"));
    QCOMPARE(page->selectedOfflineMode(), QStringLiteral("off"));
    QCOMPARE(selects[4]->items().size(), 2);
    QCOMPARE(selects[4]->items()[0].value, QStringLiteral("off"));
    QCOMPARE(selects[4]->items()[0].label, QStringLiteral("    Aus"));
    QCOMPARE(selects[4]->items()[1].value, QStringLiteral("auto"));
    QCOMPARE(selects[4]->items()[1].label, QStringLiteral("    Bei Verbindungsausfall"));
    QVERIFY(named<QLabel>(selects[4], "selectDescription")
                ->text()
                .startsWith(QStringLiteral("Bei Verbindungsausfall prüft")));
    QVERIFY(named<QWidget>(page, "doorEventsSection"));
    QVERIFY(named<QWidget>(page, "doorEventsSection")->isVisible());
    QVERIFY(named<CheckRow>(page, "runningEventsRow")->isChecked());

    // Reading wrote nothing.
    QCOMPARE(stored(kCheckinKey), QStringLiteral("<absent>"));
    QCOMPARE(stored(kOfflineModeKey), QStringLiteral("<absent>"));
}

void TestSettingsPage::changeWritesAllThreeKeys_data()
{
    QTest::addColumn<int>("dropdown");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Nur Auschecken") << 0 << 1
                                    << QStringList{"CheckinMode.checkOut", "EscortCheckinMode.explicitGuest",
                                                   "PrintMode.Manual"};
    QTest::newRow("Zeige Gäste zum auswählen")
        << 1 << 1 << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.manualSelection", "PrintMode.Manual"};
    QTest::newRow("Druckdialog automatisch öffnen")
        << 2 << 1
        << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.explicitGuest", "PrintMode.AutoOpenPrintDialog"};
}

void TestSettingsPage::changeWritesAllThreeKeys()
{
    QFETCH(int, dropdown);
    QFETCH(int, steps);
    QFETCH(QStringList, expected);
    SettingsPage *page = openSettings();
    QVERIFY(page);
    QTRY_COMPARE(page->selects().size(), 5);

    QComboBox *combo = page->selects()[dropdown]->comboBox();
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);

    QTRY_COMPARE(stored(kPrintKey), expected[2]);
    QCOMPARE(stored(kCheckinKey), expected[0]);
    QCOMPARE(stored(kEscortKey), expected[1]);
    QCOMPARE(page->selectedCheckinMode(), expected[0]);
    QCOMPARE(page->selectedEscortCheckinMode(), expected[1]);
    QCOMPARE(page->selectedPrintMode(), expected[2]);
}

void TestSettingsPage::wheelOverAClosedDropdownScrollsThePage_data()
{
    QTest::addColumn<int>("dropdown");
    QTest::addColumn<QString>("key");
    QTest::newRow("action") << 0 << kCheckinKey;
    QTest::newRow("for whom") << 1 << kEscortKey;
    QTest::newRow("name tags") << 2 << kPrintKey;
}

void TestSettingsPage::wheelOverAClosedDropdownScrollsThePage()
{
    QFETCH(int, dropdown);
    QFETCH(QString, key);
    SettingsPage *page = openSettings();
    QVERIFY(page);
    // Low enough that the body scrolls.
    m_window->widget()->resize(400, 560);
    QTRY_COMPARE(page->selects().size(), 5);
    QVERIFY(m_window->waitForSettled());
    auto *scroll = page->findChild<QScrollArea *>();
    QScrollBar *bar = scroll->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);

    CustomSelect *select = page->selects().at(dropdown);
    QComboBox *combo = select->comboBox();
    const QString before = select->selectedValue();
    const QString storedBefore = stored(key);
    // Down twice, then up: from the top for down, from the end for up, the
    // dropdown scrolled into view each time.
    for (const int delta : {-120, -120, 120}) {
        bar->setValue(delta < 0 ? bar->minimum() : bar->maximum());
        scroll->ensureWidgetVisible(combo);
        QCoreApplication::processEvents();
        const int from = bar->value();
        QVERIFY(delta < 0 ? from < bar->maximum() : from > bar->minimum());
        const QPoint inCombo = combo->rect().center();
        // Into the window, as the window system delivers it: Qt finds the
        // widget under the pointer and passes on what that widget leaves.
        QWidget *top = m_window->widget();
        const QPoint inWindow = combo->mapTo(top, inCombo);
        QCOMPARE(top->childAt(inWindow), combo);
        QWheelEvent wheel(inWindow, top->mapToGlobal(inWindow), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Straight to notify(), as QTest sends its key events: sendEvent()
        // would mark the event as made up by the program.
        qApp->notify(top->windowHandle(), &wheel);
        QVERIFY2(delta < 0 ? bar->value() > from : bar->value() < from,
                 qPrintable(QStringLiteral("the page stayed at %1").arg(from)));
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(select->selectedValue(), before);
        QCOMPARE(combo->currentData().toString(), before);
    }
    QTest::qWait(50);
    QCOMPARE(stored(key), storedBefore);
}

void TestSettingsPage::failedReadLeavesBodyEmpty()
{
    PreferencesStore::instance().setString(kCheckinKey, QStringLiteral("CheckinMode.CheckIn"));
    PreferencesStore::instance().setString(kEscortKey, QStringLiteral("EscortCheckinMode.all"));
    PreferencesStore::instance().setString(kPrintKey, QStringLiteral("PrintMode.Manual"));
    // The read logs the stored texts and then fails. The log file is shared
    // by the tests of this program, so lines are counted from here on.
    const QString serviceReady = QStringLiteral("[ScannerSettingsService]: initLog(): Ready to Log!");
    const QString readLine = QStringLiteral("LocalScannerPrintMode: PrintMode.Manual");
    const int readyBefore = logLinesContaining(serviceReady);
    const int readsBefore = logLinesContaining(readLine);

    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack() && m_window->waitForSettled());
    QTRY_VERIFY(logLinesContaining(serviceReady) > readyBefore);
    const int readsOfCheckInScreen = logLinesContaining(readLine) - readsBefore;
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/settings"));
    QVERIFY(m_window->waitForSettled());
    SettingsPage *page = m_window->topPage<SettingsPage>();
    QVERIFY(page);
    QTRY_COMPARE(logLinesContaining(readLine) - readsBefore, readsOfCheckInScreen + 1);

    QVERIFY(page->selects().isEmpty());
    QVERIFY(page->selectedCheckinMode().isEmpty());
    auto *body = page->findChild<QScrollArea *>(QStringLiteral("settingsBody"));
    QVERIFY(body && body->widget());
    QVERIFY(body->widget()->findChildren<QWidget *>().isEmpty());
    QVERIFY(named<QAbstractButton>(page, "closeButton")->isVisible());
    QVERIFY(page->findChild<TitleBar *>());
    // Nothing was written over the stored texts.
    QCOMPARE(stored(kCheckinKey), QStringLiteral("CheckinMode.CheckIn"));
}

void TestSettingsPage::closeButtonLeavesFreshCheckInScreenAlone()
{
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack() && m_window->waitForSettled());
    auto *first = m_window->topPage<CheckInAppPage>();
    QVERIFY(first);
    auto *settingsButton = defaultOverlay(first)->findChild<QAbstractButton *>(QStringLiteral("settingsButton"));
    QVERIFY(settingsButton);
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    SettingsPage *page = m_window->topPage<SettingsPage>();
    QVERIFY(page);
    QCOMPARE(m_window->stack()->routeNames(), (QStringList{"/", "/settings"}));

    QTest::mouseClick(named<QAbstractButton>(page, "closeButton"), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), QStringList{"/"});
    QVERIFY(!m_window->stack()->canPop());
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>());
}

void TestSettingsPage::lastHelpLineStaysReadable_data()
{
    QTest::addColumn<QSize>("windowSize");
    // With the offline mode on, the door's events and their help text come last.
    QTest::addColumn<bool>("doorEvents");
    QTest::newRow("phone-sized") << QSize(400, 820) << false;
    QTest::newRow("narrow") << QSize(320, 820) << false;
    QTest::newRow("low, scrolls") << QSize(400, 560) << false;
    QTest::newRow("wide") << QSize(900, 700) << false;
    QTest::newRow("phone-sized, door events") << QSize(400, 820) << true;
    QTest::newRow("narrow, door events") << QSize(320, 820) << true;
}

void TestSettingsPage::lastHelpLineStaysReadable()
{
    QFETCH(QSize, windowSize);
    QFETCH(bool, doorEvents);
    SettingsPage *page = doorEvents ? openSettingsWithDoorEvents() : openSettings();
    QVERIFY(page);
    m_window->widget()->resize(windowSize);
    QTRY_COMPARE(page->selects().size(), 5);
    QVERIFY(m_window->waitForSettled());
    auto *scroll = page->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QLabel *lastHelp = doorEvents ? page->findChild<QLabel *>(QStringLiteral("doorEventsDescription"))
                                  : named<QLabel>(page->selects().constLast(), "selectDescription");
    QVERIFY(lastHelp);
    QTRY_VERIFY(lastHelp->isVisible());
    // The whole help text is laid out, none of it cut off.
    QVERIFY(lastHelp->height() >= lastHelp->heightForWidth(lastHelp->width()));

    // At every scroll position, what shows of the help text lies clear of
    // the round close button ...
    const auto inPage = [page](QWidget *widget) { return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()); };
    const QRect close = inPage(named<QAbstractButton>(page, "closeButton"));
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int value = bar->minimum(); value <= bar->maximum() + 9; value += 10) {
        bar->setValue(qMin(value, bar->maximum()));
        const QRect shown = inPage(lastHelp).intersected(inPage(scroll->viewport()));
        QVERIFY2(!shown.intersects(close),
                 qPrintable(QStringLiteral("scrolled to %1: help text under the button").arg(bar->value())));
    }
    // ... and scrolled to the end, all of it shows.
    bar->setValue(bar->maximum());
    QVERIFY(inPage(scroll->viewport()).contains(inPage(lastHelp)));
}

void TestSettingsPage::everyEntryShowsWhole_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("phone-sized") << QSize(400, 820);
    QTest::newRow("narrow") << QSize(320, 820);
    QTest::newRow("wide") << QSize(900, 700);
}

// Each entry of each dropdown, chosen, shows whole in the closed box: a long
// one ("Expliziter Gast (Hauptgast oder Begleitperson)") on a second line,
// in a box the layout made tall enough for it.
void TestSettingsPage::everyEntryShowsWhole()
{
    QFETCH(QSize, windowSize);
    SettingsPage *page = openSettings();
    QVERIFY(page);
    m_window->widget()->resize(windowSize);
    QTRY_COMPARE(page->selects().size(), 5);
    QVERIFY(m_window->waitForSettled());
    bool someEntryTookTwoLines = false;
    for (CustomSelect *select : page->selects()) {
        QComboBox *box = select->comboBox();
        for (int index = 0; index < box->count(); ++index) {
            box->setCurrentIndex(index);
            QCoreApplication::processEvents(); // the layout takes the box's new height
            const QString label = box->itemText(index);
            const QString shown = select->shownText();
            QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(label + QStringLiteral(" shows as ") + shown));
            QCOMPARE(shown.simplified(), label.simplified());
            QVERIFY2(box->height() >= box->heightForWidth(box->width()), qPrintable(label));
            someEntryTookTwoLines = someEntryTookTwoLines || shown.contains(QLatin1Char('\n'));
        }
    }
    // At a phone's width the escorts' long entry does not fit on one line.
    if (windowSize.width() <= 400)
        QVERIFY(someEntryTookTwoLines);
}

void TestSettingsPage::offlineModeIsStoredAndReadBack_data()
{
    QTest::addColumn<QString>("storedBefore");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedLabel");
    QTest::newRow("Bei Verbindungsausfall") << QString() << 1 << "auto"
                                            << "    Bei Verbindungsausfall";
    QTest::newRow("Aus") << "auto" << -1 << "off"
                         << "    Aus";
}

void TestSettingsPage::offlineModeIsStoredAndReadBack()
{
    QFETCH(QString, storedBefore);
    QFETCH(int, steps);
    QFETCH(QString, expected);
    QFETCH(QString, expectedLabel);
    if (!storedBefore.isEmpty())
        PreferencesStore::instance().setString(kOfflineModeKey, storedBefore);
    SettingsPage *page = openSettings();
    QVERIFY(page);
    QTRY_COMPARE(page->selects().size(), 5);
    CustomSelect *select = page->findChild<CustomSelect *>(QStringLiteral("offlineModeSelect"));
    QVERIFY(select);
    QCOMPARE(select, page->selects().constLast());
    // The door's events show in every mode.
    QVERIFY(named<QWidget>(page, "doorEventsSection")->isVisible());

    choose(select, steps);
    QTRY_COMPARE(stored(kOfflineModeKey), expected);
    QCOMPARE(OfflineSettings::instance().isAutomatic(), expected == QStringLiteral("auto"));
    QCOMPARE(page->selectedOfflineMode(), expected);
    QCOMPARE(select->selectedLabel(), expectedLabel);
    QVERIFY(named<QWidget>(page, "doorEventsSection")->isVisible());
    // The other settings are left as they were.
    QCOMPARE(stored(kCheckinKey), QStringLiteral("<absent>"));

    // Opened again, the screen reads the stored mode.
    SettingsPage *again = reopenSettings(page);
    QVERIFY(again);
    QCOMPARE(again->selectedOfflineMode(), expected);
    QCOMPARE(again->selects().constLast()->selectedLabel(), expectedLabel);
    QVERIFY(named<QWidget>(again, "doorEventsSection")->isVisible());
    QCOMPARE(stored(kOfflineModeKey), expected);
}

void TestSettingsPage::doorEventsShowTheLocalList()
{
    // With the offline mode off, as by default: the door keeps its list all
    // the same, for the event of each ticket.
    QCOMPARE(stored(kOfflineModeKey), QStringLiteral("<absent>"));
    SettingsPage *page = openSettings();
    QVERIFY(page);
    QTRY_COMPARE(page->selects().size(), 5);

    QWidget *section = named<QWidget>(page, "doorEventsSection");
    QVERIFY(section->isVisible());
    auto *title = section->findChild<QLabel *>(QStringLiteral("doorEventsTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Events an diesem Eingang"));

    // The list arrives while the screen is open: one row per current event,
    // in the list's order, by name; the running ones are checked.
    QTRY_VERIFY_WITH_TIMEOUT(listShown(page), kListTimeoutMs);
    QVERIFY(m_window->waitForSettled());
    const QList<OfflineEvent> events = locate<OfflineDoor>().events();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList names;
    QStringList running;
    for (const OfflineEvent &event : events) {
        names << event.name;
        if (event.isRunning(now))
            running << event.name;
    }
    QVERIFY(running.contains(QStringLiteral("Jahresempfang der Handelskammer Köln")));
    // Ended days ago: current, but not running.
    QVERIFY(names.contains(QStringLiteral("Sommerfest der Belegschaft")));
    QVERIFY(!running.contains(QStringLiteral("Sommerfest der Belegschaft")));
    // Its dates long past, but it does not use them.
    QVERIFY(running.contains(QStringLiteral("Werksführungen (Dauerangebot)")));
    QCOMPARE(labelsOf(page->doorEventRows()), names);
    QCOMPARE(checkedLabelsOf(page->doorEventRows()), running);
    QVERIFY(!named<QLabel>(page, "doorEventsPending")->isVisible());
    // The running events are the default: nothing is stored for it, and its
    // row is checked and cannot be unchecked.
    QCOMPARE(stored(kDoorEventsKey), QStringLiteral("<absent>"));
    QVERIFY(named<CheckRow>(page, "runningEventsRow")->isChecked());
    QVERIFY(!named<CheckRow>(page, "runningEventsRow")->isEnabled());
    for (const OfflineEvent &event : events)
        QCOMPARE(locate<OfflineDoor>().admitsEvent(event.id), event.isRunning(now));

    // Without names: the offline mode is off.
    const std::optional<OfflineRegistration> kept =
        locate<OfflineDoor>().registration(SeedData::freshWithTwoEscorts);
    QVERIFY(kept);
    QVERIFY(!kept->eventId.isEmpty());
    QVERIFY(!kept->admissible);
    QVERIFY(!kept->guestInfo.lastName);
    QVERIFY(!kept->guestInfo.email);

    // Rows a finger can hit, their names whole.
    for (CheckRow *row : page->doorEventRows()) {
        QVERIFY(row->isVisible());
        QVERIFY(row->isEnabled());
        QVERIFY(row->height() >= AppTheme::kTouchTarget);
        WrappingLabel *label = row->labelWidget();
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(row->geometry().right() <= section->width());
    }
}

void TestSettingsPage::doorEventsStoreTheCheckedOnes_data()
{
    // Rows by position in the list; -1 is the last one. A click toggles the
    // row; "running" is the default's row.
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("one toggled") << QStringList {"1"};
    QTest::newRow("two toggled") << QStringList {"0", "2"};
    QTest::newRow("the last one toggled") << QStringList {"-1"};
    QTest::newRow("toggled and back") << QStringList {"1", "1"};
    QTest::newRow("toggled, then the default again") << QStringList {"0", "2", "running"};
}

void TestSettingsPage::doorEventsStoreTheCheckedOnes()
{
    QFETCH(QStringList, clicks);
    SettingsPage *page = openSettingsWithDoorEvents();
    QVERIFY(page);
    const QList<CheckRow *> rows = page->doorEventRows();
    const QList<OfflineEvent> events = locate<OfflineDoor>().events();
    QCOMPARE(rows.size(), events.size());
    QVERIFY(rows.size() >= 3);
    const auto at = [&rows](int index) { return index < 0 ? int(rows.size()) + index : index; };

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<bool> expected;
    for (const OfflineEvent &event : events)
        expected << event.isRunning(now);
    bool byClock = true;
    for (const QString &click : clicks) {
        if (click == QStringLiteral("running")) {
            clickRow(page, named<CheckRow>(page, "runningEventsRow"));
            byClock = true;
            for (int i = 0; i < events.size(); ++i)
                expected[i] = events[i].isRunning(now);
            continue;
        }
        const int row = at(click.toInt());
        clickRow(page, rows[row]);
        expected[row] = !expected[row];
        byClock = false;
    }

    QStringList expectedIds;
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(rows[i]->isChecked(), expected[i]);
        QCOMPARE(locate<OfflineDoor>().admitsEvent(events[i].id), expected[i]);
        if (expected[i])
            expectedIds << events[i].id;
    }
    // A choice is stored as it is, also where it equals today's running
    // events: tomorrow it does not.
    QCOMPARE(stored(kDoorEventsKey), byClock ? QStringLiteral("<absent>") : expectedIds.join(QLatin1Char(',')));
    QCOMPARE(named<CheckRow>(page, "runningEventsRow")->isChecked(), byClock);

    // Opened again, the screen shows the stored choice.
    SettingsPage *again = reopenSettings(page);
    QVERIFY(again);
    QTRY_COMPARE(again->doorEventRows().size(), rows.size());
    QStringList expectedNames;
    for (int i = 0; i < events.size(); ++i) {
        if (expectedIds.contains(events[i].id))
            expectedNames << events[i].name;
    }
    QCOMPARE(checkedLabelsOf(again->doorEventRows()), expectedNames);
}

void TestSettingsPage::lastCheckedEventStays()
{
    SettingsPage *page = openSettingsWithDoorEvents();
    QVERIFY(page);
    const QList<CheckRow *> rows = page->doorEventRows();
    const QList<OfflineEvent> events = locate<OfflineDoor>().events();
    QVERIFY(rows.size() >= 2);
    // Every event chosen by hand first.
    QStringList every;
    for (const OfflineEvent &event : events)
        every << event.id;
    OfflineSettings::instance().setDoorEventIds(every);
    QTRY_COMPARE(checkedLabelsOf(rows).size(), rows.size());
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        clickRow(page, rows[i]);
    QCOMPARE(stored(kDoorEventsKey), events.constLast().id);

    // The door admits something: the one event left cannot be unchecked.
    CheckRow *last = rows.constLast();
    QVERIFY(last->isChecked());
    QVERIFY(!last->isEnabled());
    // Its box is drawn pale, its name stays as dark as a checked one's; an
    // unchecked name is grey.
    const QColor green = AppTheme::color(AppTheme::kGreen);
    const QColor dark = AppTheme::color(AppTheme::kDarkGrey);
    const QColor grey = AppTheme::color(AppTheme::kGrey);
    QCOMPARE(ShellTest::pixelsOf(last->grab().toImage(), green), 0);
    QVERIFY(ShellTest::pixelsOf(last->labelWidget()->grab().toImage(), dark) > 0);
    QVERIFY(ShellTest::pixelsOf(rows[0]->labelWidget()->grab().toImage(), grey) > 0);
    QCOMPARE(ShellTest::pixelsOf(rows[0]->labelWidget()->grab().toImage(), dark), 0);
    clickRow(page, last);
    QVERIFY(last->isChecked());
    QCOMPARE(stored(kDoorEventsKey), events.constLast().id);
    QVERIFY(locate<OfflineDoor>().admitsEvent(events.constLast().id));
    QVERIFY(!locate<OfflineDoor>().admitsEvent(events.constFirst().id));

    // A second one checked, both can be unchecked again.
    clickRow(page, rows[0]);
    QVERIFY(last->isEnabled());
    QVERIFY(rows[0]->isEnabled());
    QVERIFY(ShellTest::pixelsOf(last->grab().toImage(), green) > 0);
    QVERIFY(ShellTest::pixelsOf(rows[0]->labelWidget()->grab().toImage(), dark) > 0);
    QCOMPARE(stored(kDoorEventsKey), events.constFirst().id + QLatin1Char(',') + events.constLast().id);
    clickRow(page, last);
    QVERIFY(!last->isChecked());
    QVERIFY(!rows[0]->isEnabled());
    QCOMPARE(stored(kDoorEventsKey), events.constFirst().id);
}

void TestSettingsPage::doorEventNamesArePlainText()
{
    const QString name = QStringLiteral("<b>Gala</b> & <img src=\"x.png\"> Ball");
    m_server->server().putEvent(QJsonObject {{"id", "ev-markup"},
                                             {"displayName", name},
                                             {"status", "OK"},
                                             {"useDate", true},
                                             {"endDate", QDateTime::currentMSecsSinceEpoch() + 3600000}});
    SettingsPage *page = openSettingsWithDoorEvents();
    QVERIFY(page);
    CheckRow *markup = nullptr;
    for (CheckRow *row : page->doorEventRows()) {
        if (row->label() == name)
            markup = row;
    }
    QVERIFY(markup);
    QCOMPARE(markup->labelWidget()->textFormat(), Qt::PlainText);
    QCOMPARE(markup->labelWidget()->text(), name);
    // The "&" is no keyboard shortcut either.
    QVERIFY(markup->text().isEmpty());
}

void TestSettingsPage::doorEventsFollowTheList()
{
    SettingsPage *page = openSettingsWithDoorEvents();
    QVERIFY(page);
    const int before = int(page->doorEventRows().size());
    clickRow(page, page->doorEventRows().constFirst());
    const QString chosen = stored(kDoorEventsKey);

    // An event that becomes current shows with the next fetch of the list,
    // while the screen is open; as it is not among the chosen ones, unchecked.
    m_server->server().putEvent(QJsonObject {{"id", "ev-spaet"},
                                             {"displayName", "Spätvorstellung"},
                                             {"status", "OK"},
                                             {"useDate", true},
                                             {"endDate", QDateTime::currentMSecsSinceEpoch() + 7200000}});
    QCoro::waitFor(locate<OfflineDoor>().refreshList());
    QTRY_COMPARE(page->doorEventRows().size(), before + 1);
    QVERIFY(labelsOf(page->doorEventRows()).contains(QStringLiteral("Spätvorstellung")));
    QVERIFY(!checkedLabelsOf(page->doorEventRows()).contains(QStringLiteral("Spätvorstellung")));
    QVERIFY(!locate<OfflineDoor>().admitsEvent(QStringLiteral("ev-spaet")));
    QCOMPARE(stored(kDoorEventsKey), chosen);

    // Turned off, the section stays with the door's list, now without
    // names; the choice is kept.
    choose(page->selects().constLast(), -1);
    QCOMPARE(stored(kOfflineModeKey), QStringLiteral("off"));
    QVERIFY(named<QWidget>(page, "doorEventsSection")->isVisible());
    QCOMPARE(page->doorEventRows().size(), before + 1);
    QCOMPARE(stored(kDoorEventsKey), chosen);
    const std::optional<OfflineRegistration> kept =
        locate<OfflineDoor>().registration(SeedData::freshWithTwoEscorts);
    QVERIFY(kept);
    QVERIFY(!kept->admissible);
    QVERIFY(!kept->guestInfo.lastName);

    // On again, the list is fetched anew with names, and the choice shows.
    choose(page->selects().constLast(), 1);
    QVERIFY(named<QWidget>(page, "doorEventsSection")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(locate<OfflineDoor>().registration(SeedData::freshWithTwoEscorts)
                                 .value_or(OfflineRegistration {})
                                 .admissible,
                             kListTimeoutMs);
    QCOMPARE(page->doorEventRows().size(), before + 1);
    QCOMPARE(checkedLabelsOf(page->doorEventRows()).size(), chosen.split(QLatin1Char(',')).size());
}

VANTORA_TEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
