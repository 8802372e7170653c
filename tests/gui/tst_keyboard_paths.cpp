// The screens by keyboard alone, in the real window against the stand-in
// server, with real key events sent where the keyboard's keys go (the
// focused widget): Tab reaches every action of a screen, Enter and Space
// press it, Escape leaves the settings and the search for the door, the
// search's clear button hands the keys back to the field, the door's
// shortcuts act, and the scan field has the keys whenever the door is back.
#include "app_fixture.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/door_shortcuts.h"
#include "modules/menu_entry.h"
#include "modules/round_print_button.h"
#include "modules/scanner_overlay_default.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/menu_page.h"
#include "pages/search_page.h"
#include "pages/settings_page.h"
#include "platform/pdf_printer.h"
#include "platform/secret_store.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace DoorScreen;
using ShellTest::Window;

namespace {

// Asked afresh at each use, because a key press can move the focus. The result is null while no
// widget of the application has the keys, so code that goes on to use it has to know beforehand
// that something is focused.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Sends the key to the widget that has the focus at the moment of the call. A failed check in here
// returns from this helper only: the test is marked as failed, yet the caller carries on with its
// next line.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focused();
    QVERIFY2(target, "nothing has the keys");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// A name for what has the focus: a button's text, else its object name
// (or its parent's, for a field's inner line edit).
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nobody");
    // Text wins over the object name, so the tests find labelled buttons by what staff read, such
    // as SUCHEN, and buttons without text by object name, such as closeButton. Check boxes are
    // abstract buttons as well and follow the same rule.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        return button->text();
    // Goes up one level only: if the parent has no object name either, the answer is an empty
    // string.
    if (widget->objectName().isEmpty() && widget->parentWidget())
        return widget->parentWidget()->objectName();
    // The parent's name is taken even when the line edit has one of its own, so the edit inside
    // the field named searchField is reported as searchField.
    if (qobject_cast<const QLineEdit *>(widget) && widget->parentWidget()
        && !widget->parentWidget()->objectName().isEmpty())
        return widget->parentWidget()->objectName();
    return widget->objectName();
}

// Whether a control of that name is drawn in `window` (panels slide in:
// staff tab once they are up).
bool shown(const QWidget *window, const QString &name)
{
    // Searches the whole widget tree below the window. Widgets that take no focus are left out, so
    // a plain label with the same name as a button does not count as that button being up.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    return std::any_of(widgets.cbegin(), widgets.cend(), [&name](const QWidget *widget) {
        return widget->isVisible() && widget->focusPolicy() != Qt::NoFocus && nameOf(widget) == name;
    });
}

} // namespace

// Each data row runs between its own init() and cleanup(), with a new server and a new window.
// init() opens no window; a test does that through openDoor() or open(), and the helpers that read
// m_window may be called only after that.
class TestKeyboardPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(). Both handlers ignore what they are given.
    void initTestCase()
    {
        ShellTest::installTheme();
        WakeLock::setRecorderForTests([](bool) {});
        PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    }
    void init();
    void cleanup();

    void tabReachesEveryAction_data();
    void tabReachesEveryAction();
    void enterOrSpacePressesTheFocusedControl_data();
    void enterOrSpacePressesTheFocusedControl();
    void escapeLeavesForTheDoor_data();
    void escapeLeavesForTheDoor();
    void clearButtonHandsTheKeysBackToTheSearchField();
    void shortcutsAtTheDoor();
    void undoShortcutUndoesTheLastScan();
    void greenPanelAndHistoryByKeyboard();
    void scanStillLandsAfterTabbingAway();
    void redPanelByKeyboard();
    void searchHitOpensWithEnter();
    void guestDetailsByKeyboard();

private:
    bool openDoor();
    bool open(const QString &route);
    // Null while a page of another type is on top, which is how the tests tell that the door is
    // back.
    CheckInAppPage *door() const { return m_window->topPage<CheckInAppPage>(); }
    // Looks the field up through door() each time, so it may be called only while the door is the
    // top page. Tests that return from another screen wait for door() or the route name first.
    QLineEdit *field() const { return inputField(door())->lineEdit(); }
    // For v-9999 this gives the server's base URL followed by checkin/v-9999?type=main. No slash
    // is put in between, so the base URL has to end with one. The address belongs to the current
    // test's server and must not be kept across tests.
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    // Tabs through the screen until the focus comes round again; the
    // names of what had it, in order.
    QStringList walkTabs(Qt::Key key = Qt::Key_Tab) const;

    // Declared before the window so that it is destroyed after it, the same order cleanup()
    // follows by hand.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

