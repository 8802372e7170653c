// The check-in screen in the real window against the stand-in server,
// driven the way a keyboard-wedge scanner drives it: the whole ticket text
// typed at once into whatever has the keyboard focus, ended with Enter.

#include "app_fixture.h"
#include "door_keys.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/guest_list.h"
#include "modules/guest_list_row.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "modules/wrapping_label.h"
#include "modules/door_side_column.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_panel.h"
#include "platform/async.h"
#include "services/account_service.h"
#include "services/door_session.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/settings_page.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace DoorScreen;
using namespace DoorKeys;
using ShellTest::Window;

namespace {
// The server fixture uses these patterns as keys, both for the requests it has recorded and for
// the delays set on a route. The part in braces stands for a path segment that varies, so
// check-ins of different visitors are counted together under kCheckInOutRoute.
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");
const QString kCheckInOutRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");
const QString kBadgeRoute = QStringLiteral("badges/{file}");

// Returns an empty string both when the label is hidden and when no label has that name. A row
// that expects "" therefore passes in either case, and a misspelt object name reads as a hidden
// label.
QString labelText(QWidget *panel, const QString &name)
{
    // isVisibleTo() asks whether the label would show if the panel did, so the answer does not
    // depend on whether the panel itself or its window is visible at that moment.
    auto *label = panel->findChild<QLabel *>(name);
    return label && label->isVisibleTo(panel) ? label->text() : QString();
}

// The button class is part of the search: "guestDetailsButton" is a CustomButton on the success
// panel but a CustomIconButton on the failure panel. Asking for the wrong class gives nullptr,
// just as a hidden button does.
template<typename Button>
Button *visibleButton(QWidget *panel, const QString &name)
{
    // Goes through all matches because findChild() would stop at the first one, even if that one
    // is hidden and another of the same name is shown.
    for (Button *button : panel->findChildren<Button *>(name)) {
        if (button->isVisibleTo(panel))
            return button;
    }
    return nullptr;
}
} // namespace

// Each test gets a new signed-in server from init() but no window: the test calls openPage()
// itself, so that it can store settings or put visitors on the server first. What the app does to
// the outside (print dialogs, notices, wake lock) is collected in lists that the tests read
// afterwards.
class TestCheckInPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    // QTest calls init() and cleanup() around each data row as well as around each test function,
    // so no row sees the lists or the server of the row before.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void successPanelShowsTheOutcome_data();
    void successPanelShowsTheOutcome();
    void failureOfTheLookupOffersNoGuestDetails();
    void failureWithKnownGuestOffersGuestDetails();
    void emptyInputShowsKeineEingabe();
    void duplicateIsRefusedWithoutRequest();
    void sameTicketIsProcessedAgainAfterWeiterScannen();
    void ticketTypedAfterFailureReachesNothing();
    void manualSelectionOpensGuestDetails();
    void guestDetailsShowTheRegistration_data();
    void guestDetailsShowTheRegistration();
    void autoPrintFollowsPrintModeAndLabelPath_data();
    void autoPrintFollowsPrintModeAndLabelPath();
    void nameBadgeButtonPrints();
    void secondTicketWhileFirstIsWaiting();
    void failureThenSuccessOfTicketsInFlight();
    void idlePanelShowsModesAndOpensSettings();
    void wakeLockFollowsTheScreen();
    void outsideTextIsShownAsTyped_data();
    void outsideTextIsShownAsTyped();
    void onlyTheLastOutcomeComesUp_data();
    void onlyTheLastOutcomeComesUp();
    void scannerSuffixEnterKeepsTheSuccess();
    void wideWindowPutsThePanelBesideTheHistory_data();
    void wideWindowPutsThePanelBesideTheHistory();
    void historyBesideThePanelFollowsANewShift();

private:
    CheckInAppPage *openPage();
    // A negative escort stands for the main guest's ticket; 0 and above name an escort.
    QString ticket(const QString &visitorId, int escort = -1) const;
    // Looks the field up through m_page each time, so it needs a successful openPage() first and
    // follows the page when a test opens a second window.
    QLineEdit *field() const { return inputField(m_page)->lineEdit(); }

    // Declared before the window, so that even without cleanup() the window is destroyed first and
    // the server after it.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    // Not owned: the page belongs to the window and the pointer is stale once m_window is reset.
    CheckInAppPage *m_page = nullptr;
    // The print requests caught in place of a dialog. An empty list means that nothing asked to
    // print.
    QList<PdfPrintRequest> m_dialogs;
    // Message text and error flag of each notice, in the order shown.
    QList<QPair<QString, bool>> m_notices;
    // One entry per switch: true when the display is to stay awake, false when it is released.
    QList<bool> m_wakeLockSwitches;
    // Kept so that cleanup() can cut it. Both ends outlive a single test, so a connection left in
    // place would add up with the next init() and record each notice twice.
    QMetaObject::Connection m_noticeConnection;
};

void TestCheckInPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_dialogs.clear();
    m_notices.clear();
    m_wakeLockSwitches.clear();
    // The handler and the recorder are in place before a window exists, so even the switch made
    // while the first page opens is recorded.
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &request) { m_dialogs << request; });
    WakeLock::setRecorderForTests([this](bool inhibit) { m_wakeLockSwitches << inhibit; });
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) { m_notices.append({message, isError}); });
}

