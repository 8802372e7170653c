// The common controls and the navigation stack with its notices and sheets,
// driven by real key and mouse events.

#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "modules/animations/fade_route.h"
#include "modules/animations/slide_up_route.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_bottom_modal.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/material_icon.h"
#include "modules/custom_select.h"
#include "modules/navigation_stack.h"
#include "modules/notice_route.h"
#include "modules/sexy_otp_textfield.h"
#include "modules/sexy_textfield.h"
#include "modules/title_bar.h"
#include "named_widget.h"
#include "platform/async.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A screen of the test stack: its route name and one text field.
QWidget *testPage(const QString &name)
{
    // Created without a parent, because testRoute() hands the page straight to a route.
    auto *page = new QWidget;
    page->setObjectName(name);
    // A plain child QWidget paints no background of its own. Without this, a page underneath would
    // show through while two pages are drawn during a transition.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(name, page));
    // StackWindow::field() finds this line edit by its type, not by its name. A second QLineEdit
    // on the page would make that lookup ambiguous.
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    layout->addStretch(1);
    return page;
}

// A screen with a back arrow in its title bar that goes back.
QWidget *pageWithBackArrow()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *titleBar = new TitleBar(QStringLiteral("Zurück-Seite"), page);
    // The service is looked up when the arrow is clicked, not when the page is built.
    // leavingRouteTakesNoClicks() finds the arrow by the object name "backButton", which is not
    // set here and so has to come from TitleBar.
    titleBar->setBackAction([] { locate<NavigationService>().navigateBack(); });
    layout->addWidget(titleBar);
    layout->addStretch(1);
    return page;
}

// The route factory given to NavigationStack. Names other than "/back" and "/slide" get a fading
// page that carries the name, so "/", "/a" and "/b" need no entry here. The argument is ignored,
// yet stackPushesAndPopsNamedRoutes() reads it back from the route, so it has to be attached
// outside this function.
std::unique_ptr<Route> testRoute(const QString &name, const QVariant &)
{
    if (name == QStringLiteral("/back"))
        return std::make_unique<FadeRoute>(pageWithBackArrow());
    if (name == QStringLiteral("/slide"))
        return std::make_unique<SlideUpRoute>(testPage(name));
    return std::make_unique<FadeRoute>(testPage(name));
}

// A phone-sized window holding a navigation stack of test screens.
struct StackWindow
{
    // Puts the stack in a shown window and waits for the window to become active, as widgets get
    // the keyboard focus only in an active window. Nothing here hands the stack to a service, yet
    // the tests reach it through NavigationService and SnackbarService.
    StackWindow()
    {
        window.resize(400, 820);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stack starts with "/" as its first route, so index 0 exists as soon as the
        // constructor is done.
        stack = new NavigationStack(testRoute, QStringLiteral("/"), &window);
        layout->addWidget(stack);
        window.show();
        // The result of the wait below is dropped, since a constructor cannot use QVERIFY. A
        // window that stays inactive therefore shows up later, in the focus checks of a test.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }

    // Index 0 is the bottom route and the index has to exist. The result is null when that page
    // has no line edit.
    QLineEdit *field(int index) const { return stack->routes().at(index)->view()->findChild<QLineEdit *>(); }
    // Runs the event loop until the transition is over, so animations go on meanwhile. Gives false
    // after 5 seconds, which is why callers wrap it in QVERIFY.
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !stack->isTransitioning(); }, 5000);
    }

    // Owns the stack, which is its child. The raw pointer below needs no delete and is valid as
    // long as this window is.
    QWidget window;
    NavigationStack *stack;
};

// Drags with the mouse from one point of the window to another, as a finger would.
void drag(QWidget *window, QPoint from, QPoint to)
{
    // The events go to the native window, so Qt itself decides which widget lies under the point,
    // as for a real pointer. The handle is null until the window has been created, so the window
    // has to be shown first.
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Moves in five equal steps, so that a gesture sees a path and not one jump. A distance of 60
    // gives moves to 12, 24, 36, 48 and 60, and the release then happens where the last move
    // ended.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(handle, from + (to - from) * step / 5);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

// The widget has to be a descendant of the window, as mapTo() requires. A widget of 100 x 40 at
// (10, 20) gives (59, 39), because the centre of its own rectangle is (49, 19). The point holds
// for this moment only: during an animation it has to be asked for again.
QPoint centreIn(QWidget *window, QWidget *widget)
{
    return widget->mapTo(window, widget->rect().center());
}

// Sets the flag once the notice has run its course; if showSnackBar() throws, it stays false. A
// QCoro task starts at once, so the notice is already on the stack when this returns. The message
// is taken by value because a reference could dangle after the first suspension, while the service
// and the flag have to outlive the coroutine.
QCoro::Task<> showAndNote(SnackbarService *service, QString message, bool isError, bool *done)
{
    co_await service->showSnackBar(message, isError);
    *done = true;
}

// Where the second of two quick clicks goes while a route leaves.
enum class SecondClick { OnButtonAgain, SentToTheButtonItself, BesideTheSheetFirst };

} // namespace

