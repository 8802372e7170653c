// The search screen in the real window against the stand-in server: the
// event dropdown, the search field with its icon button, the result list,
// the failure states with their retry and the shared search state, driven
// with real keys and clicks.

#include "app_fixture.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/circular_progress_indicator.h"
#include "modules/custom_select.h"
#include "modules/load_failure_view.h"
#include "modules/search_result_delegate.h"
#include "modules/search_result_model.h"
#include "modules/sexy_textfield.h"
#include "modules/title_bar.h"
#include "modules/custom_button.h"
#include "named_widget.h"
#include "pages/guest_details_page.h"
#include "pages/search_page.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/navigation_service.h"
#include "shell_test_support.h"
#include "states/search_model.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using ShellTest::Window;

namespace {
// Routes are given to the server fixture as patterns, both to look up recorded requests and to
// force faults, so the two constants must match what the server files a call under.
const QString kEventSearch = QStringLiteral("apiExtern/events/search");
// The {event} part stays literal here: one lookup finds the searches of different events. Which
// event was asked is read from the recorded path, such as
// apiExtern/events/ev-fachtagung/visitors/search.
const QString kGuestSearch = QStringLiteral("apiExtern/events/{event}/visitors/search");

// A body that is not a JSON object gives an empty object. A missing "name" then reads as an empty
// string, so a test that needs the key to be sent has to ask contains() as well.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Keeps the order of the model, so comparing the result with a list checks the sorting of the rows
// too.
QStringList titlesOf(const SearchPage *page)
{
    QStringList titles;
    for (const SearchResultRow &row : page->resultModel()->rows())
        titles << row.title;
    return titles;
}

// Several rows can share a title, which is why this gives a list and not a single detail.
QStringList detailsOf(const SearchPage *page, const QString &title)
{
    QStringList details;
    for (const SearchResultRow &row : page->resultModel()->rows()) {
        if (row.title == title)
            details << row.detail;
    }
    // The order among rows of the same title is not under test, so the details are sorted to
    // compare with a fixed list.
    details.sort();
    return details;
}

// Keeps the order of the dropdown, so a comparison covers both which events are offered and their
// sequence.
QStringList valuesOf(const QList<SelectItem> &items)
{
    QStringList values;
    for (const SelectItem &item : items)
        values << item.value;
    return values;
}

// Narrows the log to lines tagged [SearchPage]. Since that tag ends in "]: ", the tests look for
// texts such as "]: Search: Schmidt", which match a message starting right after the tag.
QString searchLines(const LogTail &tail)
{
    return tail.text().split(QLatin1Char('\n')).filter(QStringLiteral("]: [SearchPage]: ")).join(QLatin1Char('\n'));
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a row starts
// with its own server and window. Tests set up faults, events or the shared model first, then call
// openPage(), then wait with waitForResults() before they look at rows.
class TestSearchPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    // Leaves m_window empty on purpose: a test can still prepare the server before openPage()
    // brings up the shell.
    void init();
    void cleanup();

    void opensWithCurrentEventsAndSearches();
    void withoutOfferedEventsNothingIsSearched_data();
    void withoutOfferedEventsNothingIsSearched();
    void enterSubmitsAndResetClears();
    void searchButtonSubmitsTheTypedText();
    void eventChoiceSearchesThatEvent();
    void stateIsKeptAcrossVisits();
    void staleEventIdGivesTheFirstEntry();
    void failedListShowsItsStateAndRetries_data();
    void failedListShowsItsStateAndRetries();
    void typedTextSurvivesTheAnswer_data();
    void typedTextSurvivesTheAnswer();
    void newSearchStartsAtTheTop();
    void rowsTellGuestsOfTheSameNameApart();
    void tapOpensGuestDetails_data();
    void tapOpensGuestDetails();
    void onlyTheLatestSearchIsShown();
    void rowFollowsACheckInOnTheDetails();
    void largeEventListsEveryRegistration();

private:
    // Gives null when a step times out, so callers wrap it in QVERIFY. It also sets m_page, which
    // the other helpers use without a check.
    SearchPage *openPage();
    // Waits until `count` searches reached the server and every search has
    // ended.
    bool waitForResults(int count);
    // The index counts from 0 in the order of the dropdown. The page must be open and its event
    // list loaded.
    void chooseEntry(int index);
    void typeAndEnter(const QString &text);

    // Declared before the window, so that implicit destruction, which runs in reverse, would also
    // take the window down first.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    // Borrowed from the window, not owned. It is valid only while that page is on the stack, and
    // openPage() renews it.
    SearchPage *m_page = nullptr;
};

// Signing in comes before a window exists, because openPage() goes straight for the navbar of the
// shell.
void TestSearchPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
}

void TestSearchPage::cleanup()
{
    // Order matters: the page pointer would dangle once the window is gone, and the window goes
    // before the server so that no live page is left calling a server that has been destroyed.
    m_page = nullptr;
    m_window.reset();
    m_server.reset();
}