// The server, the sign-in and the scanner modes are all in place before any window exists, because
// openDoor() expects the window to come up with the door on top.
void TestKeyboardPaths::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
}

// The order matters: held secret store jobs are released first, then the window goes, and the
// server stays until no scan is in flight any more, since a scan under way still needs its answer.
void TestKeyboardPaths::cleanup()
{
    SecretStore::releaseHeldJobsForTests();
    m_window.reset();
    QTRY_COMPARE(locate<DoorSession>().scansInFlight(), 0);
    m_server.reset();
}

// Reports failure as a bool instead of checking by itself: the caller's QVERIFY then ends the test
// function, which a check in here could not do.
bool TestKeyboardPaths::openDoor()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled() || !door())
        return false;
    // Without an active window no widget has the focus, and the wait below would run out. An
    // existing focus is left alone.
    if (!QApplication::focusWidget())
        QApplication::setActiveWindow(m_window->widget());
    return QTest::qWaitFor([this] { return field()->hasFocus(); }, 5000);
}

// Every route is reached by way of the door, so the door lies beneath the opened screen and Escape
// has somewhere to return to. For the check-in route the work is done once openDoor() succeeds.
bool TestKeyboardPaths::open(const QString &route)
{
    if (!openDoor())
        return false;
    if (route == RouteNames::checkIn)
        return true;
    locate<NavigationService>().navigateToNamedRoute(route);
    // The three waits run in this order and stop at the first that fails: the right route on top,
    // the window settled, then some widget focused, which walkTabs() and press() both rely on.
    return QTest::qWaitFor([this, route] { return m_window->stack()->currentRouteName() == route; }, 5000)
        && m_window->waitForSettled() && QTest::qWaitFor([] { return focused() != nullptr; }, 5000);
}

// Something must have the focus at the start. Widgets are compared, not names, so two controls of
// the same name are both listed. With a ring A, B, C entered at A, the result is A, B, C and the
// focus ends on A again. The walk also ends when the focus is lost, or after 60 key presses.
QStringList TestKeyboardPaths::walkTabs(Qt::Key key) const
{
    QStringList names{nameOf(focused())};
    QList<QWidget *> seen{focused()};
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(focused(), key);
        QWidget *now = focused();
        if (!now || seen.contains(now))
            break;
        seen << now;
        names << nameOf(now);
    }
    return names;
}

// Each list holds the controls that must come up in that order; others may lie between them. At
// the door, for example, the scan field is not listed.
void TestKeyboardPaths::tabReachesEveryAction_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("inOrder");
    QTest::newRow("check-in") << RouteNames::checkIn
                              << QStringList{QStringLiteral("settingsButton"), QStringLiteral("historyButton"),
                                             QStringLiteral("SUCHEN"), QStringLiteral("CHECKIN"),
                                             QStringLiteral("MEHR")};
    QTest::newRow("menu") << RouteNames::menu
                          << QStringList{QStringLiteral("Checkin-Einstellungen"), QStringLiteral("Events verwalten"),
                                         QStringLiteral("Impressum"), QStringLiteral("Datenschutzinfo"),
                                         QStringLiteral("Logout"), QStringLiteral("SUCHEN"), QStringLiteral("MEHR")};
    QTest::newRow("search") << RouteNames::search
                            << QStringList{QStringLiteral("searchField"), QStringLiteral("searchButton"),
                                           QStringLiteral("SUCHEN"), QStringLiteral("CHECKIN")};
    QTest::newRow("settings") << RouteNames::settings
                              << QStringList{QStringLiteral("selectBox"), QStringLiteral("closeButton")};
}