// QTest runs the private slots in the order they are declared, and a slot ending in _data supplies
// the rows for the test it is named after. Tests that need navigation build their own StackWindow
// on the stack, so its window and routes are gone when the test returns.
class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconsOfTheCheckInScreenAreInTheFont_data();
    void iconsOfTheCheckInScreenAreInTheFont();
    // Runs once before the first test although it is declared third, since QTest picks it by its
    // name.
    void initTestCase() { ShellTest::installTheme(); }
    // Runs before every test and again before every data row, so the rows of one test do not build
    // on each other.
    void init() { AppFixture::resetAll(); }

    void customButtonRunsItsActionAndLeavesTheFocus();
    void customIconButtonRunsItsAction();
    void customSelectKeepsItsOwnChoice();
    void customSelectShowsTitleAndDescriptionLines();
    void sexyTextFieldKeyboard_data();
    void sexyTextFieldKeyboard();
    void sexyTextFieldObscuresPasswords();
    void sexyTextFieldSubmitsOnEnter_data();
    void sexyTextFieldSubmitsOnEnter();
    void sexyTextFieldReadOnlyBlocksTyping();
    void sexyTextFieldAutofocus();
    void otpFieldTakesAtMostSixDigits_data();
    void otpFieldTakesAtMostSixDigits();
    void onlyTheOtpFieldTurnsGreenWhenFocused_data();
    void onlyTheOtpFieldTurnsGreenWhenFocused();
    void customBottomModalStacksItsButtons();

    void stackPushesAndPopsNamedRoutes();
    void stackPushAndRemoveAllLeavesOneRoute();
    void navigateBackOnTheLastRouteShowsRoot();
    void stackGivesCoveredPagesTheirFieldBack();
    void slideUpRouteComesFromBelow();

    void noticeColourFollowsIsError_data();
    void noticeColourFollowsIsError();
    void noticeLeavesByItselfAndCompletes();
    void noticeSwipeDismisses_data();
    void noticeSwipeDismisses();
    void noticeNeverTakesTheFocus();
    void navigateBackRemovesTheNoticeNotThePage();
    void showSnackBarWithoutStackFails();

    void bottomSheetTapBesideDismisses();
    void bottomSheetSwipeDownDismisses();
    void bottomSheetKeepsTheFocusWhereItIs();
    void leavingRouteTakesNoClicks_data();
    void leavingRouteTakesNoClicks();
};

// The focus is put into a line edit first, so that a button taking it on a click would be noticed.
void TestControls::customButtonRunsItsActionAndLeavesTheFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    int pressed = 0;
    // The fifth argument asks for the borderless look that borderless() reports below.
    auto *button = new CustomButton(QStringLiteral("Einloggen"), [&pressed] { ++pressed; },
                                    QColor::fromRgba(AppTheme::kGreen), Qt::white, true, &window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // Two clicks have to give a count of exactly 2: one run for each click, and a button that
    // still works after its first.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(pressed, 2);
    QVERIFY(field->hasFocus());
    QCOMPARE(button->text(), QStringLiteral("Einloggen"));
    QVERIFY(button->borderless());
    // The height means something only now that the layout has placed the button in a shown window.
    // The touch target is a lower bound, and the layout may give more.
    QVERIFY(button->height() >= AppTheme::kTouchTarget);
}

void TestControls::customIconButtonRunsItsAction()
{
    int pressed = 0;
    CustomIconButton button(QStringLiteral("Namesschild"), QStringLiteral("badge"), [&pressed] { ++pressed; },
                            QColor::fromRgba(AppTheme::kGreen));
    // The button is a window of its own here with no layout to size it, so it takes its own size
    // hint.
    button.resize(button.sizeHint());
    button.show();
    // Being on screen is enough for a mouse click. The test checks no focus, so it does not wait
    // for the window to be active.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QCOMPARE(button.iconName(), QStringLiteral("badge"));
}