// Takes things down in the reverse order of their use: the window, then the hooks, then the
// server.
void TestCheckInPage::cleanup()
{
    // The window goes while the recorder and the server still stand, because closing it still
    // switches the wake lock. A test that has already reset the window loses nothing, since
    // resetting an empty pointer does nothing.
    m_window.reset();
    m_page = nullptr;
    disconnect(m_noticeConnection);
    // An empty function takes out the handler, which captures this test object and writes into its
    // lists.
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

// Opens a new window and returns its check-in page, or nullptr when the window does not get ready;
// callers wrap it in QVERIFY, so a null page ends the test there. On a second call the new window
// is built before the old one is destroyed, and pointers to widgets of the old window must be
// fetched again.
CheckInAppPage *TestCheckInPage::openPage()
{
    m_window = std::make_unique<Window>();
    // On this path m_page keeps its earlier value, so the returned pointer is what tells success
    // from failure.
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    m_page = m_window->topPage<CheckInAppPage>();
    return m_page;
}

// Builds the text a scanner would read. For "v-0000" without an escort it is the base URL followed
// by "checkin/v-0000?type=main"; with escort 1 the end is "?type=escort&escort=1".
QString TestCheckInPage::ticket(const QString &visitorId, int escort) const
{
    // The path is appended without a slash, so this counts on baseUrl() ending with one.
    const QString base = m_server->baseUrl() + QStringLiteral("checkin/") + visitorId;
    if (escort < 0)
        return base + QStringLiteral("?type=main");
    return base + QStringLiteral("?type=escort&escort=") + QString::number(escort);
}

// The values of a row must follow the order and the types of these columns.
void TestCheckInPage::successPanelShowsTheOutcome_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<int>("escort");
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("guestName");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("badgeButton");

    // The position in the list matters: check-in mode, escort mode, print mode, which is how the
    // test hands the three entries to storeSettings().
    const QStringList explicitCheckIn{"CheckinMode.checkIn", "EscortCheckinMode.explicitGuest", "PrintMode.Manual"};
    QTest::newRow("check-in, green") << explicitCheckIn << SeedData::freshWithTwoEscorts << -1 << "Eingecheckt"
                                     << "Anna Schmidt" << "" << "" << AppTheme::kGreen << "person_add" << true;
    // Escort numbers start at 0. The registration lists Anna, Thomas and Lena Schmidt, so number 1
    // is Lena and the subtitle names Anna as the main guest.
    QTest::newRow("explicit escort ticket")
        << explicitCheckIn << SeedData::freshWithTwoEscorts << 1 << "Eingecheckt" << "Lena Schmidt"
        << "( Begleitung von Anna Schmidt )" << "" << AppTheme::kGreen << "person_add" << true;
    QTest::newRow("internal note") << explicitCheckIn << SeedData::withNote << -1 << "Eingecheckt"
                                   << QStringLiteral("Jürgen Öztürk") << ""
                                   << QStringLiteral("Rollstuhlfahrer – bitte den Aufzug am Seiteneingang zeigen.")
                                   << AppTheme::kGreen << "person_add" << true;
    // A registration without a name shows its e-mail address where the name would stand.
    QTest::newRow("e-mail address as name") << explicitCheckIn << SeedData::emailOnly << -1 << "Eingecheckt"
                                            << "gast.ohne.namen@mail.example" << "" << "" << AppTheme::kGreen
                                            << "person_add" << true;
    // The empty guest name means "not checked" in this column, while an empty subtitle or note is
    // compared and must really be empty. The point of the row is the last value: no badge, no
    // badge button.
    QTest::newRow("no name badge for the event")
        << explicitCheckIn << SeedData::noBadgeVisitor << -1 << "Eingecheckt" << "" << "" << "" << AppTheme::kGreen
        << "person_add" << false;
    // A check-out changes the colour and the icon along with the wording.
    QTest::newRow("check-out, orange")
        << QStringList{"CheckinMode.checkOut", "EscortCheckinMode.explicitGuest", "PrintMode.Manual"}
        << SeedData::checkedInWithEscort << -1 << "Ausgecheckt" << "Michael Becker" << "" << ""
        << AppTheme::kOrange << "person_remove" << false; // a check-out answer names no badge
    // One scan that may check some guests in and others out still gets a single panel, with the
    // green colour and the icon of a check-in.
    QTest::newRow("in and out for all, mixed registration")
        << QStringList{"CheckinMode.checkInAndOut", "EscortCheckinMode.all", "PrintMode.Manual"}
        << SeedData::vipWithFourEscorts << -1 << "Ein und Ausgecheckt" << "Friedrich Hoffmann" << ""
        << QStringLiteral("VIP – Vorstand. Bitte persönlich begrüßen und zur Lounge begleiten.") << AppTheme::kGreen
        << "person_add" << true;
}

void TestCheckInPage::successPanelShowsTheOutcome()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, visitorId);
    QFETCH(int, escort);
    QFETCH(QString, actionName);
    QFETCH(QString, guestName);
    QFETCH(QString, subtitle);
    QFETCH(QString, note);
    QFETCH(QRgb, colour);
    QFETCH(QString, icon);
    QFETCH(bool, badgeButton);
    // Stored before the page opens, so the scan is sure to run with the modes of this row.
    storeSettings(settings[0], settings[1], settings[2]);
    QVERIFY(openPage());
    // The scan types into whatever has the focus. Without this wait the keys could go elsewhere
    // and the ticket would be lost.
    QTRY_VERIFY(field()->hasFocus());

    const QString text = ticket(visitorId, escort);
    scan(text);

    QTRY_VERIFY(showsSuccessOverlay(m_page));
    ScannerOverlaySuccess *panel = successOverlay(m_page);
    // Compares the height a panel is heading for, since its real height is animated and would
    // depend on the moment. The panel that is up has 400 and the other two 0, so two panels can't
    // be up together.
    QCOMPARE(panel->targetHeight(), 400);
    QCOMPARE(defaultOverlay(m_page)->targetHeight(), 0);
    QCOMPARE(failureOverlay(m_page)->targetHeight(), 0);
    QCOMPARE(labelText(panel, "actionName"), actionName);
    // An empty name in the row leaves this check out.
    if (!guestName.isEmpty())
        QCOMPARE(labelText(panel, "guestName"), guestName);
    QCOMPARE(labelText(panel, "guestSubtitle"), subtitle);
    QCOMPARE(labelText(panel, "internalNote"), note);
    QCOMPARE(panel->color(), AppTheme::color(colour));
    QCOMPARE(panel->iconName(), icon);
    QVERIFY(visibleButton<CustomButton>(panel, "guestDetailsButton"));
    // The column says whether the button is to be there, so the pointer is turned into a bool; a
    // hidden button counts as none.
    QCOMPARE(visibleButton<CustomIconButton>(panel, "nameBadgeButton") != nullptr, badgeButton);
    QVERIFY(!failureHint(m_page)->isVisible());

    // One scan makes one check-in request, also in the row that handles a main guest with four
    // escorts in both directions.
    QCOMPARE(m_server->server().requestsTo(kCheckInOutRoute).size(), 1);
    // The page remembers the ticket although the field is emptied. A repeated scan is recognised
    // by its text, so the whole text has to be kept.
    QCOMPARE(m_page->lastScannerInput(), text);
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(field()->hasFocus());
    QVERIFY(m_dialogs.isEmpty()); // print mode Manual
}