void TestKeyboardPaths::tabReachesEveryAction()
{
    QFETCH(QString, route);
    QFETCH(QStringList, inOrder);
    QVERIFY(open(route));
    for (const QString &name : inOrder)
        QTRY_VERIFY2(shown(m_window->widget(), name), qPrintable(name));
    // Lets events already queued by the controls' appearance run before the first Tab.
    QCoreApplication::processEvents();
    // The chain is a ring: read it twice round, wherever the focus started.
    const QStringList once = walkTabs();
    const QStringList forward = once + once;
    // Starts just before the first listed name. Say the menu's ring holds only its seven listed
    // controls and is entered at SUCHEN: SUCHEN is 0, MEHR 1, Checkin-Einstellungen 2 and Logout
    // 6. The search then starts at 2, and SUCHEN and MEHR are found at 7 and 8, in the second
    // round.
    qsizetype at = forward.indexOf(inOrder.first()) - 1;
    for (const QString &name : inOrder) {
        const qsizetype found = forward.indexOf(name, at + 1);
        QVERIFY2(found > at, qPrintable(name + QStringLiteral(" not reached in order; Tab went: ")
                                        + once.join(QStringLiteral(", "))));
        at = found;
    }
    // Shift+Tab walks the same controls back.
    const QStringList backward = walkTabs(Qt::Key_Backtab);
    // On the way back only presence is checked, not the order.
    for (const QString &name : inOrder)
        QVERIFY2(backward.contains(name), qPrintable(name + QStringLiteral(" not reached by Shift+Tab")));
}

// The key travels as an int, the type press() takes.
void TestKeyboardPaths::enterOrSpacePressesTheFocusedControl_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestKeyboardPaths::enterOrSpacePressesTheFocusedControl()
{
    QFETCH(int, key);
    QVERIFY(open(RouteNames::menu));
    for (int i = 0; i < 30 && nameOf(focused()) != QStringLiteral("Checkin-Einstellungen"); ++i)
        press(Qt::Key_Tab);
    // The loop ends either on the button or after 30 Tabs; this check tells the two apart. The
    // other Tab loops work the same way.
    QCOMPARE(nameOf(focused()), QStringLiteral("Checkin-Einstellungen"));
    press(key);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::settings);
    QVERIFY(m_window->waitForSettled());

    // The close button of the settings, by keyboard too.
    for (int i = 0; i < 30 && nameOf(focused()) != QStringLiteral("closeButton"); ++i)
        press(Qt::Key_Tab);
    QCOMPARE(nameOf(focused()), QStringLiteral("closeButton"));
    press(key);
    // The door has to be on top before field() may be asked for, so this wait comes first.
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(field()->hasFocus());
}

void TestKeyboardPaths::escapeLeavesForTheDoor_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("settings") << RouteNames::settings;
    QTest::newRow("search") << RouteNames::search;
}

void TestKeyboardPaths::escapeLeavesForTheDoor()
{
    QFETCH(QString, route);
    QVERIFY(open(route));
    press(Qt::Key_Escape);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::checkIn);
    QVERIFY(m_window->waitForSettled());
    // The route name alone would also fit a second door laid over the old screen; a count of one
    // shows that the screen was really left.
    QCOMPARE(m_window->stack()->routeCount(), 1);
    // The scanner's next ticket lands in the field.
    QTRY_COMPARE(focused(), field());
}

void TestKeyboardPaths::clearButtonHandsTheKeysBackToTheSearchField()
{
    QVERIFY(open(RouteNames::search));
    auto *page = m_window->topPage<SearchPage>();
    QLineEdit *searchField = named<SexyTextField>(page, "searchField")->lineEdit();
    QTRY_COMPARE(focused(), searchField);
    QTest::keyClicks(searchField, QStringLiteral("Schmidt"));
    press(Qt::Key_Return);
    QTRY_VERIFY(page->showReset());

    // × by mouse, then by keyboard: either way the next name goes into the field.
    QTest::mouseClick(named<QToolButton>(page, "searchButton"), Qt::LeftButton);
    QTRY_VERIFY(!page->showReset());
    QCOMPARE(focused(), searchField);
    QTest::keyClicks(focused(), QStringLiteral("Anna"));
    // Exactly Anna, so the earlier Schmidt was cleared and not merely added to.
    QCOMPARE(searchField->text(), QStringLiteral("Anna"));
    press(Qt::Key_Return);
    QTRY_VERIFY(page->showReset());
    press(Qt::Key_Tab);
    QCOMPARE(focused(), named<QToolButton>(page, "searchButton"));
    press(Qt::Key_Return);
    QTRY_VERIFY(!page->showReset());
    QCOMPARE(focused(), searchField);
    // Nothing went to the door.
    QCOMPARE(locate<DoorSession>().history()->rowCount(), 0);
    QCOMPARE(m_window->stack()->currentRouteName(), RouteNames::search);
}

