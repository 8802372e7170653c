// What a screen reader gets from the app, read through Qt's accessibility
// tree as AT-SPI reads it: every control of every screen has a name that
// says what it does, greyed buttons are unavailable, dropdowns are named by
// their question and list rows tell more than the name. Each outcome at the
// door is announced in the words staff would hear (tst_screen_reader_xvfb).

#include "app_fixture.h"
#include "door_keys.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/custom_button.h"
#include "modules/custom_select.h"
#include "modules/guest_list.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/search_page.h"
#include "pages/settings_page.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/navigation_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

using namespace DoorScreen;
using namespace DoorKeys;
using ShellTest::Window;

namespace {

// Decides which elements must carry a name of their own. Roles left to the default, such as plain
// text or a grouping, may stay nameless, but collectControls() still walks their children. List
// rows count as well, whether a view reports them as list item, cell or tree item.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::TreeItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// One element as the walk met it. The name is a copy taken at that moment; the two pointers are
// not owned and hold only while the screen's widgets live, so a list of these must not outlast the
// window.
struct Control
{
    QAccessibleInterface *iface;
    QString name;
    // The control's widget, or for a list row the list's.
    QObject *object;
};

// An icon font's glyph read out as a name says nothing.
bool isGlyph(const QString &name)
{
    // A single such character is enough, even next to readable text. The range is Unicode's
    // private use area, where icon fonts put their symbols. An emoji doesn't match: its surrogates
    // end at 0xDFFF, just below the range.
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// The shown interactive controls below `root`, depth first, and the shown
// elements whose name is an icon glyph.
void collectControls(QAccessibleInterface *iface, QList<Control> &found, QList<Control> *glyphs = nullptr,
                     QObject *parentObject = nullptr, int depth = 0)
{
    // The depth limit ends the walk should a tree lead back into itself; depth 60 is still read,
    // 61 no longer. A child may also come back null, or the root may have no interface at all.
    if (!iface || !iface->isValid() || depth > 60)
        return;
    // Returning before the child loop drops the whole subtree, so nothing inside a hidden panel is
    // asked for a name.
    if (iface->state().invisible)
        return;
    // Rows of an item view have no QObject of their own. They take over the object handed down
    // from their parent, the list, so that each can still be placed in the widget tree.
    QObject *object = iface->object() ? iface->object() : parentObject;
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (isInteractive(iface->role()))
        found.append({iface, name, object});
    // Checked for elements of every role, a plain label included, so a button with a glyph for a
    // name lands in both lists.
    if (glyphs && isGlyph(name))
        glyphs->append({iface, name, object});
    // An element comes before its children, and siblings keep their order. Tests rely on this when
    // they take the first row or match boxes to guests by index.
    for (int i = 0; i < iface->childCount(); ++i)
        collectControls(iface->child(i), found, glyphs, object, depth + 1);
}

// A control as a failure names it: role, object name, class and the object
// name of the nearest named parent (for a list row: of its list).
QString describeControl(const Control &control)
{
    QObject *object = control.iface->object();
    QString where;
    // A widget starts at its parent, so that it is not given as its own place. A row has no object
    // and starts at the list itself.
    QObject *start = object ? object->parent() : control.object;
    for (QObject *parent = start; parent && where.isEmpty(); parent = parent->parent())
        where = parent->objectName();
    const QString name = object ? object->objectName() : QStringLiteral("(row)");
    const QString className = object ? QString::fromLatin1(object->metaObject()->className()) : QString();
    // The role is in hexadecimal, as in Qt's enum: a button (0x2B) reads "role 2b". The three
    // texts go in through one arg() call, so a "%2" inside a name would not be replaced in turn.
    return QStringLiteral("role %1 '%2' (%3) in '%4'")
        .arg(int(control.iface->role()), 0, 16)
        .arg(name.isEmpty() ? QStringLiteral("(no object name)") : name, className, where);
}

QList<Control> controlsOf(QWidget *root, QList<Control> *glyphs = nullptr)
{
    QList<Control> found;
    collectControls(QAccessible::queryAccessibleInterface(root), found, glyphs);
    return found;
}

} // namespace

// Each test runs against its own server and its own window: init() makes the server and the
// doubles, openScreen() signs in where needed, opens the window and leads to the screen, and
// cleanup() takes all of it down again. The checks then read the accessibility tree of the live
// widgets.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void everyControlOfEachScreenHasAName_data();
    void everyControlOfEachScreenHasAName();
    void detailsScreenNamesItsBoxesAndPrintButtons();
    void greyedButtonsAreUnavailable();
    void dropdownsAreNamedByTheirQuestion();
    void listRowsTellMoreThanTheName();

private:
    bool openWindow();
    // Opens the screen of `screen` ("login", "check-in", …) in the window
    // and returns the widget whose tree holds it.
    QWidget *openScreen(const QString &screen);
    template<typename Page> Page *navigateTo(const QString &route, const QVariant &argument = {});
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestAccessibility::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    WakeLock::setRecorderForTests([](bool) {});
}