SearchPage *TestSearchPage::openPage()
{
    // The window is built on the first call only. A second call in the same test returns to the
    // search inside the running shell, which is how a repeated visit is tested.
    if (!m_window) {
        m_window = std::make_unique<Window>();
        if (!m_window->waitForStack() || !m_window->waitForSettled())
            return nullptr;
        // The door fetches its guest list beside the screens; what the
        // search asks is counted from here.
        if (!AppFixture::waitForDoorList())
            return nullptr;
        // Drops only the record of past calls; responses forced beforehand stay in force. On a
        // second visit this line is not reached, so a test that wants to count from zero there
        // clears the record itself.
        m_server->server().clearRequests();
    }
    QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    // The page being on top is not enough for mouse input, so the shell must have settled as well.
    // The answers of the server may still be outstanding when this returns.
    if (!QTest::qWaitFor([this] { return m_window->topPage<SearchPage>() != nullptr; }) || !m_window->waitForSettled())
        return nullptr;
    // Fetched anew on each call, since a pointer from an earlier visit may belong to a page that
    // has been left.
    m_page = m_window->topPage<SearchPage>();
    return m_page;
}

// The count is the total since the record was last cleared, not the number of new searches: the
// opening search is 1, the first submitted text 2, a reset after it 3.
bool TestSearchPage::waitForResults(int count)
{
    // Both conditions are needed. No pending search is also true before one has started, and a
    // request that reached the server says nothing yet about its answer. More searches than asked
    // for pass too, so tests that need an exact number compare it afterwards.
    return QTest::qWaitFor(
        [&] { return m_server->server().requestsTo(kGuestSearch).size() >= count && m_page->pendingSearches() == 0; });
}

void TestSearchPage::chooseEntry(int index)
{
    QComboBox *combo = named<CustomSelect>(m_page, "eventSelect")->comboBox();
    combo->showPopup();
    // The keys below go to the popup's list, so it has to be showing before they are sent.
    QTRY_VERIFY(combo->view()->isVisible());
    // Home makes the choice independent of the current entry: index 1 is always Home and one Down,
    // which in the seeded list lands on ev-fachtagung.
    QTest::keyClick(combo->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

void TestSearchPage::typeAndEnter(const QString &text)
{
    QLineEdit *edit = named<SexyTextField>(m_page, "searchField")->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Selecting first makes the typed text replace what the field held; otherwise a second call
    // would append to or split the earlier search text.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestSearchPage::opensWithCurrentEventsAndSearches()
{
    // An event without "visibility" is offered.
    m_server->server().putEvent(QJsonObject{{"id", "ev-unsichtbar"},
                                             {"displayName", "Ohne Sichtbarkeit"},
                                             {"status", "OK"},
                                             {"useDate", true},
                                             {"endDate", QDateTime::currentMSecsSinceEpoch() + 3600000}});
    // Created before the page opens, because the lines checked at the end are written while it
    // opens and loads.
    LogTail tail;
    QVERIFY(openPage());
    QCOMPARE(m_page->findChild<TitleBar *>()->title(), QStringLiteral("GÄSTE SUCHEN"));
    QCOMPARE(named<SexyTextField>(m_page, "searchField")->label(), QStringLiteral("Name, E-Mail, Firma, …"));
    // Staff can type at once.
    QTRY_VERIFY(named<SexyTextField>(m_page, "searchField")->lineEdit()->hasFocus());
    QVERIFY(waitForResults(1));

    // Offered: status "OK", not "OFFLINE", an end date, and with useDate an
    // end less than 7 days back; in the server's order.
    QCOMPARE(valuesOf(m_page->dropdownEntries()),
             QStringList({"ev-jahresempfang", "ev-fachtagung", "ev-sommerfest", "ev-werksfuehrung",
                          "ev-pressekonferenz", "ev-wochenmarkt", "ev-ohne-namen", "ev-unsichtbar"}));
    // The three leading spaces are part of the label, so they appear in the combo box's current
    // text as well.
    QCOMPARE(m_page->dropdownEntries().first().label, QStringLiteral("   Jahresempfang der Handelskammer Köln"));
    // Index 6 is ev-ohne-namen: an event without a name is still offered, under a substitute
    // label.
    QCOMPARE(m_page->dropdownEntries().at(6).label, QStringLiteral("   Event ohne Namen"));
    QVERIFY(named<CustomSelect>(m_page, "eventSelect")->isVisible());
    QVERIFY(!named<QLabel>(m_page, "noEventsLabel")->isVisible());
    QCOMPARE(named<CustomSelect>(m_page, "eventSelect")->comboBox()->currentText(),
             QStringLiteral("   Jahresempfang der Handelskammer Köln"));
    QCOMPARE(m_page->eventId(), SeedData::mainEventId);
    // Falling back to the first entry is the page's own choice and is not written to the shared
    // model; only a pick by staff is.
    QVERIFY(locate<SearchModel>().eventId().isEmpty());

    // The first search: that event, no text; rows sorted by shown name.
    const auto searches = m_server->server().requestsTo(kGuestSearch);
    // waitForResults() accepts more than one search, so the exact number is checked here: opening
    // must not search twice.
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].path, QStringLiteral("apiExtern/events/ev-jahresempfang/visitors/search"));
    QCOMPARE(bodyOf(searches[0]).value("name").toString(), QString());
    const QStringList titles = titlesOf(m_page);
    // The three titles stand for three ways to name a row: full name, a single name, and the
    // e-mail address of a guest without a name.
    QVERIFY(titles.contains(QStringLiteral("Anna Schmidt")));
    QVERIFY(titles.contains(QStringLiteral("Krüger")));
    QVERIFY(titles.contains(QStringLiteral("gast.ohne.namen@mail.example")));
    QStringList sorted = titles;
    // QString's operator< compares code units, not by the rules of a language: upper case comes
    // before lower case, and "ü" after "z". The page has to sort the same way for this to hold.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(titles, sorted);
    QVERIFY(named<QListView>(m_page, "resultList")->isVisible());
    QVERIFY(!named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    const int anna = titles.indexOf(QStringLiteral("Anna Schmidt"));
    // The first number counts the guest together with the two escorts, the second how many of
    // these three are checked in.
    QCOMPARE(m_page->resultModel()->rows().at(anna).subtitle, QStringLiteral("GÄSTE: 3 / EINGECHECKT: 0"));
    QCOMPARE(named<QToolButton>(m_page, "searchButton")->property("iconName").toString(), QStringLiteral("search"));

    // The search can only start once the event list is there, so waiting for its line lets one
    // snapshot serve for the event lines below as well.
    QTRY_VERIFY(searchLines(tail).contains(QStringLiteral("Search: ")));
    const QString lines = searchLines(tail);
    QVERIFY(lines.contains(QStringLiteral("]: Event: Vorstandsklausur (intern) - status: OK - visibility: OFFLINE")));
    QVERIFY(lines.contains(
        QStringLiteral("]: Event: Online-Seminarreihe Nachhaltigkeit - status: OK - visibility: ONLINE")));
    QVERIFY(lines.contains(QStringLiteral("]: Event: Messe Bauen & Wohnen - useDate: true - endDate: ")));
    QVERIFY(lines.contains(QStringLiteral(" - isCurrent: false")));
    QVERIFY(lines.contains(QStringLiteral("]: Event: Werksführungen (Dauerangebot) - useDate: false - endDate: ")));
    QVERIFY(lines.contains(QStringLiteral("]: Initializing dropdown")) == false); // logged before the logger was ready
    QVERIFY(lines.contains(QStringLiteral("]: build")));
}

// Both rows are valid answers, not failures: the page must show its empty notes and no failure
// view.
void TestSearchPage::withoutOfferedEventsNothingIsSearched_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("no events") << 200 << QByteArray(R"({"items": []})");
    // Each event misses the offer by one condition. "a" has an end date far ahead, but "ok" is not
    // "OK"; "b" has the right status but no end date, which useDate false does not excuse.
    QTest::newRow("none offered") << 200
                                  << QByteArray(R"({"items": [{"id": "a", "status": "ok", "endDate": 9999999999999},
                                                  {"id": "b", "status": "OK", "useDate": false}]})");
}