void TestKeyboardPaths::shortcutsAtTheDoor()
{
    QVERIFY(openDoor());
    press(Qt::Key_F2);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::search);
    QVERIFY(m_window->waitForSettled());

    // F3 from another screen: the door comes back with its history open.
    press(Qt::Key_F3);
    // door() is null until the search has gone, so it is tested before the sheet is asked for.
    QTRY_VERIFY(door() != nullptr && door()->historySheet() != nullptr);
    QVERIFY(m_window->waitForSettled());
    press(Qt::Key_Escape);
    QTRY_VERIFY(door()->historySheet() == nullptr);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(focused(), field());

    // Nothing to undo yet: a notice says so, and the field keeps the keys.
    press(Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!m_window->notices().isEmpty());
    QCOMPARE(m_window->notices().last()->message(), DoorShortcuts::nothingToUndoText());
    QCOMPARE(focused(), field());
    QVERIFY(field()->text().isEmpty());
}

void TestKeyboardPaths::undoShortcutUndoesTheLastScan()
{
    QVERIFY(openDoor());
    QTest::keyClicks(field(), ticket(SeedData::freshWithTwoEscorts));
    press(Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QTRY_COMPARE(door()->history()->rowCount(), 1);
    QTRY_COMPARE(focused(), field());
    press(Qt::Key_Z, Qt::ControlModifier);
    // The undone scan keeps its row in the history and is marked there, so row 0 can still be
    // read.
    QTRY_VERIFY(door()->history()->at(0).undone);
}

void TestKeyboardPaths::greenPanelAndHistoryByKeyboard()
{
    QVERIFY(openDoor());
    QTest::keyClicks(field(), ticket(SeedData::freshWithTwoEscorts));
    press(Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    // Staff tab once the panel is up (its buttons drawn), and the panel
    // has handed the field the keys.
    QTRY_VERIFY(shown(m_window->widget(), QStringLiteral("Gast-Details")));
    QCoreApplication::processEvents();
    QTRY_COMPARE(focused(), field());

    // Escape puts the green away also while one of its buttons has the keys.
    QStringList walked;
    for (int i = 0; i < 20 && nameOf(focused()) != QStringLiteral("Gast-Details"); ++i) {
        press(Qt::Key_Tab);
        // Collected only for the failure message below.
        walked << nameOf(focused());
    }
    QVERIFY2(nameOf(focused()) == QStringLiteral("Gast-Details"), qPrintable(walked.join(QStringLiteral(", "))));
    press(Qt::Key_Escape);
    QTRY_VERIFY(showsDefaultOverlay(door()));
    QTRY_COMPARE(focused(), field());

    // F3: the list of scans has the keys; Enter opens the scan's guest.
    press(Qt::Key_F3);
    QTRY_VERIFY(door()->historySheet() != nullptr);
    // Looked up inside the sheet, so a list elsewhere in the window cannot be taken for it.
    auto *list = door()->historySheet()->findChild<QListView *>();
    QVERIFY(list);
    QTRY_COMPARE(focused(), list);
    // Enter opens the current row, so one has to be current without an arrow key being pressed
    // first.
    QVERIFY(list->currentIndex().isValid());
    press(Qt::Key_Return);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::details);
}

void TestKeyboardPaths::scanStillLandsAfterTabbingAway()
{
    QVERIFY(openDoor());
    press(Qt::Key_Tab);
    QVERIFY(focused() != field());
    // The scanner types on: its ticket reaches the door whole.
    QTest::keyClicks(focused(), ticket(SeedData::freshWithTwoEscorts));
    // The focus is asked for again: keyClicks sends all its characters to the one widget it was
    // given, while Return goes to whatever has the keys by then.
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::freshWithTwoEscorts);
    QTRY_COMPARE(focused(), field());
}

void TestKeyboardPaths::redPanelByKeyboard()
{
    QVERIFY(openDoor());
    QTest::keyClicks(field(), ticket(QStringLiteral("v-9999")));
    press(Qt::Key_Return);
    QTRY_VERIFY(showsFailureOverlay(door()));
    QTRY_VERIFY(door()->isInputHeld());
    QTRY_VERIFY(!field()->hasFocus());

    QTRY_VERIFY(shown(m_window->widget(), QStringLiteral("Weiter Scannen")));
    // Tab passes over the held field to the panel's buttons.
    QWidget *keys = focused() ? focused() : m_window->widget();
    // Not press(), which fails when nothing is focused: with the field held that can be the case,
    // and the Tab then goes to the window itself.
    QTest::keyClick(keys, Qt::Key_Tab);
    for (int i = 0; i < 20 && nameOf(focused()) != QStringLiteral("Weiter Scannen"); ++i) {
        QVERIFY(focused() != field());
        press(Qt::Key_Tab);
    }
    QCOMPARE(nameOf(focused()), QStringLiteral("Weiter Scannen"));
    press(Qt::Key_Return);
    QTRY_VERIFY(showsDefaultOverlay(door()));
    QTRY_COMPARE(focused(), field());
}