void TestAccessibility::cleanup()
{
    // The window goes first, while the server and the doubles its screens may still call are in
    // place. The same order follows from the members' declaration, as the last one declared is
    // destroyed first.
    m_window.reset();
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

bool TestAccessibility::openWindow()
{
    // The new window is built before the assignment lets an old one go. A test that opens a second
    // window therefore resets m_window first, or two would exist at once.
    m_window = std::make_unique<Window>();
    return m_window->waitForStack() && m_window->waitForSettled();
}

template<typename Page> Page *TestAccessibility::navigateTo(const QString &route, const QVariant &argument)
{
    locate<NavigationService>().navigateToNamedRoute(route, argument);
    // topPage() gives null for a page of another type, so the wait goes on until the wanted one is
    // on top. Only then is its transition waited for. If either wait runs out, the result is null.
    if (!QTest::qWaitFor([this] { return m_window->topPage<Page>() != nullptr; }, 5000) || !m_window->waitForSettled())
        return nullptr;
    return m_window->topPage<Page>();
}

QWidget *TestAccessibility::openScreen(const QString &screen)
{
    // Signing in has to come before the window is made, since the app picks its first screen at
    // its start: the login page, or the check-in page once somebody is signed in.
    if (screen != QLatin1String("login"))
        m_server->signInAs();
    if (!openWindow())
        return nullptr;
    if (screen == QLatin1String("login"))
        return m_window->topPage<LoginPage>();
    if (screen.startsWith(QLatin1String("check-in"))) {
        auto *page = m_window->topPage<CheckInAppPage>();
        if (!page || !QTest::qWaitFor([page] { return inputField(page)->lineEdit()->hasFocus(); }, 5000))
            return nullptr;
        if (screen == QLatin1String("check-in, success")) {
            scan(ticket(SeedData::freshWithTwoEscorts));
            if (!QTest::qWaitFor([page] { return showsSuccessOverlay(page); }, 5000))
                return nullptr;
        } else if (screen == QLatin1String("check-in, refusal")) {
            scan(ticket(SeedData::checkedInWithEscort));
            if (!QTest::qWaitFor([page] { return showsFailureOverlay(page); }, 5000))
                return nullptr;
        }
        // The overlay is there before its panel has its full height. The wait covers the animation
        // and 100 ms more, so that the controls are read in their final state. The plain check-in
        // screen waits as well.
        QTest::qWait(ScannerOverlayPanel::kHeightAnimationMs + 100);
        return page;
    }
    if (screen == QLatin1String("search")) {
        auto *page = navigateTo<SearchPage>(RouteNames::search);
        if (!page || !QTest::qWaitFor([page] { return !page->dropdownEntries().isEmpty(); }, 5000))
            return nullptr;
        QTest::keyClicks(named<SexyTextField>(page, "searchField")->lineEdit(), QStringLiteral("Schmidt"));
        QTest::keyClick(named<SexyTextField>(page, "searchField")->lineEdit(), Qt::Key_Return);
        if (!QTest::qWaitFor([page] { return page->resultModel()->rowCount() > 0; }, 5000))
            return nullptr;
        return page;
    }
    if (screen == QLatin1String("guest details")) {
        auto *page = navigateTo<GuestDetailsPage>(RouteNames::details, SeedData::vipWithFourEscorts);
        if (!page || !QTest::qWaitFor([page] { return !page->guestList().isEmpty(); }, 5000))
            return nullptr;
        return page;
    }
    if (screen == QLatin1String("settings")) {
        auto *page = navigateTo<SettingsPage>(RouteNames::settings);
        // The count is fixed: with a dropdown more or fewer the wait runs out, the result is null
        // and each test of this screen fails.
        if (!page || !QTest::qWaitFor([page] { return page->selects().size() == 5; }, 5000))
            return nullptr;
        return page;
    }
    if (screen == QLatin1String("menu"))
        return navigateTo<MenuPage>(RouteNames::menu);
    if (screen == QLatin1String("history sheet")) {
        auto *page = m_window->topPage<CheckInAppPage>();
        if (!page || !QTest::qWaitFor([page] { return inputField(page)->lineEdit()->hasFocus(); }, 5000))
            return nullptr;
        scan(ticket(SeedData::freshWithTwoEscorts));
        if (!QTest::qWaitFor([page] { return showsSuccessOverlay(page); }, 5000))
            return nullptr;
        page->reset();
        QToolButton *history = historyButton(page);
        if (!QTest::qWaitFor([history] { return history->isVisible(); }, 5000))
            return nullptr;
        QTest::mouseClick(history, Qt::LeftButton);
        if (!QTest::qWaitFor([page] { return page->historySheet() != nullptr; }, 5000) || !m_window->waitForSettled())
            return nullptr;
        return page->historySheet();
    }
    // An unknown name ends here, so a new data row without a branch of its own fails at
    // QVERIFY(root) and does not pass unnoticed.
    return nullptr;
}

void TestAccessibility::everyControlOfEachScreenHasAName_data()
{
    QTest::addColumn<QString>("screen");
    // Each text is both the tag of the row and the key openScreen() compares with, so the two
    // places must match to the letter.
    for (const char *screen : {"login", "check-in", "check-in, success", "check-in, refusal", "search", "guest details",
                               "settings", "menu", "history sheet"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

void TestAccessibility::everyControlOfEachScreenHasAName()
{
    QFETCH(QString, screen);
    QWidget *root = openScreen(screen);
    QVERIFY(root);
    // The whole window: the navigation bar and any sheet count too.
    QList<Control> glyphs;
    const QList<Control> controls = controlsOf(m_window->widget(), &glyphs);
    // An empty walk would pass the name checks below without a single name looked at.
    QVERIFY(!controls.isEmpty());
    QStringList unnamed;
    for (const Control &control : controls) {
        if (control.name.isEmpty())
            unnamed << describeControl(control);
    }
    for (const Control &glyph : std::as_const(glyphs))
        unnamed << describeControl(glyph) + QStringLiteral(" (an icon glyph)");
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("controls without a name:\n  ") + unnamed.join("\n  ")));
    // The screen itself is part of what was walked.
    bool inside = false;
    // Climbs from each control through its parents until one of them is the screen. Otherwise a
    // walk that saw only the navigation bar would pass.
    for (const Control &control : controls) {
        for (QObject *object = control.object; object && !inside; object = object->parent())
            inside = object == root;
    }
    QVERIFY(inside);
}

void TestAccessibility::detailsScreenNamesItsBoxesAndPrintButtons()
{
    auto *page = qobject_cast<GuestDetailsPage *>(openScreen(QStringLiteral("guest details")));
    QVERIFY(page);
    // Each box names its guest; each button says what it does, so that no
    // two buttons sound alike.
    QMap<QString, int> buttonNames;
    QStringList boxNames;
    for (const Control &control : controlsOf(page)) {
        if (control.iface->role() == QAccessible::CheckBox)
            boxNames << control.name;
        else if (control.iface->role() == QAccessible::Button)
            ++buttonNames[control.name];
    }
    // The sizes must agree before the loop may index both lists with one row number. It also
    // relies on the boxes appearing in the order of the guests.
    QCOMPARE(boxNames.size(), page->guestList().size());
    for (int row = 0; row < page->guestList().size(); ++row) {
        const QString name = page->guestList().at(row).name.trimmed();
        // A guest without a name is left out: every text contains the empty string, so the check
        // would prove nothing.
        if (!name.isEmpty())
            QVERIFY2(boxNames.at(row).contains(name), qPrintable(boxNames.at(row)));
    }
    for (auto it = buttonNames.cbegin(); it != buttonNames.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 buttons named '%2'").arg(it.value()).arg(it.key())));
    const QString mainGuest = page->guestList().first().name.trimmed();
    QVERIFY2(buttonNames.contains(QStringLiteral("Namensschild oder Ticket drucken: ") + mainGuest),
             qPrintable(buttonNames.keys().join(", ")));
    QVERIFY(buttonNames.contains(QStringLiteral("Zurück")));
    QVERIFY(buttonNames.contains(QStringLiteral("Im Browser öffnen")));
}

void TestAccessibility::greyedButtonsAreUnavailable()
{
    auto *page = qobject_cast<GuestDetailsPage *>(openScreen(QStringLiteral("guest details")));
    QVERIFY(page);
    // v-1006: the main guest is in, nothing is ticked.
    CustomButton *checkIn = named<CustomButton>(page, "checkInSelectionButton");
    CustomButton *checkOut = named<CustomButton>(page, "checkOutSelectionButton");
    const auto unavailable = [](QWidget *button) {
        return QAccessible::queryAccessibleInterface(button)->state().disabled;
    };
    QVERIFY(!page->canCheckInSelection() && !page->canCheckOutSelection());
    QVERIFY(unavailable(checkIn));
    QVERIFY(unavailable(checkOut));
    // A button that stays available shows that the two above are greyed for their own reason and
    // not because the whole page is disabled.
    QVERIFY(!unavailable(named<CustomButton>(page, "checkInAllButton")));

    // Ticking a guest who is not in makes "Auswahl einchecken" available.
    int fresh = -1;
    for (int row = 0; row < page->guestList().size() && fresh < 0; ++row) {
        if (!page->guestList().at(row).checkedIn)
            fresh = row;
    }
    QVERIFY(fresh >= 0);
    QList<QCheckBox *> boxes = page->list()->findChildren<QCheckBox *>(QStringLiteral("selectBox"));
    QCOMPARE(boxes.size(), page->guestList().size());
    QTest::mouseClick(boxes.at(fresh), Qt::LeftButton);
    QTRY_VERIFY(page->canCheckInSelection());
    QVERIFY(!unavailable(checkIn));
    QVERIFY(unavailable(checkOut));
}

void TestAccessibility::dropdownsAreNamedByTheirQuestion()
{
    auto *page = qobject_cast<SettingsPage *>(openScreen(QStringLiteral("settings")));
    QVERIFY(page);
    for (CustomSelect *select : page->selects()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(select->comboBox());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QVERIFY(named<QLabel>(select, "selectTitle"));
        QCOMPARE(iface->text(QAccessible::Name), named<QLabel>(select, "selectTitle")->text());
        QCOMPARE(iface->text(QAccessible::Value), select->selectedLabel());
    }
}

void TestAccessibility::listRowsTellMoreThanTheName()
{
    auto *search = qobject_cast<SearchPage *>(openScreen(QStringLiteral("search")));
    QVERIFY(search);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(named<QListView>(search, "resultList"));
    QVERIFY(list);
    QList<Control> rows;
    collectControls(list, rows);
    QVERIFY(!rows.isEmpty());
    const SearchResultRow &first = search->resultModel()->rows().first();
    // An empty detail would make the contains() check below true for any row.
    QVERIFY(!first.detail.isEmpty());
    const QString firstRow = rows.first().name;
    QVERIFY2(firstRow.startsWith(first.title) && firstRow.contains(first.detail), qPrintable(firstRow));

    // The history: time, name and outcome.
    m_window.reset();
    // No sign-in here: the one openScreen() made on the same server still holds, so the new window
    // opens at the door.
    QVERIFY(openWindow());
    auto *door = m_window->topPage<CheckInAppPage>();
    QVERIFY(door);
    QTRY_VERIFY(inputField(door)->lineEdit()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door));
    door->reset();
    QTest::mouseClick(historyButton(door), Qt::LeftButton);
    QTRY_VERIFY(door->historySheet());
    QVERIFY(m_window->waitForSettled());
    auto *sheet = qobject_cast<ScanHistorySheet *>(door->historySheet());
    QVERIFY(sheet);
    QList<Control> entries;
    collectControls(QAccessible::queryAccessibleInterface(sheet->listView()), entries);
    QCOMPARE(entries.size(), 1);
    // Taken from the entry and not from the clock, so a minute that turns over during the test
    // does no harm. At five past nine the row reads "09:05 Anna Schmidt – Eingecheckt".
    const QString time = door->history()->at(0).time.toString(QStringLiteral("HH:mm"));
    QCOMPARE(entries.first().name, time + QStringLiteral(" Anna Schmidt – Eingecheckt"));
}

VANTORA_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
