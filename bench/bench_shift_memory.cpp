// The memory of a door's shift: an hour at the entrance of the stand-in
// server's event of 9,999 registrations, scripted in the real window
// (offscreen, or the platform QT_QPA_PLATFORM names) with the offline mode
// on, so that the door keeps its local list of all of them. The stand-in
// server runs as a process of its own on loopback, so that its data is not
// counted with the app's.
//
// The hour, compressed (nothing waits for the clock): 256 tickets typed into
// the check-in screen (new guests, escorts, guests already in, unknown
// tickets), a guest search every fourth guest (the whole event, names,
// companies) with one registration's details opened from the hits and
// closed, and the list fetched anew from the menu twelve times (as the
// door does every 5 minutes). Prints the resident memory (VmRSS, as `ps`
// shows it) signed in and idle with the list loaded, after the shift, and
// signed in and idle with the offline mode off (a second run of this
// program, "--idle-offline-off").
//
// `heaptrack build/bin/bench_shift_memory` shows what the shift keeps.
#include "app_fixture.h"
#include "bench_support.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/menu_entry.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/search_result_model.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/search_page.h"
#include "platform/async.h"
#include "platform/memory_policy.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "recording_sound_output.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/scanner_settings_service.h"
#include "states/search_model.h"
#include "vantora_scanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kScans = 256;
// A search (with one guest's details) after every fourth guest, a fetch of
// the list after every 21st: twelve in the hour, as every 5 minutes.
constexpr int kSearchEvery = 4;
constexpr int kRefreshEvery = 21;
// Time for the app to settle before a figure is read: timers of the panels
// and transitions run out, deferred deletes are done.
constexpr int kSettleMs = 3000;
constexpr const char *kIdleOfflineOff = "--idle-offline-off";

const QString kLargeEventId = QStringLiteral("ev-stadtfest");
const QStringList kSearchTexts = {
    QString(),
    QStringLiteral("Müller"),
    QStringLiteral("anna"),
    QStringLiteral("Rheinwerk"),
    QStringLiteral("mail.example"),
    QStringLiteral("Öztürk"),
    QStringLiteral("Ida Koch"),
    QStringLiteral("e"),
};

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop until the condition holds; gives up loudly after a
// minute, as a shift that hangs measures nothing.
template<typename Condition> void spinUntil(Condition condition, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            qFatal("bench_shift_memory: gave up waiting for %s", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The stand-in server with its sample data and the large event, as a
// process of its own on a free port of 127.0.0.1.
class StandInServer
{
public:
    StandInServer()
    {
        m_process.setProgram(QStringLiteral(VANTORA_DEMO_SERVER_BINARY));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted())
            qFatal("bench_shift_memory: the stand-in server did not start");
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                qFatal("bench_shift_memory: the stand-in server named no address");
        }
        m_baseUrl = QString::fromUtf8(m_process.readLine().trimmed());
    }
    ~StandInServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    const QString &baseUrl() const { return m_baseUrl; }

private:
    QProcess m_process;
    QString m_baseUrl;
};

// The screen of the window's top route when it is a `Page` (framed by the
// navigation bar or not), or null.
template<typename Page> Page *topPage(VantoraScanner &window)
{
    NavigationStack *stack = window.router() ? window.router()->navigationStack() : nullptr;
    Route *top = stack ? stack->topRoute() : nullptr;
    if (!top || !top->isPage())
        return nullptr;
    QWidget *view = top->view();
    if (auto *navbar = qobject_cast<CustomNavbar *>(view))
        view = navbar->page();
    return qobject_cast<Page *>(view);
}

template<typename Page> Page *waitForPage(VantoraScanner &window, const char *what)
{
    spinUntil(
        [&window] {
            NavigationStack *stack = window.router() ? window.router()->navigationStack() : nullptr;
            return topPage<Page>(window) != nullptr && !stack->isTransitioning();
        },
        what);
    return topPage<Page>(window);
}

// Types `text` key by key; letters beyond ASCII (umlauts) as the key events
// of a German keyboard carry them, which QTest::keyClicks cannot.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            QTest::keyClick(widget, char(letter.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
}

void tapNavbar(VantoraScanner &window, CustomNavbar::Index index)
{
    CustomNavbar *navbar = Bench::topNavbar(window);
    if (!navbar)
        qFatal("bench_shift_memory: no navigation bar");
    QTest::mouseClick(navbar->itemButton(index), Qt::LeftButton);
}