// Follows one choice from the initial value through the open list to the callback, then checks
// that a later initial value does not override what the user picked.
void TestControls::customSelectKeepsItsOwnChoice()
{
    QStringList changes;
    // The initial value is the second entry, so a control that simply showed its first entry would
    // fail. The labels start with four spaces and are compared exactly, so the control must not
    // trim them.
    CustomSelect select(QStringLiteral("b"),
                        {{QStringLiteral("a"), QStringLiteral("    Erstens")},
                         {QStringLiteral("b"), QStringLiteral("    Zweitens")},
                         {QStringLiteral("c"), QStringLiteral("    Drittens")}},
                        [&changes](const QString &value) { changes << value; });
    select.show();
    QVERIFY(QTest::qWaitForWindowExposed(&select));
    QCOMPARE(select.selectedValue(), QStringLiteral("b"));
    QCOMPARE(select.comboBox()->currentText(), QStringLiteral("    Zweitens"));

    // Open the list and pick the entry below the shown one.
    select.comboBox()->showPopup();
    // The open list is a widget of its own and takes the keys, so they are sent to it and not to
    // the combo box.
    QAbstractItemView *list = select.comboBox()->view();
    QTRY_VERIFY(list->isVisible());
    // Down moves from "b" at index 1 to "c" at index 2, and Return picks it.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);

    // One entry and no more: neither the initial "b", nor opening the list, nor moving through it
    // may call back.
    QCOMPARE(changes, QStringList{QStringLiteral("c")});
    QCOMPARE(select.selectedValue(), QStringLiteral("c"));
    QCOMPARE(select.selectedLabel(), QStringLiteral("    Drittens"));

    // The owner passing another initial value later changes nothing shown.
    select.setInitialValue(QStringLiteral("a"));
    QCOMPARE(select.selectedValue(), QStringLiteral("c"));
    QCOMPARE(select.comboBox()->currentText(), QStringLiteral("    Drittens"));
}

// The two labels exist only when their texts are given. A select without them has no empty labels
// that would take up room.
void TestControls::customSelectShowsTitleAndDescriptionLines()
{
    CustomSelect withTexts(QStringLiteral("a"), {{QStringLiteral("a"), QStringLiteral("A")}}, {},
                           QStringLiteral("Welche Aktion?"), QStringLiteral("Zeile eins\nZeile zwei"));
    // named() gives null for a name that is not there. A failed QVERIFY leaves the test, so the
    // next line does not read through a null pointer.
    QVERIFY(named<QLabel>(&withTexts, "selectTitle"));
    QCOMPARE(named<QLabel>(&withTexts, "selectTitle")->text(), QStringLiteral("Welche Aktion?"));
    QVERIFY(named<QLabel>(&withTexts, "selectDescription"));
    // As plain text, markup in a description is shown as typed and the line break in it stays a
    // line break. Rich text would turn the break into a space.
    QCOMPARE(named<QLabel>(&withTexts, "selectDescription")->textFormat(), Qt::PlainText);
    QCOMPARE(named<QLabel>(&withTexts, "selectDescription")->text(), QStringLiteral("Zeile eins\nZeile zwei"));

    CustomSelect bare(QStringLiteral("a"), {{QStringLiteral("a"), QStringLiteral("A")}}, {});
    QVERIFY(!named<QLabel>(&bare, "selectTitle"));
    QVERIFY(!named<QLabel>(&bare, "selectDescription"));
}

// Each row names hints that all have to be set and hints of which none may be set.
void TestControls::sexyTextFieldKeyboard_data()
{
    QTest::addColumn<bool>("isPassword");
    // The input type and the hints travel as int and are cast back in the test.
    QTest::addColumn<int>("inputType");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("unwanted");

    QTest::newRow("e-mail") << false << int(TextInputType::EmailAddress) << int(Qt::ImhEmailCharactersOnly)
                            << int(Qt::ImhHiddenText | Qt::ImhSensitiveData);
    QTest::newRow("url") << false << int(TextInputType::Url) << int(Qt::ImhUrlCharactersOnly) << int(Qt::ImhHiddenText);
    // A password field wins over its input type: the hint that the type would set by itself is
    // listed as unwanted here.
    QTest::newRow("password with e-mail type") << true << int(TextInputType::EmailAddress)
                                               << int(Qt::ImhHiddenText | Qt::ImhSensitiveData)
                                               << int(Qt::ImhEmailCharactersOnly);
    QTest::newRow("password with url type") << true << int(TextInputType::Url)
                                            << int(Qt::ImhHiddenText | Qt::ImhSensitiveData)
                                            << int(Qt::ImhUrlCharactersOnly);
}

void TestControls::sexyTextFieldKeyboard()
{
    QFETCH(bool, isPassword);
    QFETCH(int, inputType);
    QFETCH(int, wanted);
    QFETCH(int, unwanted);

    SexyTextField field({.label = QStringLiteral("Feld"), .isPassword = isPassword, .inputType = TextInputType(inputType)});
    const Qt::InputMethodHints hints = field.lineEdit()->inputMethodHints();
    // Compared with the whole mask and not just with zero. For a row that wants both ImhHiddenText
    // and ImhSensitiveData, a field with only one of them fails.
    QCOMPARE(int(hints & Qt::InputMethodHints(wanted)), wanted);
    // One unwanted bit is enough to fail here.
    QCOMPARE(int(hints & Qt::InputMethodHints(unwanted)), 0);
    // Never autocorrection or suggestions.
    QVERIFY(hints & Qt::ImhNoPredictiveText);
}