void TestSearchPage::withoutOfferedEventsNothingIsSearched()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Set before the page opens, since the page asks for the list as soon as it is shown.
    m_server->server().forceResponse(kEventSearch, status, body);

    QVERIFY(openPage());
    // A call the server refuses for its token goes once more after renewing it.
    QTRY_COMPARE(m_server->server().requestsTo(kEventSearch).size(), status == 401 ? 2 : 1);
    // Gives an unwanted guest search time to reach the server. Without the pause the last check
    // could pass merely because it looked too early.
    QTest::qWait(200);
    QVERIFY(named<QLabel>(m_page, "noEventsLabel")->isVisible());
    QCOMPARE(named<QLabel>(m_page, "noEventsLabel")->text(), QStringLiteral("Keine aktiven Events gefunden."));
    // With nothing to offer, the dropdown may be absent or hidden; both count as not shown.
    QVERIFY(!named<CustomSelect>(m_page, "eventSelect") || !named<CustomSelect>(m_page, "eventSelect")->isVisible());
    QVERIFY(named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    QCOMPARE(named<QLabel>(m_page, "noGuestsLabel")->text(), QStringLiteral("Keine Gäste gefunden"));
    QVERIFY(m_server->server().requestsTo(kGuestSearch).isEmpty());
}

void TestSearchPage::enterSubmitsAndResetClears()
{
    LogTail tail;
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));

    typeAndEnter(QStringLiteral("Schmidt"));
    QVERIFY(waitForResults(2));
    QCOMPARE(locate<SearchModel>().searchText(), QStringLiteral("Schmidt"));
    QCOMPARE(bodyOf(m_server->server().requestsTo(kGuestSearch).last()).value("name").toString(),
             QStringLiteral("Schmidt"));
    QVERIFY(titlesOf(m_page).contains(QStringLiteral("Anna Schmidt")));
    // The seed has a Krüger in this event, so the missing row shows that the text narrowed the
    // list.
    QVERIFY(!titlesOf(m_page).contains(QStringLiteral("Krüger")));
    QVERIFY(m_page->showReset());
    // One button serves both actions: it submits while its icon is "search" and clears once a
    // submitted text has turned it into "close".
    QCOMPARE(named<QToolButton>(m_page, "searchButton")->property("iconName").toString(), QStringLiteral("close"));
    QTRY_VERIFY(searchLines(tail).contains(QStringLiteral("]: Search: Schmidt")));

    QTest::mouseClick(named<QToolButton>(m_page, "searchButton"), Qt::LeftButton);
    // Field, button and model are checked without waiting, so the reset must clear them within the
    // click itself. Only the new list comes later.
    QCOMPARE(named<SexyTextField>(m_page, "searchField")->text(), QString());
    QVERIFY(!m_page->showReset());
    QVERIFY(locate<SearchModel>().searchText().isEmpty());
    QVERIFY(waitForResults(3));
    QCOMPARE(bodyOf(m_server->server().requestsTo(kGuestSearch).last()).value("name").toString(), QString());
    // The check above would pass for a missing key too. This one makes sure that an empty search
    // still sends "name".
    QVERIFY(bodyOf(m_server->server().requestsTo(kGuestSearch).last()).contains("name"));
    QVERIFY(titlesOf(m_page).contains(QStringLiteral("Krüger")));
    QCOMPARE(named<QToolButton>(m_page, "searchButton")->property("iconName").toString(), QStringLiteral("search"));

    // A text without hits: the empty note.
    typeAndEnter(QStringLiteral("Niemand-Hier"));
    QVERIFY(waitForResults(4));
    QVERIFY(titlesOf(m_page).isEmpty());
    QVERIFY(named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    QVERIFY(!named<QListView>(m_page, "resultList")->isVisible());
    // Whether the button offers a reset depends on the submitted text, not on hits, so staff can
    // clear a search that found nothing.
    QVERIFY(m_page->showReset());
}

