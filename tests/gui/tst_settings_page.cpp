// The scanner settings screen: what it shows on an empty store, immediate
// saving of every change, the empty body after a failed read and the close
// button that leaves a fresh check-in screen alone on the stack.

#include "app_fixture.h"
#include "locator.h"
#include "logging.h"
#include "modules/custom_navbar.h"
#include "modules/custom_select.h"
#include "modules/scanner_overlay_default.h"
#include "modules/title_bar.h"
#include "pages/check_in_app_page.h"
#include "pages/settings_page.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/scanner_settings_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using ShellTest::Window;

namespace {
const QString kCheckinKey = QStringLiteral("scanner_checkin_mode");
const QString kEscortKey = QStringLiteral("scanner_escort_checkin_mode");
const QString kPrintKey = QStringLiteral("scanner_print_mode");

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
    void failedReadLeavesBodyEmpty();
    void closeButtonLeavesFreshCheckInScreenAlone();
    void lastHelpLineStaysReadable_data();
    void lastHelpLineStaysReadable();

private:
    SettingsPage *openSettings();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestSettingsPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    WakeLock::setRecorderForTests([](bool) {});
}

void TestSettingsPage::cleanup()
{
    m_window.reset();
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

    QTRY_COMPARE(page->selects().size(), 4);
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

    QCOMPARE(selects[0]->titleLabel()->text(), QStringLiteral("Welche Aktion soll ausgeführt werden?"));
    QCOMPARE(selects[1]->titleLabel()->text(), QStringLiteral("Für wen soll diese Aktion ausgeführt werden?"));
    QCOMPARE(selects[2]->titleLabel()->text(), QStringLiteral("Namensschilder drucken"));
    const QStringList firstHelp = selects[0]->descriptionLabel()->text().split(QLatin1Char('\n'));
    QCOMPARE(firstHelp.size(), 3);
    QCOMPARE(firstHelp[2], QStringLiteral("Ein- oder Auschecken: Je nach Status des Gastes wird er ein- oder ausgecheckt"));
    QVERIFY(!selects[2]->descriptionLabel()->text().contains(QLatin1Char('\n')));

    // Reading wrote nothing.
    QCOMPARE(stored(kCheckinKey), QStringLiteral("<absent>"));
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
    QTRY_COMPARE(page->selects().size(), 4);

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
    QVERIFY(page->closeButton()->isVisible());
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
    auto *settingsButton = first->defaultOverlay()->findChild<QAbstractButton *>(QStringLiteral("settingsButton"));
    QVERIFY(settingsButton);
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    SettingsPage *page = m_window->topPage<SettingsPage>();
    QVERIFY(page);
    QCOMPARE(m_window->stack()->routeNames(), (QStringList{"/", "/settings"}));

    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), QStringList{"/"});
    QVERIFY(!m_window->stack()->canPop());
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>());
}

void TestSettingsPage::lastHelpLineStaysReadable_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("phone-sized") << QSize(400, 820);
    QTest::newRow("narrow") << QSize(320, 820);
    QTest::newRow("low, scrolls") << QSize(400, 560);
    QTest::newRow("wide") << QSize(900, 700);
}

void TestSettingsPage::lastHelpLineStaysReadable()
{
    QFETCH(QSize, windowSize);
    SettingsPage *page = openSettings();
    QVERIFY(page);
    m_window->widget()->resize(windowSize);
    QTRY_COMPARE(page->selects().size(), 4);
    QVERIFY(m_window->waitForSettled());
    auto *scroll = page->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QLabel *lastHelp = page->selects().constLast()->descriptionLabel();
    QVERIFY(lastHelp);
    QTRY_VERIFY(lastHelp->isVisible());
    // The whole help text is laid out, none of it cut off.
    QVERIFY(lastHelp->height() >= lastHelp->heightForWidth(lastHelp->width()));

    // At every scroll position, what shows of the help text lies clear of
    // the round close button ...
    const auto inPage = [page](QWidget *widget) { return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()); };
    const QRect close = inPage(page->closeButton());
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

VANTORA_TEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