// The typed text has to stay readable through text() while the display shows only bullets.
void TestControls::sexyTextFieldObscuresPasswords()
{
    SexyTextField field({.label = QStringLiteral("Passwort"), .isPassword = true});
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    QTest::keyClicks(field.lineEdit(), QStringLiteral("geheim"));
    QCOMPARE(field.text(), QStringLiteral("geheim"));
    // Six letters typed, six bullets shown. QLineEdit takes its mask character from the style, so
    // this also fixes which character that is.
    QCOMPARE(field.lineEdit()->displayText(), QString(6, QChar(0x2022)));
}

void TestControls::sexyTextFieldSubmitsOnEnter_data()
{
    QTest::addColumn<bool>("unfocusOnSubmit");
    QTest::newRow("gives up the focus") << true;
    QTest::newRow("keeps the focus") << false;
}

// Return has to submit once in both rows; what differs is who has the focus afterwards.
void TestControls::sexyTextFieldSubmitsOnEnter()
{
    QFETCH(bool, unfocusOnSubmit);
    QStringList submitted;
    SexyTextField field({.label = QStringLiteral("QR-Code Input"),
                         .onSubmitted = [&submitted](const QString &text) { submitted << text; },
                         .unfocusOnSubmit = unfocusOnSubmit});
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    // The focus is given to the outer field, which has to pass it on to its line edit.
    field.setFocus();
    QVERIFY(field.lineEdit()->hasFocus());

    QTest::keyClicks(field.lineEdit(), QStringLiteral("https://t.example/ticket/1"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);

    // A list of exactly one entry. QLineEdit reports editingFinished on Return and on losing the
    // focus, so a field that submitted on both would show up here with two.
    QCOMPARE(submitted, QStringList{QStringLiteral("https://t.example/ticket/1")});
    QCOMPARE(field.lineEdit()->hasFocus(), !unfocusOnSubmit);
}

// Read-only stops the keys but not setText(), which fills the field first. The cursor is then at
// the end, so Backspace would have a character to delete.
void TestControls::sexyTextFieldReadOnlyBlocksTyping()
{
    SexyTextField field({.label = QStringLiteral("Server"), .readOnly = true});
    field.setText(QStringLiteral("https://server.example/"));
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("xyz"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    QCOMPARE(field.text(), QStringLiteral("https://server.example/"));
}

void TestControls::sexyTextFieldAutofocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *plain = new SexyTextField({.label = QStringLiteral("Eins")}, &window);
    // The field with autofocus comes second. The first in the tab order would be the likely one to
    // get the focus by default, and the test could then pass without the option doing anything.
    auto *focused = new SexyTextField({.label = QStringLiteral("Zwei"), .autofocus = true}, &window);
    layout->addWidget(plain);
    layout->addWidget(focused);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(focused->lineEdit()->hasFocus());
    QVERIFY(!plain->lineEdit()->hasFocus());
}

// Letters, signs and spaces are dropped before the limit of six counts. "4a8-2 9b1" leaves 4, 8,
// 2, 9 and 1, which is five digits and so still below the limit.
void TestControls::otpFieldTakesAtMostSixDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("six digits") << QStringLiteral("482913") << QStringLiteral("482913");
    QTest::newRow("letters and signs dropped") << QStringLiteral("4a8-2 9b1") << QStringLiteral("48291");
    QTest::newRow("seventh digit dropped") << QStringLiteral("12345678") << QStringLiteral("123456");
    // QString compares a null string equal to an empty one, so an emptied field matches this row.
    QTest::newRow("nothing but letters") << QStringLiteral("abc") << QString();
}

void TestControls::otpFieldTakesAtMostSixDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SexyOTPTextField field;
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    // The keys arrive one by one, so a refused letter must not stop the digits after it.
    QTest::keyClicks(field.lineEdit(), typed);
    QCOMPARE(field.text(), kept);
    // Shown in clear.
    QCOMPARE(field.lineEdit()->displayText(), kept);
    // The label comes from the field itself, as the test passes none.
    QCOMPARE(field.label(), QStringLiteral("Zwei-Faktor Code"));
}

void TestControls::onlyTheOtpFieldTurnsGreenWhenFocused_data()
{
    QTest::addColumn<bool>("otp");
    QTest::newRow("text field keeps its colours") << false;
    QTest::newRow("two-factor field turns green") << true;
}