void TestKeyboardPaths::searchHitOpensWithEnter()
{
    QVERIFY(open(RouteNames::search));
    auto *page = m_window->topPage<SearchPage>();
    QTRY_VERIFY(!page->eventId().isEmpty());
    QTRY_COMPARE(focused(), named<SexyTextField>(page, "searchField")->lineEdit());
    QTest::keyClicks(focused(), QStringLiteral("Schmidt"));
    press(Qt::Key_Return);
    // The hits may be used only once the search has been sent, none is pending and at least one
    // row has arrived.
    QTRY_VERIFY(page->showReset() && page->pendingSearches() == 0 && page->resultModel()->rowCount() > 0);
    for (int i = 0; i < 10 && focused() != named<QListView>(page, "resultList"); ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), named<QListView>(page, "resultList"));
    QVERIFY(named<QListView>(page, "resultList")->currentIndex().isValid());
    press(Qt::Key_Return);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::details);
}

void TestKeyboardPaths::guestDetailsByKeyboard()
{
    QVERIFY(openDoor());
    // Navigates directly instead of through open(), which has no way to pass the guest's id along.
    locate<NavigationService>().navigateToNamedRoute(RouteNames::details, SeedData::freshWithTwoEscorts);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::details);
    QVERIFY(m_window->waitForSettled());
    // The route being on top does not mean the guests' rows are there, so their check boxes are
    // waited for before the Tab walk.
    QTRY_VERIFY(!m_window->widget()->findChildren<QCheckBox *>().isEmpty());
    if (!focused())
        QApplication::setActiveWindow(m_window->widget());
    QTRY_VERIFY(focused());
    const QStringList once = walkTabs();
    for (const QString &name : {QStringLiteral("selectBox"), QStringLiteral("Auswahl auschecken"),
                                QStringLiteral("Auswahl einchecken"), QStringLiteral("Alle Auschecken"),
                                QStringLiteral("Alle Einchecken")})
        QVERIFY2(once.contains(name), qPrintable(name + QStringLiteral(" not reached; Tab went: ")
                                                 + once.join(QStringLiteral(", "))));
    // A row's print button opens its sheet by keyboard: the keys go into
    // the sheet, and back to the button when Escape closes it.
    auto *printButton = m_window->widget()->findChild<RoundPrintButton *>();
    QVERIFY(printButton);
    for (int i = 0; i < 40 && focused() != printButton; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), printButton);
    // Taken before the sheet opens: the sheet is a route of its own, so the count rises by one and
    // falls back when Escape closes it.
    const int routes = m_window->stack()->routeCount();
    press(Qt::Key_Return);
    QTRY_COMPARE(m_window->stack()->routeCount(), routes + 1);
    Route *sheet = m_window->top();
    QVERIFY(sheet && sheet->view()->isAncestorOf(focused()));
    QCOMPARE(nameOf(focused()), QStringLiteral("Namenschild drucken"));
    press(Qt::Key_Escape);
    QTRY_COMPARE(m_window->stack()->routeCount(), routes);
    QCOMPARE(focused(), printButton);

    // Space ticks the first guest's box; Escape leaves for the door.
    for (int i = 0; i < 40 && !qobject_cast<QCheckBox *>(focused()); ++i)
        press(Qt::Key_Tab);
    auto *box = qobject_cast<QCheckBox *>(focused());
    QVERIFY(box);
    // Space toggles, so the box must start unticked for the check after it to mean anything.
    QVERIFY(!box->isChecked());
    press(Qt::Key_Space);
    QVERIFY(box->isChecked());
    press(Qt::Key_Escape);
    QTRY_COMPARE(m_window->stack()->currentRouteName(), RouteNames::checkIn);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(focused(), field());
}

VANTORA_TEST_MAIN(TestKeyboardPaths)
#include "tst_keyboard_paths.moc"