void TestSearchPage::searchButtonSubmitsTheTypedText()
{
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    // The keys go straight to the line edit without Enter, so the text is still unsubmitted and
    // the button is in its "search" role.
    QTest::keyClicks(named<SexyTextField>(m_page, "searchField")->lineEdit(), QStringLiteral("Becker"));
    QTest::mouseClick(named<QToolButton>(m_page, "searchButton"), Qt::LeftButton);
    QVERIFY(waitForResults(2));
    QCOMPARE(locate<SearchModel>().searchText(), QStringLiteral("Becker"));
    QCOMPARE(titlesOf(m_page), QStringList{QStringLiteral("Michael Becker")});
    QVERIFY(m_page->showReset());
}

void TestSearchPage::eventChoiceSearchesThatEvent()
{
    LogTail tail;
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    // A typed but not submitted text goes with the search, and stays in the
    // field.
    QTest::keyClicks(named<SexyTextField>(m_page, "searchField")->lineEdit(), QStringLiteral("Schmitt"));

    // Entry 1 is ev-fachtagung, the second in the server's order.
    chooseEntry(1);
    QCOMPARE(m_page->eventId(), SeedData::noBadgeEventId);
    // In contrast to the entry preselected on opening, a picked one is stored in the shared model.
    QCOMPARE(locate<SearchModel>().eventId(), SeedData::noBadgeEventId);
    QVERIFY(waitForResults(2));
    const RecordedRequest last = m_server->server().requestsTo(kGuestSearch).last();
    QCOMPARE(last.path, QStringLiteral("apiExtern/events/ev-fachtagung/visitors/search"));
    QCOMPARE(bodyOf(last).value("name").toString(), QStringLiteral("Schmitt"));
    QVERIFY(titlesOf(m_page).contains(QStringLiteral("Julia Schmitt")));
    QCOMPARE(named<SexyTextField>(m_page, "searchField")->text(), QStringLiteral("Schmitt"));
    // The event choice sends the text of the field but does not count as submitting it, so the
    // model's text stays empty.
    QVERIFY(locate<SearchModel>().searchText().isEmpty());
    QTRY_VERIFY(searchLines(tail).contains(QStringLiteral("]: Event selection changed to: ev-fachtagung")));
}

void TestSearchPage::stateIsKeptAcrossVisits()
{
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    // The picked event and the submitted text both go into SearchModel, which outlives the page.
    // That is where the next visit gets them from.
    chooseEntry(1);
    QVERIFY(waitForResults(2));
    typeAndEnter(QStringLiteral("Schmitt"));
    QVERIFY(waitForResults(3));

    QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::CheckinIndex), Qt::LeftButton);
    // Leaving has to be complete before the record is cleared and the page opened again; otherwise
    // openPage() could find the old page still on top.
    QTRY_VERIFY(!m_window->topPage<SearchPage>());
    QVERIFY(m_window->waitForSettled());
    // The window already exists, so openPage() will not clear the record. From here, count 1 means
    // the first search of the new visit.
    m_server->server().clearRequests();

    QVERIFY(openPage());
    // Checked before waiting for results: the field is filled from the model, not from an answer.
    QCOMPARE(named<SexyTextField>(m_page, "searchField")->text(), QStringLiteral("Schmitt"));
    QVERIFY(waitForResults(1));
    QCOMPARE(m_page->eventId(), SeedData::noBadgeEventId);
    QCOMPARE(named<CustomSelect>(m_page, "eventSelect")->comboBox()->currentText(),
             QStringLiteral("   Fachtagung Digitale Verwaltung"));
    const auto searches = m_server->server().requestsTo(kGuestSearch);
    // Event and text are restored before the first search, so there is one search with both and
    // not a default one followed by a corrected one.
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].path, QStringLiteral("apiExtern/events/ev-fachtagung/visitors/search"));
    QCOMPARE(bodyOf(searches[0]).value("name").toString(), QStringLiteral("Schmitt"));
    QVERIFY(titlesOf(m_page).contains(QStringLiteral("Julia Schmitt")));
    QVERIFY(m_page->showReset());
}