// The lookup itself fails here, so the page never learns of a guest and has nobody to open details
// for. The next test covers a refusal that comes with a known guest.
void TestCheckInPage::failureOfTheLookupOffersNoGuestDetails()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(QStringLiteral("v-0000"));
    scan(text);

    QTRY_VERIFY(showsFailureOverlay(m_page));
    ScannerOverlayFailure *panel = failureOverlay(m_page);
    QCOMPARE(panel->targetHeight(), 400);
    // Only the start is compared; what follows the colon is printed when the check fails.
    QVERIFY2(panel->message().startsWith(QStringLiteral("Kein gültiges Ticket gefunden: ")),
             qPrintable(panel->message()));
    QVERIFY(visibleButton<CustomButton>(panel, "continueButton"));
    // Without a guest the button would have no visitor id to pass on.
    QVERIFY(!panel->showsGuestDetailsButton());
    QCOMPARE(panel->color(), AppTheme::color(AppTheme::kRed));

    QVERIFY(failureHint(m_page)->isVisible());
    QCOMPARE(failureHint(m_page)->text(),
             QStringLiteral("Du musst unten auf \"CheckIn\" klicken\num den nächsten Gast einchecken zu können"));
    // The field is left empty and without focus: no old ticket waits there
    // for the next scan to be glued to.
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(!field()->hasFocus());
    // Being held is a state of its own and more than a lost focus: while it lasts, giving the
    // field the focus from code does not open it for keys.
    QVERIFY(m_page->isInputHeld());
}

void TestCheckInPage::failureWithKnownGuestOffersGuestDetails()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // Already in, and the mode only checks in.
    scan(ticket(SeedData::checkedInWithEscort));

    // No settings are stored in this test, so it counts on the default check-in mode refusing a
    // guest who is already in.
    QTRY_VERIFY(showsFailureOverlay(m_page));
    ScannerOverlayFailure *panel = failureOverlay(m_page);
    // The message may begin with something else, such as the guest's name, so only its end is
    // compared.
    QVERIFY2(panel->message().endsWith(QStringLiteral("Gast ist bereits eingecheckt.")), qPrintable(panel->message()));
    // An icon button here, unlike the CustomButton of the same name on the success panel.
    auto *details = visibleButton<CustomIconButton>(panel, "guestDetailsButton");
    QVERIFY(details);

    QTest::mouseClick(details, Qt::LeftButton);
    QTRY_COMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/details"));
    // The route's argument is the visitor id as a string in a QVariant, and the details page loads
    // the registration by it.
    QCOMPARE(m_window->stack()->topRoute()->argument(), QVariant(SeedData::checkedInWithEscort));
}

void TestCheckInPage::emptyInputShowsKeineEingabe()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // With a null widget QTest sends the key to whatever has the focus, as a keyboard would. The
    // cast is needed because keyClick() also has an overload for windows, and a bare nullptr would
    // fit both.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);

    QTRY_VERIFY(showsFailureOverlay(m_page));
    QCOMPARE(failureOverlay(m_page)->message(), QStringLiteral("Keine Eingabe"));
    QVERIFY(!failureOverlay(m_page)->showsGuestDetailsButton());
    // The empty text is refused on the page itself, before any lookup goes out.
    QVERIFY(m_server->server().requestsTo(kLookupRoute).isEmpty());
    QTRY_VERIFY(!field()->hasFocus());
}

void TestCheckInPage::duplicateIsRefusedWithoutRequest()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // The second scan needs the field focused again; typed earlier, it might miss the field and
    // the test would pass or fail for the wrong reason.
    QTRY_VERIFY(field()->hasFocus());
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);

    scan(text);

    // Compared without waiting, since the notice is raised while the Enter is being handled. The
    // flag is false: a duplicate is a hint to the door staff and no error.
    QCOMPARE(m_notices, (QList<QPair<QString, bool>>{{QStringLiteral("Ticket bereits eingescannt"), false}}));
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(field()->hasFocus());
    QVERIFY(showsSuccessOverlay(m_page)); // the panel stays as it is
    // Still the one lookup counted before the second scan, so the duplicate was stopped before it
    // reached the server.
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
}

// The counterpart of the duplicate test: after a failure and "Weiter Scannen" the very same text
// has to go through again, for example when the guest's ticket is tried a second time.
void TestCheckInPage::sameTicketIsProcessedAgainAfterWeiterScannen()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(QStringLiteral("v-0000"));
    scan(text);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);

    auto *continueButton = visibleButton<CustomButton>(failureOverlay(m_page), "continueButton");
    QVERIFY(continueButton);
    QTest::mouseClick(continueButton, Qt::LeftButton);

    // Checked at once: the button puts the idle panel back without the delay that a new outcome
    // has.
    QVERIFY(showsDefaultOverlay(m_page));
    QVERIFY(!showsFailureOverlay(m_page));
    QVERIFY(!failureHint(m_page)->isVisible());
    QVERIFY(field()->text().isEmpty());
    // This is what lets the same ticket through again. If the last input stayed, the next scan
    // would end in the duplicate notice.
    QVERIFY(m_page->lastScannerInput().isEmpty());
    QVERIFY(!m_page->currentResult());
    QTRY_VERIFY(field()->hasFocus());

    scan(text);
    // The count goes from 1 to 2, so the repeated ticket really was looked up again.
    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    // An empty list shows that the repeat was not taken for a duplicate.
    QVERIFY(m_notices.isEmpty());
}