// Takes a picture of the field without and with the focus, then looks for the theme's green in
// both. The plain text field has to look the same either way.
void TestControls::onlyTheOtpFieldTurnsGreenWhenFocused()
{
    QFETCH(bool, otp);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Something else has to hold the focus while the idle picture is taken.
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    SexyTextField *field =
        otp ? new SexyOTPTextField({}, &window) : new SexyTextField({.label = QStringLiteral("E-Mail")}, &window);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The same text is in the field for both pictures, so a difference between them comes from the
    // focus and not from the content.
    field->setText(QStringLiteral("123"));
    other->setFocus();
    QVERIFY(!field->lineEdit()->hasFocus());
    const QImage idle = ShellTest::fieldLook(field);

    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    QVERIFY(field->lineEdit()->hasFocus());
    const QImage focused = ShellTest::fieldLook(field);

    const QColor green = QColor::fromRgba(AppTheme::kGreen);
    // Holds for both rows: without the focus, the two-factor field shows no green either.
    QCOMPARE(ShellTest::pixelsOf(idle, green), 0);
    if (otp) {
        QVERIFY(ShellTest::pixelsOf(focused, green) > 0);
        // 2 px wide: the outline at the middle of the left edge is green over two columns.
        const int middle = focused.height() / 2;
        QCOMPARE(focused.pixelColor(1, middle).rgb(), green.rgb());
        QCOMPARE(focused.pixelColor(2, middle).rgb(), green.rgb());
    } else {
        // Compares the images as a whole, size and every pixel, so another focus colour than green
        // would fail too.
        QCOMPARE(focused, idle);
    }
}

void TestControls::customBottomModalStacksItsButtons()
{
    QList<QWidget *> buttons;
    // The buttons are made without a parent. The modal has to adopt them, since mapTo() further
    // down works only for its descendants.
    for (const QString &label : {QStringLiteral("Ticket"), QStringLiteral("Namensschild"), QStringLiteral("Alle")})
        buttons << new CustomButton(label, {}, Qt::white, QColor::fromRgba(AppTheme::kDarkGrey));
    CustomBottomModal modal(buttons);
    // The width is that of the phone-sized test window; the height is what the modal asks for.
    modal.resize(400, modal.sizeHint().height());
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    QCOMPARE(modal.buttons().size(), 3);
    // The corners are compared in the modal's coordinates, as positions relative to different
    // parents would say nothing. Each button has to start lower than the one before it, in the
    // order of the list.
    for (int i = 1; i < buttons.size(); ++i)
        QVERIFY(buttons[i]->mapTo(&modal, QPoint()).y() > buttons[i - 1]->mapTo(&modal, QPoint()).y());
    // It grows with its buttons.
    CustomBottomModal single({new CustomButton(QStringLiteral("Eins"), {}, Qt::white, Qt::black)});
    QVERIFY(modal.sizeHint().height() > single.sizeHint().height());
}