void TestSearchPage::staleEventIdGivesTheFirstEntry()
{
    // This id is not among the offered events, as when an event has ended since it was picked.
    locate<SearchModel>().setEventId(QStringLiteral("ev-vorbei"));
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    QCOMPARE(m_page->eventId(), SeedData::mainEventId);
    QCOMPARE(m_server->server().requestsTo(kGuestSearch).first().path,
             QStringLiteral("apiExtern/events/ev-jahresempfang/visitors/search"));
    // The model keeps the old id until an event is picked.
    QCOMPARE(locate<SearchModel>().eventId(), QStringLiteral("ev-vorbei"));
}

void TestSearchPage::failedListShowsItsStateAndRetries_data()
{
    QTest::addColumn<QString>("route");
    // Either the word "drop", which cuts the connection, or the body of the answer to send.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("reason");

    const QString dropped = QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)");
    QTest::newRow("event list, connection dropped") << kEventSearch << "drop"
                                                    << "Events konnten nicht geladen werden" << dropped;
    // This body goes out with status 401, yet the expected reason names the missing list: that is
    // what the page tells staff about this answer.
    QTest::newRow("event list, answer without items") << kEventSearch << R"({"error": "invalid_token"})"
                                                      << "Events konnten nicht geladen werden"
                                                      << "Antwort des Servers enthält keine Liste \"items\"";
    QTest::newRow("search, connection dropped") << kGuestSearch << "drop"
                                                << "Suche fehlgeschlagen" << dropped;
    // The first guest is fine and the second has a string where a boolean belongs. The whole
    // search counts as failed; the page does not show a shortened list.
    QTest::newRow("search, one guest of the wrong type")
        << kGuestSearch << R"({"items": [{"id": "a"}, {"id": "b", "userAccount": {"user": {"tfaEnabled": "x"}}}]})"
        << "Suche fehlgeschlagen"
        << "Unerwarteter Feldtyp in der Antwort des Servers: \"tfaEnabled\" (erwartet: Wahrheitswert)";
}