void TestCheckInPage::ticketTypedAfterFailureReachesNothing()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString failed = ticket(QStringLiteral("v-0000"));
    scan(failed);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    // The next scan must be typed after the field has lost the focus; before that its keys could
    // still land in the field.
    QTRY_VERIFY(!field()->hasFocus());

    scan(ticket(SeedData::freshWithTwoEscorts));
    // Even when the window hands the focus back (a notice closing), the
    // scanner's keys do not reach the field.
    field()->setFocus(Qt::OtherFocusReason);
    scan(ticket(SeedData::withNote));

    // Neither of the two scans left any text: the first had no focused field, the second met a
    // field that had been given the focus but was still held.
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(!field()->hasFocus());
    QVERIFY(showsFailureOverlay(m_page));
    // The one lookup is that of the failed ticket.
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);

    // A click into the field opens it again and puts the red panel away, as
    // "Weiter Scannen" does: the next guest's answer shows at once.
    QTest::mouseClick(field(), Qt::LeftButton);
    // The click ends the hold at once, where setFocus() above did not. Only the focus and the
    // panel need time to follow.
    QVERIFY(!m_page->isInputHeld());
    QTRY_VERIFY(field()->hasFocus());
    // The panel has to be gone before the next scan, so that what comes up afterwards is the new
    // outcome.
    QTRY_VERIFY(!showsFailureOverlay(m_page));
    scan(ticket(SeedData::withNote));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    QCOMPARE(labelText(successOverlay(m_page), "guestName"), QStringLiteral("Jürgen Öztürk"));
}

// In this mode a scan checks nobody in. It opens the registration, and the person at the door
// picks the guests there; the check-in page underneath goes back to idle.
void TestCheckInPage::manualSelectionOpensGuestDetails()
{
    storeSettings(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.manualSelection"),
                  QStringLiteral("PrintMode.AutoOpenPrintDialog"));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);

    QTRY_COMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/details"));
    QCOMPARE(m_window->stack()->topRoute()->argument(), QVariant(SeedData::freshWithTwoEscorts));
    QVERIFY(field()->text().isEmpty());
    // No outcome exists yet, so the page below shows neither a success nor a failure.
    QVERIFY(showsDefaultOverlay(m_page));
    QVERIFY(!m_page->currentResult());
    // The result is cleared but the last input is kept, unlike after "Weiter Scannen", which
    // clears both.
    QCOMPARE(m_page->lastScannerInput(), text);
    QVERIFY(m_server->server().requestsTo(kCheckInOutRoute).isEmpty());
    // Printing follows a check-in, so even the automatic print mode opens no dialog here.
    QVERIFY(m_dialogs.isEmpty());

    // Back on the check-in screen the field is free for the next ticket.
    m_window->stack()->pop();
    QTRY_VERIFY(m_window->waitForSettled());
    // The hold belongs to failures; leaving for the details page must not leave the field locked
    // on return.
    QVERIFY(!m_page->isInputHeld());
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(field()->hasFocus());
}

void TestCheckInPage::guestDetailsShowTheRegistration_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("ticketText"); // "<id>" or "<id>?type=main"
    QTest::addColumn<QString>("panelButton"); // "success", "failure" or "" (the scan opens the screen)
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QStringList>("names");

    // The names stand in the order of the rows on the details page, the main guest first and the
    // escorts after.
    const QStringList vip{QStringLiteral("Friedrich Hoffmann"), QStringLiteral("Ursula Hoffmann"),
                          QStringLiteral("Dirk Neumann"), QStringLiteral("Greta Vogel"), QStringLiteral("Kai Lorenz")};
    const QStringList schmidt{QStringLiteral("Anna Schmidt"), QStringLiteral("Thomas Schmidt"),
                              QStringLiteral("Lena Schmidt")};
    QTest::newRow("manual selection")
        << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.manualSelection", "PrintMode.Manual"}
        << SeedData::vipWithFourEscorts + QStringLiteral("?type=main") << "" << SeedData::vipWithFourEscorts << vip;
    // The ticket has no "?type=" part, so it does not say which guest is meant. The mode wants one
    // explicit guest, and the scan therefore opens the details for a choice.
    QTest::newRow("explicit guest, ticket names nobody")
        << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.explicitGuest", "PrintMode.Manual"}
        << SeedData::freshWithTwoEscorts << "" << SeedData::freshWithTwoEscorts << schmidt;
    QTest::newRow("Gast-Details of the success panel")
        << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.explicitGuest", "PrintMode.Manual"}
        << SeedData::freshWithTwoEscorts + QStringLiteral("?type=main") << "success" << SeedData::freshWithTwoEscorts
        << schmidt;
    // The main guest is already in, so a mode that only checks in refuses the ticket, and the
    // details are reached from the failure panel.
    QTest::newRow("Gast-Details of the failure panel")
        << QStringList{"CheckinMode.checkIn", "EscortCheckinMode.explicitGuest", "PrintMode.Manual"}
        << SeedData::checkedInWithEscort + QStringLiteral("?type=main") << "failure" << SeedData::checkedInWithEscort
        << QStringList{QStringLiteral("Michael Becker"), QStringLiteral("Claudia Becker")};
}