// The list of routes changes at once with each call, while the pages are still fading. Only the
// check of what is visible has to wait.
void TestControls::stackPushesAndPopsNamedRoutes()
{
    StackWindow host;
    NavigationService &navigation = locate<NavigationService>();
    QCOMPARE(navigation.getCurrentRoute(), std::optional<QString>(QStringLiteral("/")));

    navigation.navigateToNamedRoute(QStringLiteral("/a"), QStringLiteral("v-1"));
    navigation.navigateToNamedRoute(QStringLiteral("/b"));
    QCOMPARE(host.stack->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/b")}));
    // The argument stays with the route it was pushed with, even when another route covers it.
    QCOMPARE(host.stack->routes().at(1)->argument(), QVariant(QStringLiteral("v-1")));
    QCOMPARE(navigation.getCurrentRoute(), std::optional<QString>(QStringLiteral("/b")));

    navigation.navigateBack();
    QCOMPARE(host.stack->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
    // During a transition two pages are drawn at the same time, so visibility can be judged only
    // after it.
    QVERIFY(host.settled());
    // Only the top page is drawn once the transitions are over.
    QVERIFY(host.stack->routes().at(1)->view()->isVisible());
    QVERIFY(!host.stack->routes().at(0)->view()->isVisible());
}

void TestControls::stackPushAndRemoveAllLeavesOneRoute()
{
    StackWindow host;
    NavigationService &navigation = locate<NavigationService>();
    navigation.navigateToNamedRoute(QStringLiteral("/a"));
    navigation.navigateToNamedRoute(QStringLiteral("/b"));
    // A QPointer turns null when the route is deleted, which lets the test watch for that. A raw
    // pointer would dangle.
    QPointer<Route> oldRoot = host.stack->routes().at(0);

    // Called without a name, this leads to "/".
    navigation.navigateToNamedRouteAndRemoveAllPreviousRoutes();

    // The new route has the same name as the old root, so the names alone cannot show that it was
    // replaced. The pointer kept above does that.
    QCOMPARE(host.stack->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(!host.stack->canPop());
    QTRY_VERIFY(oldRoot.isNull()); // the old routes go once the new one is in place
}

// Going back from the last route replaces it instead of leaving an empty stack.
void TestControls::navigateBackOnTheLastRouteShowsRoot()
{
    StackWindow host;
    NavigationService &navigation = locate<NavigationService>();
    QPointer<Route> first = host.stack->topRoute();
    navigation.navigateBack();
    QCOMPARE(host.stack->routeNames(), QStringList{QStringLiteral("/")});
    // Both routes are called "/", so they are told apart by their pointers. If the old one is
    // already deleted, the QPointer is null and still differs from the new top route.
    QVERIFY(host.stack->topRoute() != first.data());
}

void TestControls::stackGivesCoveredPagesTheirFieldBack()
{
    StackWindow host;
    QLineEdit *rootField = host.field(0);
    rootField->setFocus();
    QVERIFY(rootField->hasFocus());

    host.stack->pushNamed(QStringLiteral("/a"), {});
    // The page on top has the keys now; typing reaches nothing below it.
    QVERIFY(!rootField->hasFocus());
    // The keys go to whichever widget has the focus, as with a real keyboard, and not to a field
    // chosen by the test.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(rootField->text(), QString());

    host.stack->pop();
    // Checked without waiting: the focus goes back when the pop starts, not when its animation
    // ends.
    QVERIFY(rootField->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // Exactly one "abc". The letters typed while the page was covered have not turned up late.
    QCOMPARE(rootField->text(), QStringLiteral("abc"));
}

void TestControls::slideUpRouteComesFromBelow()
{
    StackWindow host;
    // The position is read right after the push. The stack fills the window of 820 px, so half its
    // height is about 410; a page starting 820 px down passes even if its animation has already
    // moved a little.
    host.stack->pushNamed(QStringLiteral("/slide"), {});
    Route *route = host.stack->topRoute();
    QVERIFY(qobject_cast<SlideUpRoute *>(route));
    // Starts one full height down ...
    QVERIFY(route->view()->y() > host.stack->height() / 2);
    QVERIFY(host.settled());
    // ... and ends in place.
    QCOMPARE(route->view()->geometry(), host.stack->rect());
}

void TestControls::noticeColourFollowsIsError_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QColor>("colour");
    // The value is ARGB with the alpha first: 0xFFBDBDBD is an opaque grey with 189 in each
    // channel.
    QTest::newRow("information") << false << QColor::fromRgba(0xFFBDBDBD);
    // Opaque red 255, green 0 and blue 57.
    QTest::newRow("error") << true << QColor::fromRgba(0xFFFF0039);
}

void TestControls::noticeColourFollowsIsError()
{
    QFETCH(bool, isError);
    QFETCH(QColor, colour);
    StackWindow host;
    // The spy has to exist before the notice is shown, as the signal comes during the call below.
    QSignalSpy shown(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);

    // The task would finish only when the notice is gone again. It is detached because this test
    // looks at the notice while it is up.
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Erfolgreich eingelogt."), isError));

    QCOMPARE(shown.size(), 1);
    // The signal's second argument is the error flag; the first is the text.
    QCOMPARE(shown.at(0).at(1).toBool(), isError);
    auto *notice = qobject_cast<NoticeRoute *>(host.stack->topRoute());
    QVERIFY(notice);
    QVERIFY(!host.stack->currentRouteName()); // a notice has no name
    QCOMPARE(notice->message(), QStringLiteral("Erfolgreich eingelogt."));
    // While the notice is still moving, neither its position nor its look is final.
    QTRY_VERIFY(!notice->isAnimating());
    // What the bar shows: the colour at its left edge, beside the text.
    QWidget *bar = notice->view();
    QVERIFY(bar->y() >= 0 && bar->y() < 40); // at the top of the window
    // grab() renders the bar by itself, so the pixel position counts from the bar's own corner and
    // not from the window's.
    const QImage shot = bar->grab().toImage();
    QCOMPARE(shot.pixelColor(12, shot.height() / 2).rgb(), colour.rgb());
}

// Nobody touches the notice. It has to leave the stack and let the awaiting coroutine go on.
void TestControls::noticeLeavesByItselfAndCompletes()
{
    StackWindow host;
    bool done = false;
    auto running = showAndNote(&locate<SnackbarService>(), QStringLiteral("Ticket bereits eingescannt"), false, &done);
    // The notice goes away during the test, so a raw pointer to it would dangle.
    QPointer<Route> notice = host.stack->topRoute();
    QVERIFY(qobject_cast<NoticeRoute *>(notice.data()));

    // The notice first stays up for a while and then animates out, so this wait gets 10 seconds
    // instead of the 5 that QTRY_VERIFY allows.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(host.stack->routeNames(), QStringList{QStringLiteral("/")});
    QTRY_VERIFY(notice.isNull());
}

void TestControls::noticeSwipeDismisses_data()
{
    QTest::addColumn<int>("distance");
    // The y axis points down, so a negative distance is a swipe up.
    QTest::newRow("up") << -60;
    QTest::newRow("down") << 60;
}

// A swipe in either direction takes the notice off the stack on release and completes the
// coroutine that showed it.
void TestControls::noticeSwipeDismisses()
{
    QFETCH(int, distance);
    StackWindow host;
    bool done = false;
    auto running = showAndNote(&locate<SnackbarService>(), QStringLiteral("Kein Internet"), true, &done);
    auto *notice = qobject_cast<NoticeRoute *>(host.stack->topRoute());
    QVERIFY(notice);
    // The start point is measured next. On a bar still sliding in, it would be out of date by the
    // time of the press.
    QTRY_VERIFY(!notice->isAnimating());

    const QPoint start = centreIn(&host.window, notice->view());
    drag(&host.window, start, start + QPoint(0, distance));

    QCOMPARE(host.stack->routeNames(), QStringList{QStringLiteral("/")});
    // The coroutine may go on later than the route leaves the list, hence a wait here and none
    // above.
    QTRY_VERIFY(done);
}

void TestControls::noticeNeverTakesTheFocus()
{
    StackWindow host;
    QLineEdit *field = host.field(0);
    field->setFocus();
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Hinweis")));
    QVERIFY(field->hasFocus());
    // A tap on the notice leaves the keys where they were, too.
    auto *notice = qobject_cast<NoticeRoute *>(host.stack->topRoute());
    QTRY_VERIFY(!notice->isAnimating());
    // Sent through the window, so the tap hits whatever Qt finds at that point, as a finger would.
    QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, centreIn(&host.window, notice->view()));
    QVERIFY(field->hasFocus());
    // The digits have to arrive in the page's field although the notice is on top of the stack.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    QCOMPARE(field->text(), QStringLiteral("42"));
}

void TestControls::navigateBackRemovesTheNoticeNotThePage()
{
    StackWindow host;
    host.stack->pushNamed(QStringLiteral("/a"), {});
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Hinweis")));
    // "/", "/a" and the notice. A notice is a route on the same stack, so going back takes it off
    // first.
    QCOMPARE(host.stack->routeCount(), 3);

    locate<NavigationService>().navigateBack();

    QCOMPARE(host.stack->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
    QCOMPARE(locate<NavigationService>().getCurrentRoute(), std::optional<QString>(QStringLiteral("/a")));
}

void TestControls::showSnackBarWithoutStackFails()
{
    // No StackWindow exists in this test, and those of earlier tests must have left no stack
    // behind.
    QVERIFY(!NavigationService::navigatorKey().currentState());
    QSignalSpy shown(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
    // waitFor() runs the task to its end and passes on the exception it ended with.
    QVERIFY_THROWS_EXCEPTION(Failure, Async::waitFor(locate<SnackbarService>().showSnackBar(QStringLiteral("x"))));
    // The event must not announce a notice that nobody could see.
    QCOMPARE(shown.size(), 0);
}

void TestControls::bottomSheetTapBesideDismisses()
{
    StackWindow host;
    // The sheet is not told which stack to use; it has to find the current one itself.
    Route *sheet = BottomSheetRoute::show(new CustomBottomModal(
        {new CustomButton(QStringLiteral("Ticket"), {}, Qt::white, Qt::black)}));
    QVERIFY(sheet);
    QCOMPARE(host.stack->routeCount(), 2);
    QTRY_VERIFY(!sheet->isAnimating());

    // A tap on the panel itself keeps the sheet.
    auto *route = static_cast<BottomSheetRoute *>(sheet);
    // A point 20 px right of and 10 px below the panel's top left corner.
    const QPoint onPanel = route->panel()->mapTo(&host.window, QPoint(20, 10));
    QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, onPanel);
    QCOMPARE(host.stack->routeCount(), 2);

    // The middle of the 400 px wide window and 100 px from its top. The point has to stay above
    // the panel, so a much taller sheet would make this tap miss its purpose.
    QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(host.stack->routeNames(), QStringList{QStringLiteral("/")});
}

void TestControls::bottomSheetSwipeDownDismisses()
{
    StackWindow host;
    auto *route = static_cast<BottomSheetRoute *>(BottomSheetRoute::show(new CustomBottomModal(
        {new CustomButton(QStringLiteral("Ticket"), {}, Qt::white, Qt::black)})));
    QTRY_VERIFY(!route->isAnimating());
    // A point in the middle of the panel's width, 10 px below its upper edge. It is measured once
    // and used for both drags.
    const QPoint handle = route->panel()->mapTo(&host.window, QPoint(route->panel()->width() / 2, 10));

    drag(&host.window, handle, handle + QPoint(0, 20)); // too short: stays
    QCOMPARE(host.stack->routeCount(), 2);
    // The panel has to be back in place after the short drag: if it still hung 20 px lower, this
    // press would land above it. The two drags fix only that 20 px is too little and 70 px is
    // enough.
    drag(&host.window, handle, handle + QPoint(0, 70));
    QCOMPARE(host.stack->routeCount(), 1);
}

void TestControls::bottomSheetKeepsTheFocusWhereItIs()
{
    StackWindow host;
    QLineEdit *field = host.field(0);
    field->setFocus();
    auto *sheetField = new SexyTextField({.label = QStringLiteral("Server Base URL")});
    BottomSheetRoute::show(sheetField);
    // The sheet holds a text field of its own, and even so the page keeps the focus when the sheet
    // opens.
    QVERIFY(field->hasFocus());

    // Clicking into the sheet's field gives it the keys; closing the sheet
    // hands them back.
    QTRY_VERIFY(!host.stack->isTransitioning());
    QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, centreIn(&host.window, sheetField));
    QVERIFY(sheetField->lineEdit()->hasFocus());
    locate<NavigationService>().navigateBack();
    QVERIFY(field->hasFocus());
}

// The rows combine the kind of leaving route, a sheet or a page, with the way the second click
// arrives.
void TestControls::leavingRouteTakesNoClicks_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<SecondClick>("secondClick");
    QTest::newRow("sheet button twice") << true << SecondClick::OnButtonAgain;
    // QTest sends this click straight to the widget, past the window's search for what lies under
    // the pointer. Covering the leaving route would not be enough to stop it.
    QTest::newRow("sheet button, then sent to the button itself") << true << SecondClick::SentToTheButtonItself;
    QTest::newRow("page back button twice") << false << SecondClick::OnButtonAgain;
    QTest::newRow("page back button, then sent to the button itself") << false << SecondClick::SentToTheButtonItself;
    // Needs a sheet, as a page fills the stack and has nothing beside it.
    QTest::newRow("tap beside a sheet, then its button") << true << SecondClick::BesideTheSheetFirst;
}

void TestControls::leavingRouteTakesNoClicks()
{
    QFETCH(bool, sheet);
    QFETCH(SecondClick, secondClick);
    StackWindow host;
    NavigationService &navigation = locate<NavigationService>();
    // This page lies between the root and the leaving route. If the second click went back once
    // more, "/a" would go, and the list of names at the end would show it.
    navigation.navigateToNamedRoute(QStringLiteral("/a"));
    QVERIFY(host.settled());
    QPointer<Route> below = host.stack->topRoute();

    // The button belongs to the leaving route and is deleted with it, so the test has to notice
    // when it is gone.
    QPointer<QAbstractButton> button;
    if (sheet) {
        button = new CustomButton(
            QStringLiteral("Schließen"), [&navigation] { navigation.navigateBack(); }, Qt::white, Qt::black);
        QVERIFY(BottomSheetRoute::show(new CustomBottomModal({button.data()})));
    } else {
        navigation.navigateToNamedRoute(QStringLiteral("/back"));
        button = host.stack->topRoute()->view()->findChild<QAbstractButton *>(QStringLiteral("backButton"));
    }
    QVERIFY(button);
    QVERIFY(host.settled());
    QWindow *window = host.window.windowHandle();

    // The first click (or tap beside the sheet) starts the route's exit ...
    if (secondClick == SecondClick::BesideTheSheetFirst)
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 100));
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, centreIn(&host.window, button));
    // The route below is the top one as soon as the exit starts, although the leaving route is
    // still on screen.
    QCOMPARE(host.stack->topRoute(), below.data());
    // Makes sure that the second click comes during the exit. After it, there would be no button
    // left to click.
    QVERIFY(host.stack->isTransitioning());
    QVERIFY(button);

    // ... and a click on the leaving route's button does nothing more.
    if (secondClick == SecondClick::SentToTheButtonItself)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, centreIn(&host.window, button));

    // Waits for the exit to end, so that a second step back that started late would also be seen
    // below.
    QVERIFY(host.settled());
    QCOMPARE(host.stack->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
    QCOMPARE(host.stack->topRoute(), below.data());
}

// A name missing from the icon table draws nothing at all: an empty round
// button or a panel without its sign.
void TestControls::iconsOfTheCheckInScreenAreInTheFont_data()
{
    QTest::addColumn<QString>("name");
    // Each name is also the name of its row, so a failure says which icon is missing.
    for (const char *name : {"settings", "history", "photo_camera", "check_circle", "touch_app", "person_add",
                             "person_remove", "warning", "cloud_off", "undo", "badge", "person", "qr_code_scanner"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestControls::iconsOfTheCheckInScreenAreInTheFont()
{
    QFETCH(QString, name);
    // Both are checked, since a name could be in the table and still lead to an empty glyph.
    QVERIFY(MaterialIcon::has(name));
    QVERIFY(!MaterialIcon::glyph(name).isEmpty());
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the .moc file has to be
// included after it. Without it the meta-object that QTest reads the slots from would be missing.
VANTORA_TEST_MAIN(TestControls)
#include "tst_controls.moc"