void TestSearchPage::failedListShowsItsStateAndRetries()
{
    QFETCH(QString, route);
    QFETCH(QString, fault);
    QFETCH(QString, heading);
    QFETCH(QString, reason);
    const bool eventsFail = route == kEventSearch;
    // The fault is in place before the page opens, so the first load meets it, and it stays until
    // clearSwitches(). A repeated call would therefore fail as well.
    if (fault == QLatin1String("drop"))
        m_server->server().dropConnection(route);
    else
        m_server->server().forceResponse(route, eventsFail ? 401 : 200, fault.toUtf8());

    LogTail tail;
    QVERIFY(openPage());
    // The page has one failure view for the event list and another for the guest search; only the
    // one whose request failed is expected here.
    LoadFailureView *failure =
        eventsFail ? named<LoadFailureView>(m_page, "eventsFailure") : named<LoadFailureView>(m_page, "searchFailure");
    QTRY_VERIFY(failure->isVisible());
    QCOMPARE(failure->heading(), heading);
    QCOMPARE(failure->reason(), reason);
    QCOMPARE(failure->retryButton()->text(), QStringLiteral("Erneut versuchen"));
    QVERIFY(failure->retryButton()->isVisible());
    // Never the notes of an empty answer, and no busy indicator.
    QVERIFY(!named<QLabel>(m_page, "noEventsLabel")->isVisible());
    QVERIFY(!named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    QVERIFY(!named<QListView>(m_page, "resultList")->isVisible());
    QVERIFY(!named<CircularProgressIndicator>(m_page, "eventsBusyIndicator")->isVisible());
    QVERIFY(!named<CircularProgressIndicator>(m_page, "searchBusyIndicator")->isVisible());
    if (eventsFail) {
        QVERIFY(!named<CustomSelect>(m_page, "eventSelect")
                || !named<CustomSelect>(m_page, "eventSelect")->isVisible());
        // Without an event list there is no event to search in, so the failure must not lead to a
        // guest search.
        QVERIFY(m_server->server().requestsTo(kGuestSearch).isEmpty());
        QTRY_VERIFY(searchLines(tail).contains(QStringLiteral("]: Error loading events: ") + reason));
    } else {
        // A failed search leaves the dropdown in place, so staff can still choose another event.
        QVERIFY(named<CustomSelect>(m_page, "eventSelect")->isVisible());
        QTRY_VERIFY(searchLines(tail).contains(QStringLiteral("]: Error loading guests: ") + reason));
    }

    // The server is back: "Erneut versuchen" loads the list.
    m_server->server().clearSwitches();
    // Retrying the event list leads to its first search, retrying the search repeats it. Counting
    // from the current number covers both: after a failed event list it is 0, so 1 is awaited.
    const qsizetype searches = m_server->server().requestsTo(kGuestSearch).size();
    QTest::mouseClick(failure->retryButton(), Qt::LeftButton);
    QVERIFY(waitForResults(int(searches) + 1));
    QVERIFY(!failure->isVisible());
    QVERIFY(named<CustomSelect>(m_page, "eventSelect")->isVisible());
    QCOMPARE(m_page->eventId(), SeedData::mainEventId);
    QVERIFY(named<QListView>(m_page, "resultList")->isVisible());
    QVERIFY(titlesOf(m_page).contains(QStringLiteral("Anna Schmidt")));
    QVERIFY(!named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    QVERIFY(!named<QLabel>(m_page, "noEventsLabel")->isVisible());
}

// The parts join to the full text of the field: "Sch" and "midt" give "Schmidt". In the event list
// row nothing is typed beforehand, as the delay already covers the opening.
void TestSearchPage::typedTextSurvivesTheAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("typedBefore");
    QTest::addColumn<QString>("typedWhileWaiting");

    // The answer that arrives while staff are typing: that of a submitted
    // search, of the event list on opening, or of the search that an event
    // choice starts.
    QTest::newRow("search answer") << "search"
                                   << "Sch"
                                   << "midt";
    QTest::newRow("event list") << "events"
                                << ""
                                << "Becker";
    QTest::newRow("search after an event choice") << "event choice"
                                                  << "Sch"
                                                  << "mitt";
}

void TestSearchPage::typedTextSurvivesTheAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, typedBefore);
    QFETCH(QString, typedWhileWaiting);
    DemoServer &server = m_server->server();
    const bool events = answer == QLatin1String("events");

    // Answers take a while, long enough to type into.
    if (events)
        server.setDelay(kEventSearch, 1500);
    // Returns while the delayed event list is still on its way, which leaves the time to type in
    // that case.
    QVERIFY(openPage());
    QLineEdit *edit = named<SexyTextField>(m_page, "searchField")->lineEdit();
    if (events) {
        QTRY_COMPARE(server.requestsTo(kEventSearch).size(), 1);
        QVERIFY(named<CircularProgressIndicator>(m_page, "eventsBusyIndicator")->isVisible());
        // Loading is not the same as empty: neither note may show before an answer has come.
        QVERIFY(!named<QLabel>(m_page, "noEventsLabel")->isVisible());
        QVERIFY(!named<QLabel>(m_page, "noGuestsLabel")->isVisible());
    } else {
        // The opening search finishes at normal speed first. The delay set afterwards then applies
        // to the second search only.
        QVERIFY(waitForResults(1));
        server.setDelay(kGuestSearch, 1500);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, typedBefore);
        if (answer == QLatin1String("search"))
            QTest::keyClick(edit, Qt::Key_Return);
        else
            chooseEntry(1);
        // Once the request is at the server its text is fixed, so what is typed from here on
        // cannot be part of it.
        QTRY_COMPARE(server.requestsTo(kGuestSearch).size(), 2);
        QVERIFY(named<CircularProgressIndicator>(m_page, "searchBusyIndicator")->isVisible());
    }

    // Staff go on typing while the answer is on its way.
    QTest::mouseClick(edit, Qt::LeftButton);
    // The click puts the cursor where the mouse hit. End moves it behind the existing text, so
    // that "midt" is appended to "Sch".
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, typedWhileWaiting);
    const QString typed = typedBefore + typedWhileWaiting;
    QCOMPARE(edit->text(), typed);
    // Confirms that the answer was still outstanding when typing ended. Had it come earlier, the
    // test would say nothing about text surviving it.
    QVERIFY(events ? m_page->eventsState().isLoading() : m_page->pendingSearches() == 1);

    // In the event list case the only search is the one that follows the list; in the others it is
    // the second after the opening one.
    QVERIFY(waitForResults(events ? 1 : 2));
    QVERIFY(!named<CircularProgressIndicator>(m_page, "searchBusyIndicator")->isVisible());
    QVERIFY(!named<CircularProgressIndicator>(m_page, "eventsBusyIndicator")->isVisible());
    QVERIFY(!m_page->resultModel()->rows().isEmpty());
    QCOMPARE(edit->text(), typed);
    // What was sent is what the field held then; the model keeps the text
    // submitted last.
    const QString sent = events ? typed : typedBefore;
    // A submitted or event-choice search was sent with "Sch", although the field now holds more.
    // The search after the event list starts once typing is over, so it sends the full "Becker".
    QCOMPARE(bodyOf(server.requestsTo(kGuestSearch).last()).value("name").toString(), sent);
    // Only Enter stores the text: "Sch" in the first row, nothing in the other two.
    QCOMPARE(locate<SearchModel>().searchText(), answer == QLatin1String("search") ? typedBefore : QString());
}