// Three ways lead to the details page: straight from the scan, or through the button on either
// panel. All must end with the same visitor id and a loaded list.
void TestCheckInPage::guestDetailsShowTheRegistration()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, ticketText);
    QFETCH(QString, panelButton);
    QFETCH(QString, visitorId);
    QFETCH(QStringList, names);

    storeSettings(settings.at(0), settings.at(1), settings.at(2));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // Built by hand because ticket() adds a "type" part in every case, and one row needs a ticket
    // without it.
    scan(m_server->baseUrl() + QStringLiteral("checkin/") + ticketText);

    if (panelButton == QStringLiteral("success")) {
        QTRY_VERIFY(showsSuccessOverlay(m_page));
        auto *details = visibleButton<CustomButton>(successOverlay(m_page), "guestDetailsButton");
        QVERIFY(details);
        QTest::mouseClick(details, Qt::LeftButton);
    } else if (panelButton == QStringLiteral("failure")) {
        QTRY_VERIFY(showsFailureOverlay(m_page));
        auto *details = visibleButton<CustomIconButton>(failureOverlay(m_page), "guestDetailsButton");
        QVERIFY(details);
        QTest::mouseClick(details, Qt::LeftButton);
    }

    // A row with an empty panelButton comes straight here, since its scan opens the page without a
    // click.
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>());
    GuestDetailsPage *details = m_window->topPage<GuestDetailsPage>();
    QCOMPARE(details->visitorId(), visitorId);
    // The list fills once the server has answered. Waiting for the full count, five for the VIP
    // row, also makes sure that the row() calls below find their rows.
    QTRY_COMPARE(details->list()->rowCount(), int(names.size()));
    QVERIFY(!details->loadFailed());
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(details->list()->row(row)->nameLabel()->text(), names.at(row));
    // The page may still be sliding in although it is already the top one, so the window has to
    // settle before the visibility is checked.
    QVERIFY(m_window->waitForSettled());
    QVERIFY(details->isVisible());
}

void TestCheckInPage::autoPrintFollowsPrintModeAndLabelPath_data()
{
    QTest::addColumn<QString>("printMode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<bool>("printed");
    // Printing needs both conditions: the automatic mode and a label path in the answer. The other
    // two rows each take one of them away.
    QTest::newRow("auto, badge") << "PrintMode.AutoOpenPrintDialog" << SeedData::freshWithTwoEscorts << true;
    QTest::newRow("auto, no label path") << "PrintMode.AutoOpenPrintDialog" << SeedData::noBadgeVisitor << false;
    QTest::newRow("manual, badge") << "PrintMode.Manual" << SeedData::freshWithTwoEscorts << false;
}

void TestCheckInPage::autoPrintFollowsPrintModeAndLabelPath()
{
    QFETCH(QString, printMode);
    QFETCH(QString, visitorId);
    QFETCH(bool, printed);
    storeSettings(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.explicitGuest"), printMode);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(visitorId));
    QTRY_VERIFY(showsSuccessOverlay(m_page));

    if (printed) {
        // The badge is fetched after the panel has come up, so the dialog request follows with
        // some delay.
        QTRY_COMPARE(m_dialogs.size(), 1);
        // The dialog names whose badge it is.
        QCOMPARE(m_dialogs.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
        // The badge is downloaded once for the one dialog.
        const QList<RecordedRequest> badges = m_server->server().requestsTo(kBadgeRoute);
        QCOMPARE(badges.size(), 1);
        // The path asked for has to be the label path of the answer the page holds, not one put
        // together from the visitor id.
        QCOMPARE(QStringLiteral("/") + badges.first().path, QStringLiteral("/") + m_page->currentResult()->labelPath);
        // The badge is fetched without the session's authorization header.
        QVERIFY(badges.first().header("authorization").isEmpty());
    } else {
        // autoPrint has run by now: it starts with the panel and reads the
        // settings without waiting; the field's focus comes after it.
        QTRY_VERIFY(field()->hasFocus());
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(m_server->server().requestsTo(kBadgeRoute).isEmpty());
    }
    QTRY_VERIFY(field()->hasFocus());
}

// The default settings are used and the dialog is asked for by hand, so this covers the way to the
// printer that does not depend on the automatic mode.
void TestCheckInPage::nameBadgeButtonPrints()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    auto *badge = visibleButton<CustomIconButton>(successOverlay(m_page), "nameBadgeButton");
    QVERIFY(badge);
    QCOMPARE(badge->color(), AppTheme::color(AppTheme::kGreen));

    QTest::mouseClick(badge, Qt::LeftButton);
    QTRY_COMPARE(m_dialogs.size(), 1);
    // PDF files begin with these bytes, so the downloaded document itself reached the dialog and
    // not an error text.
    QVERIFY(m_dialogs.first().document.startsWith("%PDF"));
    // The click on the button must not keep the focus, or the next scan would miss the field.
    QTRY_VERIFY(field()->hasFocus());
}

// Tickets may be scanned faster than the server answers. The field has to be free again at once,
// and the two lookups must not disturb each other.
void TestCheckInPage::secondTicketWhileFirstIsWaiting()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString first = ticket(SeedData::freshWithTwoEscorts);
    const QString second = ticket(SeedData::withNote);

    // The server holds the first lookup back, and the second one twice as
    // long, so the second outcome is sure to arrive last.
    m_server->server().setDelay(kLookupRoute, 1500);
    scan(first);
    // Empty and focused straight after Enter, while the first answer is still held back; the
    // second ticket would otherwise be appended to the first.
    QVERIFY(field()->text().isEmpty());
    QVERIFY(field()->hasFocus());
    // The first lookup has to be at the server before the delay is raised, or it might get the
    // longer delay too and the order of the answers would be open.
    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
    m_server->server().setDelay(kLookupRoute, 3000);
    scan(second);
    // Nothing has come back yet: the idle panel is still up.
    QVERIFY(showsDefaultOverlay(m_page));

    // The second lookup alone takes 3 seconds and its check-in comes on top, so the limit is set
    // to 10 seconds instead of the default 5.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server().requestsTo(kCheckInOutRoute).size(), 2, 10000);
    // Each lookup carries exactly one of the two tickets: none was lost or
    // glued to the other.
    QStringList bodies;
    // The order in which the requests were recorded does not matter here; the texts are collected
    // first and then sorted.
    for (const RecordedRequest &lookup : m_server->server().requestsTo(kLookupRoute)) {
        // The ticket text travels Base64-encoded in "data".
        const QJsonObject body = QJsonDocument::fromJson(lookup.body).object();
        const QByteArray data = body.value(QStringLiteral("data")).toString().toLatin1();
        bodies << QString::fromUtf8(QByteArray::fromBase64(data));
    }
    // Only the result is sorted, not the expected list. The comparison therefore counts on the
    // first ticket's text sorting before the second's; keep that in mind when choosing other
    // visitors.
    bodies.sort();
    QCOMPARE(bodies, (QStringList {first, second}));

    // The last outcome to arrive is the one that stays.
    QTRY_VERIFY_WITH_TIMEOUT(showsSuccessOverlay(m_page)
                                 && labelText(successOverlay(m_page), "guestName") == QStringLiteral("Jürgen Öztürk"),
                             10000);
    // Already the second ticket, as the last input follows the scans and not the answers.
    QCOMPARE(m_page->lastScannerInput(), second);
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(field()->hasFocus());
}

void TestCheckInPage::failureThenSuccessOfTicketsInFlight()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // Both lookups wait; the second ticket's check-in request waits again,
    // so its success follows well after the first ticket's failure.
    m_server->server().setDelay(kLookupRoute, 700);
    // The refusal comes after about 700 ms, as it needs only the lookup. The success needs both
    // requests and comes after about 1400 ms, which leaves some 700 ms to check the state in
    // between.
    m_server->server().setDelay(kCheckInOutRoute, 700);
    const QString unknown = ticket(QStringLiteral("v-0000"));
    scan(unknown);
    scan(ticket(SeedData::withNote));

    // The unknown ticket's refusal comes first, but a newer ticket is being
    // checked: the refusal goes into the history and a notice, the panel
    // keeps speaking of the newer ticket, and the field keeps the keys.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->history()->rowCount(), 1, 5000);
    // These two checks have to run in the gap between the two answers, so no further wait belongs
    // before them.
    QVERIFY(!showsFailureOverlay(m_page));
    QVERIFY(!m_page->isInputHeld());

    // The newer ticket's success then takes the panel.
    QTRY_VERIFY_WITH_TIMEOUT(showsSuccessOverlay(m_page), 5000);
    QCOMPARE(labelText(successOverlay(m_page), "guestName"), QStringLiteral("Jürgen Öztürk"));
    // Both tickets are in the history, also the refused one that never had the panel.
    QCOMPARE(m_page->history()->rowCount(), 2);
    QVERIFY(field()->text().isEmpty());
    QVERIFY(!m_page->isInputHeld());
    QTRY_VERIFY(field()->hasFocus());
}