void signIn(VantoraScanner &window)
{
    LoginPage *login = waitForPage<LoginPage>(window, "the login screen");
    QLineEdit *email = named<SexyTextField>(login, "emailField")->lineEdit();
    spinUntil([email] { return email->hasFocus(); }, "the e-mail field's focus");
    QTest::keyClicks(email, QStringLiteral("demo@vantora.example"));
    QTest::keyClick(email, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Vantora-Demo-2024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    waitForPage<CheckInAppPage>(window, "the check-in screen after the sign-in");
}

void waitForList()
{
    OfflineDoor &door = locate<OfflineDoor>();
    spinUntil([&door] { return door.hasTriedList() && !door.isRefreshing(); }, "the local list");
    if (!door.refreshFailure().isEmpty())
        qFatal("bench_shift_memory: the list was not stored: %s", qPrintable(door.refreshFailure()));
}

// The ticket of the n-th guest at the door: mostly guests of the large event
// not yet in (each third with an escort, checked in together), now and then
// an escort's own ticket, a guest already in (every fifth registration of
// the event is) or an unknown ticket.
QString ticketOf(const QString &baseUrl, int scan)
{
    const auto registration = [&baseUrl](int number, const QString &person) {
        return baseUrl + QStringLiteral("checkin/v-sf-%1?").arg(number, 4, 10, QLatin1Char('0')) + person;
    };
    // Registration numbers 1..9999; number n is in already when n % 5 == 1.
    const int fresh = 2 + 5 * (scan / 4) + scan % 4;
    switch (scan % 8) {
    case 5:
        // An escort of a registration with one (numbers with n % 3 == 1), not in yet.
        return registration(2 + 15 * scan, QStringLiteral("type=escort&escort=0"));
    case 6:
        return registration(1 + 5 * scan, QStringLiteral("type=main"));
    case 7:
        return baseUrl + QStringLiteral("checkin/v-unknown-%1?type=main").arg(scan);
    default:
        return registration(fresh + 1000, QStringLiteral("type=main"));
    }
}

void scan(CheckInAppPage *page, const QString &ticket)
{
    QLineEdit *field = DoorScreen::inputField(page)->lineEdit();
    spinUntil([field] { return field->hasFocus(); }, "the scan field's focus");
    QTest::keyClicks(field, ticket);
    QTest::keyClick(field, Qt::Key_Return);
    spinUntil([page] { return !DoorScreen::showsSuccessOverlay(page) && !DoorScreen::showsFailureOverlay(page); }, "the checking panel");
    spinUntil([page] { return DoorScreen::showsSuccessOverlay(page) || DoorScreen::showsFailureOverlay(page); }, "the scan's panel");
    if (DoorScreen::showsFailureOverlay(page)) {
        // The staff member reads the red panel and goes on.
        auto *next = DoorScreen::failureOverlay(page)->findChild<CustomButton *>(QStringLiteral("continueButton"));
        if (!next)
            qFatal("bench_shift_memory: no continue button on the failure panel");
        QTest::mouseClick(next, Qt::LeftButton);
    }
}

// A search from the navigation bar, one hit's details opened and closed,
// and back to the door.
void searchAndOpenDetails(VantoraScanner &window, const QString &text, int round)
{
    tapNavbar(window, CustomNavbar::SearchIndex);
    SearchPage *search = waitForPage<SearchPage>(window, "the search screen");
    // The screen repeats the last search when it opens.
    spinUntil([search] { return search->pendingSearches() == 0 && search->searchState().isLoaded(); },
              "the repeated search");
    QLineEdit *field = named<SexyTextField>(search, "searchField")->lineEdit();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    spinUntil([search] { return search->pendingSearches() == 0; }, "the search's answer");
    const int rows = search->resultModel()->rowCount();
    if (rows == 0)
        qFatal("bench_shift_memory: the search for \"%s\" found nobody", qPrintable(text));
    QListView *list = named<QListView>(search, "resultList");
    const QModelIndex hit = search->resultModel()->index((round * 7) % std::min(rows, 8), 0);
    list->scrollTo(hit);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hit).center());
    GuestDetailsPage *details = waitForPage<GuestDetailsPage>(window, "the guest's details");
    spinUntil([details] { return details->guestInfo().has_value() || details->loadFailed(); },
              "the guest's details to load");
    auto *back = details->findChild<QAbstractButton *>(QStringLiteral("backButton"));
    if (!back)
        qFatal("bench_shift_memory: no back button on the details");
    QTest::mouseClick(back, Qt::LeftButton);
    waitForPage<SearchPage>(window, "the search screen again");
    tapNavbar(window, CustomNavbar::CheckinIndex);
}