void TestSearchPage::newSearchStartsAtTheTop()
{
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    QListView *list = named<QListView>(m_page, "resultList");
    // Staff scroll down the list with the mouse wheel.
    const QPointF inside(20, 20);
    // An angle of -1200 is ten wheel notches of 120 each, downwards.
    QWheelEvent wheel(inside, list->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    // The list must really have left the top, or the check for position 0 below would hold without
    // any reset.
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);

    // A broad text, so that the new list is still long enough to scroll.
    typeAndEnter(QStringLiteral("e"));
    QVERIFY(waitForResults(2));
    // A short list would fit the view and sit at 0 in any case; more than ten rows keep the next
    // check meaningful.
    QVERIFY(m_page->resultModel()->rowCount() > 10);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->indexAt(QPoint(5, 5)).row(), 0);
}

void TestSearchPage::rowsTellGuestsOfTheSameNameApart()
{
    // Two more registrations of an "Anna Schmidt": one with another e-mail
    // address, one with a company and no e-mail address.
    DemoServer &server = m_server->server();
    // Starts from the JSON of the seeded guest, so the names are equal. The new visitorId makes it
    // a registration of its own instead of a change to the old one.
    QJsonObject withEmail = server.visitor(SeedData::freshWithTwoEscorts);
    withEmail.insert(QStringLiteral("visitorId"), QStringLiteral("v-1901"));
    withEmail.insert(QStringLiteral("email"), QStringLiteral("anna.schmidt@stadtwerke.example"));
    server.putVisitor(withEmail, SeedData::mainEventId);
    QJsonObject withCompany = withEmail;
    withCompany.insert(QStringLiteral("visitorId"), QStringLiteral("v-1902"));
    // Without an e-mail address the row falls back to the company as its detail.
    withCompany.remove(QStringLiteral("email"));
    withCompany.insert(QStringLiteral("company"), QStringLiteral("<b>Domblick</b> Immobilien GmbH"));
    server.putVisitor(withCompany, SeedData::mainEventId);

    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    typeAndEnter(QStringLiteral("Anna Schmidt"));
    QVERIFY(waitForResults(2));
    // Three rows with the same title: the seeded guest and the two added here.
    QCOMPARE(titlesOf(m_page), QStringList(3, QStringLiteral("Anna Schmidt")));
    // Markup in a company name stays text.
    QCOMPARE(detailsOf(m_page, QStringLiteral("Anna Schmidt")),
             QStringList({QStringLiteral("<b>Domblick</b> Immobilien GmbH"),
                          QStringLiteral("anna.schmidt@mueller-partner.example"),
                          QStringLiteral("anna.schmidt@stadtwerke.example")}));
    // The view hands each row's line to its delegate.
    const QModelIndex first = m_page->resultModel()->index(0);
    QCOMPARE(first.data(SearchResultModel::DetailRole).toString(), m_page->resultModel()->rows().first().detail);
    // The height comes from the delegate, which shows that the list uses it for its rows.
    QCOMPARE(named<QListView>(m_page, "resultList")->visualRect(first).height(), SearchResultDelegate::kRowHeight);
}

void TestSearchPage::tapOpensGuestDetails_data()
{
    QTest::addColumn<QByteArray>("guest");
    QTest::addColumn<QString>("route");

    QTest::newRow("guest with id") << QByteArray(R"({"id": "v-1001", "userAccount": {"firstName": "Anna"}})")
                                   << RouteNames::details;
    // An empty route stands for the error screen, as there is no id to open the details with.
    QTest::newRow("guest without id") << QByteArray(R"({"userAccount": {"firstName": "Anna"}})") << QString();
}

void TestSearchPage::tapOpensGuestDetails()
{
    QFETCH(QByteArray, guest);
    QFETCH(QString, route);
    // Forced before opening, so the page's first search already returns this single guest as row
    // 0.
    m_server->server().forceResponse(kGuestSearch, 200, QByteArray(R"({"items": [)") + guest + "]}");
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));

    QListView *list = named<QListView>(m_page, "resultList");
    // The click is aimed at the rectangle the view reports for the row, and goes to the viewport,
    // where item views take their mouse events.
    const QRect firstRow = list->visualRect(m_page->resultModel()->index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow.center());
    QVERIFY(m_window->waitForSettled());
    // A route is pushed in both cases. The guest without an id also gets a third route; only what
    // it shows differs.
    QTRY_COMPARE(m_window->stack()->routeCount(), 3); // check-in, search, details
    if (route.isEmpty())
        QTRY_VERIFY(m_window->widget()->findChild<QWidget *>(QStringLiteral("errorScreen")));
    else
        QCOMPARE(m_window->stack()->currentRouteName(), std::optional<QString>(route));
}