void TestCheckInPage::idlePanelShowsModesAndOpensSettings()
{
    storeSettings(QStringLiteral("CheckinMode.checkInAndOut"), QStringLiteral("EscortCheckinMode.mainGuestOnly"),
                  QStringLiteral("PrintMode.Manual"));
    QVERIFY(openPage());
    // Belongs to the first window and is gone after the second openPage(), which is why the panel
    // and the button are looked up again below.
    ScannerOverlayDefault *idle = defaultOverlay(m_page);
    // The idle panel takes half the 400 of an outcome panel.
    QCOMPARE(idle->targetHeight(), 200);
    QCOMPARE(labelText(idle, "idleTitle"), QStringLiteral("Bitte QR-Code scannen"));
    // (Each name's blanks do not break: a wrapped line breaks between them.)
    QTRY_COMPARE(labelText(idle, "scannerModes").replace(QChar::Nbsp, QLatin1Char(' ')),
                 QStringLiteral("Ein- / Auschecken  |  Nur Hauptgast"));

    auto *settings = idle->findChild<QAbstractButton *>(QStringLiteral("settingsButton"));
    QVERIFY(settings);
    // The longest pair of names is shown whole, beside the buttons.
    storeSettings(QStringLiteral("CheckinMode.checkInAndOut"), QStringLiteral("EscortCheckinMode.explicitGuest"),
                  QStringLiteral("PrintMode.Manual"));
    QVERIFY(openPage());
    idle = defaultOverlay(m_page);
    // The label itself is needed here, since its size and font are measured and not just its text.
    auto *modes = idle->findChild<QLabel *>(QStringLiteral("scannerModes"));
    QVERIFY(modes);
    QTRY_COMPARE(modes->text().replace(QChar::Nbsp, QLatin1Char(' ')),
                 QStringLiteral("Ein- / Auschecken  |  Expliziter Gast"));
    // Before the layout has run the width may be 0 or provisional, and the measurement below would
    // mean nothing.
    QTRY_VERIFY(modes->isVisible() && modes->width() > 0);
    // Works out the room the text needs when wrapped at the label's own width. The 1000 is just
    // ample height, so a text with too many lines shows as a height greater than the label's, and
    // a word too long to wrap as a greater width.
    const QRect needed =
        modes->fontMetrics().boundingRect(QRect(0, 0, modes->width(), 1000), Qt::TextWordWrap, modes->text());
    QVERIFY2(needed.width() <= modes->width() && needed.height() <= modes->height(),
             qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(modes->width())
                            .arg(modes->height())));
    settings = idle->findChild<QAbstractButton *>(QStringLiteral("settingsButton"));
    // geometry() is relative to the parent, so this comparison holds as long as the label and the
    // button share one.
    QVERIFY(!modes->geometry().intersects(settings->geometry()));
    QTest::mouseClick(settings, Qt::LeftButton);
    // The settings page lies on top of the check-in page and does not replace it.
    QTRY_COMPARE(m_window->stack()->routeNames(), (QStringList{"/", "/settings"}));
    QTRY_VERIFY(m_window->topPage<SettingsPage>());
}