// "Offline-Liste aktualisieren" in the menu, and back to the door.
void refreshListFromMenu(VantoraScanner &window)
{
    tapNavbar(window, CustomNavbar::MoreIndex);
    MenuPage *menu = waitForPage<MenuPage>(window, "the menu");
    auto *refresh = menu->findChild<MenuEntry *>(QStringLiteral("offlineRefreshEntry"));
    if (!refresh)
        qFatal("bench_shift_memory: no \"Offline-Liste aktualisieren\" in the menu");
    OfflineDoor &door = locate<OfflineDoor>();
    QTest::mouseClick(refresh, Qt::LeftButton);
    spinUntil([&door] { return door.isRefreshing(); }, "the list's fetch to start");
    waitForList();
    tapNavbar(window, CustomNavbar::CheckinIndex);
}

// Signed in, idle at the door with the offline mode off; the figure only.
double idleWithOfflineModeOff()
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kIdleOfflineOff)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    // As the app's main does first.
    MemoryPolicy::apply();
    const bool idleOfflineOff = argc > 1 && qstrcmp(argv[1], kIdleOfflineOff) == 0;
    QTemporaryDir home;
    Bench::usePrivateHome(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setupLocator();
    QApplication app(argc, argv);
    AppTheme::install(app);
    WakeLock::setRecorderForTests([](bool) {});
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    // The sounds' own memory is bench_long_shift's to measure.
    RecordingSoundOutput sound;

    AppFixture::resetAll();
    const StandInServer server;
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), server.baseUrl());
    OfflineSettings::instance().setMode(idleOfflineOff ? OfflineMode::Off : OfflineMode::Automatic);
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));
    // The event chosen once in the search's dropdown; the screen keeps it.
    locate<SearchModel>().setEventId(kLargeEventId);

    double idle = 0;
    double afterShift = 0;
    double afterTrim = 0;
    QElapsedTimer shiftTime;
    int searches = 0;
    int refreshes = 0;
    {
        Bench::ConsoleSilencer silence;
        VantoraScanner window;
        window.resize(400, 820);
        window.show();
        signIn(window);
        waitForList();
        Bench::spinFor(kSettleMs);
        idle = residentMegabytes();
        if (!idleOfflineOff) {
            shiftTime.start();
            for (int guest = 0; guest < kScans; ++guest) {
                scan(waitForPage<CheckInAppPage>(window, "the check-in screen"), ticketOf(server.baseUrl(), guest));
                if (guest % kSearchEvery == kSearchEvery - 1) {
                    searchAndOpenDetails(window, kSearchTexts.at(searches % kSearchTexts.size()), searches);
                    ++searches;
                }
                if (guest % kRefreshEvery == kRefreshEvery - 1) {
                    refreshListFromMenu(window);
                    ++refreshes;
                }
            }
            waitForPage<CheckInAppPage>(window, "the check-in screen at the end");
            Bench::spinFor(kSettleMs);
            afterShift = residentMegabytes();
            // What malloc keeps of freed memory, against what objects hold.
            malloc_trim(0);
            afterTrim = residentMegabytes();
        }
    }
    if (idleOfflineOff) {
        std::printf("%.1f\n", idle);
        return 0;
    }
    const double offlineOff = idleWithOfflineModeOff();
    std::printf("bench_shift_memory: a compressed hour at the door of the 9,999-registration event, offline mode on,\n"
                "  real window (%s), stand-in server in its own process on loopback;\n"
                "  %d tickets scanned, %d searches with one guest's details each, %d fetches of the list (%.0f s)\n",
                qPrintable(QGuiApplication::platformName()), kScans, searches, refreshes,
                double(shiftTime.elapsed()) / 1000.0);
    std::printf("  resident memory signed in, idle: %.1f MB with the local list loaded, %.1f MB with the offline "
                "mode off\n",
                idle, offlineOff);
    std::printf("  resident memory after the shift: %.1f MB (%.2fx the idle figure with the list, goal <= 2x)\n",
                afterShift, afterShift / idle);
    std::printf("  after the shift with malloc's free pages returned (malloc_trim): %.1f MB\n", afterTrim);
    return 0;
}