void TestSearchPage::rowFollowsACheckInOnTheDetails()
{
    QVERIFY(openPage());
    typeAndEnter(QStringLiteral("Schmidt"));
    QVERIFY(waitForResults(2));
    // Looks the row up by title each time, so the test does not rely on its place in the list. It
    // gives -1 when there is none.
    const auto rowOf = [this](const QString &title) -> int {
        for (int row = 0; row < m_page->resultModel()->rowCount(); ++row) {
            if (m_page->resultModel()->rows().at(row).title == title)
                return row;
        }
        return -1;
    };
    const int anna = rowOf(QStringLiteral("Anna Schmidt"));
    QVERIFY(anna >= 0);
    QCOMPARE(m_page->resultModel()->rows().at(anna).subtitle, QStringLiteral("GÄSTE: 3 / EINGECHECKT: 0"));

    QListView *list = named<QListView>(m_page, "resultList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(m_page->resultModel()->index(anna)).center());
    QVERIFY(m_window->waitForSettled());
    // The details load their guests after they appear, so the check-in waits until the list is
    // filled.
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>() && !m_window->topPage<GuestDetailsPage>()->guestList().isEmpty());
    GuestDetailsPage *details = m_window->topPage<GuestDetailsPage>();
    QTest::mouseClick(named<CustomButton>(details, "checkInAllButton"), Qt::LeftButton);
    // Waits for the check-in to show on the details before going back.
    QTRY_VERIFY(details->guestList().first().checkedIn);

    // Back on the search: the row shows what the server has now, without a
    // new search.
    const qsizetype searches = m_server->server().requestsTo(kGuestSearch).size();
    // Pops the details instead of using the navbar, so the search page underneath stays the same
    // object, as the comparison with m_page confirms.
    m_window->stack()->pop();
    QVERIFY(m_window->waitForSettled());
    QTRY_VERIFY(m_window->topPage<SearchPage>() == m_page);
    // All three guests of the registration are checked in now, so the count goes from 0 to 3 while
    // their total stays.
    QCOMPARE(m_page->resultModel()->rows().at(rowOf(QStringLiteral("Anna Schmidt"))).subtitle,
             QStringLiteral("GÄSTE: 3 / EINGECHECKT: 3"));
    // An unchanged number of searches shows that the row was updated on its own and not by loading
    // the list again.
    QCOMPARE(m_server->server().requestsTo(kGuestSearch).size(), searches);
}

void TestSearchPage::onlyTheLatestSearchIsShown()
{
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    // Attached after the opening search has ended, so it counts only the two searches that follow.
    QSignalSpy shown(m_page, &SearchPage::resultsShown);

    // A broad search that answers late ...
    m_server->server().setDelay(kGuestSearch, 1500);
    typeAndEnter(QStringLiteral("e"));
    // The broad search must have arrived before the delay is taken away, or it would be answered
    // at once as well and nothing would be overtaken.
    QTRY_COMPARE(m_server->server().requestsTo(kGuestSearch).size(), 2);
    // ... overtaken by a narrow one that answers at once.
    m_server->server().setDelay(kGuestSearch, 0);
    typeAndEnter(QStringLiteral("Becker"));
    // One signal so far, that of the narrow search, whose rows must now be in the list.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(titlesOf(m_page), QStringList{QStringLiteral("Michael Becker")});
    // The broad search is still open, which proves that the answers really came in the reverse
    // order.
    QCOMPARE(m_page->pendingSearches(), 1);

    // The late answer arrives and changes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->pendingSearches(), 0, 10000);
    QCOMPARE(titlesOf(m_page), QStringList{QStringLiteral("Michael Becker")});
    // The late answer ends its pending search without announcing results: still one signal, not
    // two.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(named<SexyTextField>(m_page, "searchField")->text(), QStringLiteral("Becker"));
}

void TestSearchPage::largeEventListsEveryRegistration()
{
    m_server->server().addLargeEvent();
    // Chosen through the shared model, as if picked on an earlier visit. This id is offered, so
    // the page keeps it and does not fall back to the first entry.
    locate<SearchModel>().setEventId(QString::fromLatin1(DemoState::largeEventId));
    QVERIFY(openPage());
    QVERIFY(waitForResults(1));
    QCOMPARE(m_page->eventId(), QString::fromLatin1(DemoState::largeEventId));
    // The model holds all registrations from a single search, without a cap or paging.
    QCOMPARE(m_page->resultModel()->rowCount(), 9999);
    QCOMPARE(named<QListView>(m_page, "resultList")->model()->rowCount(), 9999);

    // Every row is as high as the first, and the end of the list is reachable.
    QListView *list = named<QListView>(m_page, "resultList");
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Rows count from 0, so 9998 is the last of 9999. The point lies 5 pixels above the lower edge
    // of the viewport, where that row must be once the bar is at its maximum.
    QTRY_VERIFY(list->indexAt(QPoint(5, list->viewport()->height() - 5)).row() == 9998);
    QCOMPARE(list->visualRect(m_page->resultModel()->index(9998)).height(),
             list->visualRect(m_page->resultModel()->index(0)).height());
}

// The test class has Q_OBJECT inside a source file, so the moc output included below has to come
// after its definition.
VANTORA_TEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