void TestCheckInPage::wakeLockFollowsTheScreen()
{
    QVERIFY(openPage());
    QVERIFY(m_page->isKeepingDisplayAwake());
    // A single switch on opening; asking twice would show up as a second entry.
    QCOMPARE(m_wakeLockSwitches, QList<bool>{true});

    // The "CHECKIN" tab opens a fresh screen: the display stays awake.
    m_window->topNavbar()->onCheckinPressed();
    QTRY_VERIFY(m_window->waitForSettled());
    // A different address shows that the tab opened a new page. m_page is only compared here and
    // must not be used any more, as the old page may be gone.
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>() && m_window->topPage<CheckInAppPage>() != m_page);
    // The new page takes over without a gap. If the old one released the display in between, the
    // list would read true, false, true.
    QCOMPARE(m_wakeLockSwitches, QList<bool>{true});

    // Closed here and not left to cleanup(), so that the release can still be checked.
    m_window.reset();
    QCOMPARE(m_wakeLockSwitches, (QList<bool>{true, false}));
}

void TestCheckInPage::outsideTextIsShownAsTyped_data()
{
    QTest::addColumn<QJsonObject>("visitor"); // put on the server as "v-markup" when not empty
    QTest::addColumn<QString>("scanned");     // the ticket's path after the server's base URL
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");

    // The tags are part of the name as the server sends it. A label that guessed its text format
    // would take this for rich text and show a bold "Anna" without the tags.
    const QJsonObject markupName{{"visitorId", "v-markup"}, {"firstName", "<b>Anna</b>"}, {"visitorCount", 1}};
    QTest::newRow("guest name") << markupName << "checkin/v-markup?type=main" << "guestName" << "<b>Anna</b>";
    const QJsonObject markupNote{{"visitorId", "v-markup"},
                                 {"firstName", "Anna"},
                                 {"visitorCount", 1},
                                 {"internalNote", "<img src=\"file:///etc/hostname\"> Aufzug zeigen"}};
    // Rendered as rich text, the tag would make the label try to load a local file of the door
    // computer.
    QTest::newRow("internal note") << markupNote << "checkin/v-markup?type=main" << "internalNote"
                                   << "<img src=\"file:///etc/hostname\"> Aufzug zeigen";
    // The failure of an escort number that is no number quotes the ticket.
    QTest::newRow("failure message") << QJsonObject() << "checkin/v-1001?type=escort&escort=<i>1</i>"
                                     << "failureMessage" << "<i>1</i>";
}

void TestCheckInPage::outsideTextIsShownAsTyped()
{
    QFETCH(QJsonObject, visitor);
    QFETCH(QString, scanned);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    // The visitor has to be on the server before the scan asks for it.
    if (!visitor.isEmpty())
        m_server->server().putVisitor(visitor, SeedData::mainEventId);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());

    scan(m_server->baseUrl() + scanned);

    // Waits for either outcome, since the row decides which panel has the label.
    QTRY_VERIFY(showsSuccessOverlay(m_page) || showsFailureOverlay(m_page));
    QWidget *panel = showsSuccessOverlay(m_page) ? static_cast<QWidget *>(successOverlay(m_page))
                                                  : static_cast<QWidget *>(failureOverlay(m_page));
    auto *shownLabel = panel->findChild<QLabel *>(label);
    QVERIFY(shownLabel);
    // Only a part is compared, because the failure message has words of its own around the quoted
    // text.
    QVERIFY2(shownLabel->text().contains(shown), qPrintable(shownLabel->text()));
    // Shown as typed: the tags are text, nothing is rendered or loaded.
    QCOMPARE(shownLabel->textFormat(), Qt::PlainText);
}

// An outcome comes up after a short swap delay. A reset or another outcome within that time has to
// win over the one still waiting.
void TestCheckInPage::onlyTheLastOutcomeComesUp_data()
{
    QTest::addColumn<QStringList>("steps"); // "empty" (Enter without text) or "reset", back to back
    QTest::addColumn<QString>("panel");     // the one panel up afterwards

    QTest::newRow("failure, then Weiter Scannen") << QStringList {"empty", "reset"} << "idle";
    QTest::newRow("failure, Weiter Scannen, failure") << QStringList {"empty", "reset", "empty"} << "failure";
}

void TestCheckInPage::onlyTheLastOutcomeComesUp()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, panel);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());

    // All within the 100 ms swap of the first outcome.
    for (const QString &step : steps) {
        // The slots are called directly: typed keys and clicks could let the event loop run and
        // the first swap finish between two steps.
        if (step == QLatin1String("empty"))
            m_page->onScanSubmitted(QString());
        else
            m_page->reset();
    }
    // That a panel stays away can't be waited for, so the test lets three swap delays pass, about
    // 300 ms, in which a leftover swap would have shown itself.
    QTest::qWait(3 * CheckInAppPage::kSwapDelayMs);

    QCOMPARE(showsSuccessOverlay(m_page), false);
    QCOMPARE(showsFailureOverlay(m_page), panel == QLatin1String("failure"));
    QCOMPARE(showsDefaultOverlay(m_page), panel == QLatin1String("idle"));
    QCOMPARE(failureHint(m_page)->isVisible(), panel == QLatin1String("failure"));
    // A failure is a result too; only the reset leaves the page without one.
    QCOMPARE(m_page->currentResult().has_value(), panel != QLatin1String("idle"));
    QCOMPARE(m_page->isInputHeld(), panel == QLatin1String("failure"));
}

void TestCheckInPage::scannerSuffixEnterKeepsTheSuccess()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());

    // A scanner that ends each read with CR LF: two Enters.
    scan(ticket(SeedData::freshWithTwoEscorts));
    // This Enter meets a field that has just been emptied. Taken for input, it would put "Keine
    // Eingabe" over the guest's success.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // The success is up, but a failure caused by the second Enter could still be waiting for its
    // swap, so this gives it time to appear.
    QTest::qWait(3 * CheckInAppPage::kSwapDelayMs);
    QVERIFY(showsSuccessOverlay(m_page));
    QVERIFY(!showsFailureOverlay(m_page));
    QTRY_VERIFY(field()->hasFocus());

    // Later, an Enter on the empty field is a person's: "Keine Eingabe".
    QTest::qWait(CheckInAppPage::kScannerSuffixMs);
    // The time since the scan is now longer than kScannerSuffixMs, so the same key on the same
    // empty field counts as input.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    QCOMPARE(failureOverlay(m_page)->message(), QStringLiteral("Keine Eingabe"));
    // The one ticket was looked up once; neither of the two bare Enters reached the server.
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
}

void TestCheckInPage::wideWindowPutsThePanelBesideTheHistory_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("wide");
    QTest::newRow("phone-shaped, as it opens") << QSize(400, 820) << false;
    // Twice as wide as the phone window and still the narrow layout, so a check for some width
    // alone should not be set too low.
    QTest::newRow("square") << QSize(800, 800) << false;
    QTest::newRow("1366x768 maximised") << QSize(1366, 700) << true;
    QTest::newRow("1920x1080 maximised") << QSize(1920, 1010) << true;
}

void TestCheckInPage::wideWindowPutsThePanelBesideTheHistory()
{
    QFETCH(QSize, window);
    QFETCH(bool, wide);
    QVERIFY(openPage());
    // As designed for the phone's window.
    QVERIFY(!m_page->isWideLayout());
    // Read before the resize as the measure for both layouts: the narrow one must keep this size
    // and the wide one must exceed it. The label exists before any scan, so it can be asked now.
    const int designedName =
        successOverlay(m_page)->findChild<QWidget *>(QStringLiteral("guestName"))->font().pixelSize();
    m_window->widget()->resize(window);
    // The narrow rows pass at once, while the wide ones wait for the resize to be handled.
    QTRY_COMPARE(m_page->isWideLayout(), wide);
    QTRY_VERIFY(inputField(m_page)->lineEdit()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // From here on real geometry is compared, not target heights, so the panel's animation has to
    // be over; the 100 ms are a margin.
    QTest::qWait(ScannerOverlayPanel::kHeightAnimationMs + 100);

    ScannerOverlaySuccess *panel = successOverlay(m_page);
    QWidget *name = panel->findChild<QWidget *>(QStringLiteral("guestName"));
    // This local variable hides the field() method, which is why the line edit is reached through
    // inputField() in this test.
    QWidget *field = inputField(m_page);
    DoorSideColumn *side = sideColumn(m_page);
    // The field stays on top, across the window, in both layouts.
    QCOMPARE(field->geometry().width(), m_page->width() - 2 * AppTheme::kPagePadding);
    // bottom() of a QRect is top plus height minus 1. Both sides use it, so equal values mean that
    // the panel ends exactly at the page's lower edge.
    QVERIFY(panel->geometry().bottom() == m_page->rect().bottom());
    // The narrow rows end in this branch, since the checks after it describe the two-column
    // layout.
    if (!wide) {
        QVERIFY(!side->isVisible());
        QCOMPARE(panel->width(), m_page->width());
        QCOMPARE(name->font().pixelSize(), designedName);
        return;
    }
    // The panel large on the left, from under the field to the bottom, with
    // larger text; the counts and the history beside it.
    QVERIFY(side->isVisible());
    QCOMPARE(panel->x(), 0);
    QVERIFY(panel->width() > m_page->width() / 2);
    QVERIFY(panel->y() > field->geometry().bottom());
    QVERIFY(panel->height() > m_page->height() / 2);
    QVERIFY(name->font().pixelSize() > designedName);
    QVERIFY(name->isVisible());
    QVERIFY(side->geometry().left() > panel->geometry().right());
    QVERIFY(side->geometry().right() <= m_page->width());
    QVERIFY(!side->geometry().intersects(panel->geometry()));
    // The column shows the text of the door session unchanged, so the count has one source.
    QCOMPARE(side->attendance(), locate<DoorSession>().attendanceText());
    QVERIFY(side->attendance().startsWith(QStringLiteral("Im Saal")));
    // The one scan of this test, read from the model behind the list.
    QCOMPARE(side->history()->listView()->model()->rowCount(), 1);

    // Back to a narrow window: the phone's layout again.
    m_window->widget()->resize(400, 820);
    // The same page changes back without being opened again, so width and font size must return to
    // the phone's values and not keep the large ones.
    QTRY_VERIFY(!m_page->isWideLayout());
    QTRY_VERIFY(!side->isVisible());
    QCOMPARE(panel->width(), m_page->width());
    QCOMPARE(name->font().pixelSize(), designedName);
}

// Changing the account replaces the history model while the column is on screen. The view has to
// move to the new model, as the old one no longer exists.
void TestCheckInPage::historyBesideThePanelFollowsANewShift()
{
    QVERIFY(openPage());
    m_window->widget()->resize(1366, 700);
    QTRY_VERIFY(m_page->isWideLayout());
    QTRY_VERIFY(inputField(m_page)->lineEdit()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // The sheet stays the same widget across the change of account; only the model behind its list
    // is exchanged.
    ScanHistorySheet *history = sideColumn(m_page)->history();
    QCOMPARE(history->listView()->model()->rowCount(), 1);

    // Another agency: its shift begins with an empty history, and the
    // column beside the panel shows that one, not the ended shift's scans
    // (whose model went with it).
    Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc-demo-spree")));
    // Compares the pointers: an empty list alone could also come from some other empty model.
    QCOMPARE(history->listView()->model(), locate<DoorSession>().history());
    QCOMPARE(history->listView()->model()->rowCount(), 0);
    // grab() paints the sheet at once, so a list still tied to the old model would be caught using
    // it here and not at some later repaint.
    QVERIFY(!history->grab().isNull());
    QTRY_VERIFY(inputField(m_page)->lineEdit()->hasFocus());
    scan(ticket(SeedData::withNote));
    // The scan of the new shift arrives in the list, so the view really follows the new model and
    // did not just go blank.
    QTRY_COMPARE(history->listView()->model()->rowCount(), 1);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc code has
// to be included below, after the class.
VANTORA_TEST_MAIN(TestCheckInPage)
#include "tst_check_in_page.moc"
