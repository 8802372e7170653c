/*
 * Lets staff choose an event, type a text and read the matching registrations as a sorted list.
 * Two coroutines do the loading: initDropDowns() fetches the events, settles the event id and then
 * starts loadGuests(), which sends that id together with the field's text. Every load draws a
 * request number, and an answer overtaken by a later load is dropped. Handlers and loads change
 * the shared state (the two load states, the event id, the reset flag, the rows) and then call
 * build(), which brings the widgets in line with it.
 */
#include "pages/search_page.h"

#include "services/door_session.h"
#include "entities/failure.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/circular_progress_indicator.h"
#include "modules/keyboard_focus.h"
#include "modules/load_failure_view.h"
#include "modules/material_icon.h"
#include "modules/search_result_delegate.h"
#include "modules/sexy_textfield.h"
#include "modules/title_bar.h"
#include "platform/async.h"
#include "route_names.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/navigation_service.h"
#include "states/search_model.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNoEvents = QStringLiteral("Keine aktiven Events gefunden.");
const QString kNoGuests = QStringLiteral("Keine Gäste gefunden");
// The two icon names also serve as values of the button's "iconName" property, by which build()
// sees whether the icon has to change.
const QString kSearchIcon = QStringLiteral("search");
const QString kResetIcon = QStringLiteral("close");
constexpr int kIconButtonSize = 40;
constexpr int kBusySize = 24;

QLabel *centredNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(AppTheme::baseFont(17));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kGrey));
    label->setPalette(palette);
    return label;
}

// A missing count becomes a dash rather than 0, so that "not known" cannot be read as "nobody":
// nullopt gives "–", a count of 0 gives "0".
QString countText(const std::optional<qint64> &count)
{
    return count ? QString::number(*count) : QStringLiteral("–");
}

// Lexicographic order of the UTF-16 code units (QString's own operator<
// is not promised to keep to code units where surrogates are involved).
bool codeUnitsLess(const QString &left, const QString &right)
{
    // The order is that of the raw codes, not of a German dictionary: "Zoe" (Z is 0x5A) comes
    // before "anna" (a is 0x61), and "Ägidius" (Ä is 0xC4) after both.
    return std::lexicographical_compare(left.utf16(), left.utf16() + left.size(), right.utf16(),
                                        right.utf16() + right.size());
}

} // namespace

// Builds the widgets once, from top to bottom; afterwards build() only shows, hides and relabels
// them. The dropdown is the exception: showEventSelect() creates it when a list with events has
// arrived.
SearchPage::SearchPage(QWidget *parent)
    : QWidget(parent)
    , m_eventService(locate<EventService>())
    , m_guestService(locate<GuestService>())
    , m_navigationService(locate<NavigationService>())
    , m_searchModel(locate<SearchModel>())
{
    setObjectName(QStringLiteral("SearchPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, AppTheme::color(AppTheme::kBackground));
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(QStringLiteral("GÄSTE SUCHEN"), this);
    layout->addWidget(m_titleBar);

    auto *band = new QVBoxLayout;
    band->setContentsMargins(AppTheme::kPagePadding, 16, AppTheme::kPagePadding, 16);
    band->setSpacing(12);
    band->addWidget(buildEventArea());
    band->addLayout(buildSearchRow());
    layout->addLayout(band);

    m_model = new SearchResultModel(this);
    // A registration read anew elsewhere (a check-in on its details, a scan)
    // shows its new figures here at once.
    connect(&locate<DoorSession>(), &DoorSession::registrationRead, this, [this](const GuestInfo &info) {
        // Rows are found by their visitor id, so a registration without one is passed over. The
        // text comes from the same countLine() as in a search, so an updated row reads like its
        // neighbours.
        if (info.visitorId)
            m_model->setSubtitle(*info.visitorId, countLine(info.visitorCount, info.checkinCount));
    });
    // Stretch 1, like the note below. build() shows at most one of the two, and the one shown
    // takes the height that is left.
    layout->addWidget(buildResultList(), 1);

    m_noGuestsLabel = centredNote(kNoGuests, this);
    m_noGuestsLabel->setObjectName(QStringLiteral("noGuestsLabel"));
    m_noGuestsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noGuestsLabel->setContentsMargins(AppTheme::kPagePadding, 24, AppTheme::kPagePadding, 0);
    layout->addWidget(m_noGuestsLabel, 1);

    m_searchFailure = new LoadFailureView(ListFailureTexts::search, this);
    m_searchFailure->setObjectName(QStringLiteral("searchFailure"));
    m_searchFailure->layout()->setContentsMargins(AppTheme::kPagePadding, 24, AppTheme::kPagePadding, 0);
    connect(m_searchFailure, &LoadFailureView::retryPressed, this, &SearchPage::onSearchRetryPressed);
    layout->addWidget(m_searchFailure);
    // An expanding spacer for the times when neither the list nor the note is shown; without it
    // the remaining widgets would share the free height among themselves.
    layout->addStretch(0);

    log.info(QStringLiteral("initState()"));
    // The coroutine runs at once up to its first wait and calls build() on the way, so every
    // widget that build() touches has to exist before this line.
    startLoadingEvents();
    build();
    log.init(QStringLiteral("SearchPage"), QStringLiteral("initLog()"));
}

// Puts the note, the indicator and the failure view into one column; build() picks among them by
// m_eventsState. The dropdown joins the same layout later, at its end.
QWidget *SearchPage::buildEventArea()
{
    m_eventArea = new QWidget(this);
    auto *eventLayout = new QVBoxLayout(m_eventArea);
    eventLayout->setContentsMargins(0, 0, 0, 0);
    m_noEventsLabel = centredNote(kNoEvents, m_eventArea);
    m_noEventsLabel->setObjectName(QStringLiteral("noEventsLabel"));
    eventLayout->addWidget(m_noEventsLabel);
    m_eventsBusy = new CircularProgressIndicator(AppTheme::color(AppTheme::kGreen), m_eventArea);
    m_eventsBusy->setObjectName(QStringLiteral("eventsBusyIndicator"));
    m_eventsBusy->setFixedSize(32, 32);
    eventLayout->addWidget(m_eventsBusy, 0, Qt::AlignHCenter);
    m_eventsFailure = new LoadFailureView(ListFailureTexts::events, m_eventArea);
    m_eventsFailure->setObjectName(QStringLiteral("eventsFailure"));
    m_eventsFailure->layout()->setContentsMargins(0, 0, 0, 8);
    connect(m_eventsFailure, &LoadFailureView::retryPressed, this, &SearchPage::onEventsRetryPressed);
    eventLayout->addWidget(m_eventsFailure);
    return m_eventArea;
}

// The field, the indicator and the button share one grid cell. The field fills it; the other two
// are aligned to its right end and lie on top because they are created after it with the same
// parent.
QLayout *SearchPage::buildSearchRow()
{

    SexyTextFieldOptions options;
    options.label = QStringLiteral("Name, E-Mail, Firma, …");
    options.inputType = TextInputType::EmailAddress;
    // Staff come here to type a name.
    options.autofocus = true;
    // The text handed over is not needed: onSearchSubmitted() reads the field itself, as it also
    // does for the button and for a retry.
    options.onSubmitted = [this](QString) { onSearchSubmitted(); };
    // After Enter the keys stay here: Tab goes on to the hits, and a name
    // typed next refines the search rather than reach the door.
    options.unfocusOnSubmit = false;
    m_searchField = new SexyTextField(options, this);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    // Keeps long text from running under the widgets laid over the field: 40 px for the button and
    // 24 px for the indicator leave 64 px free on the right.
    m_searchField->lineEdit()->setTextMargins(0, 0, kIconButtonSize + kBusySize, 0);
    // The field takes the model's text here and on reset only, never while
    // staff may be typing.
    m_searchField->setText(m_searchModel.searchText());

    // One icon button over the right end of the field: search, or reset
    // once a search with a text has run.
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setAutoRaise(true);
    m_searchButton->setFixedSize(kIconButtonSize, kIconButtonSize);
    m_searchButton->setIconSize(QSize(24, 24));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    KeyboardFocus::makeReachable(m_searchButton);
    m_searchButton->setStyleSheet(KeyboardFocus::toolButtonRule(kIconButtonSize / 2));
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        // The role is looked up at the moment of the click, so one connection serves both. It
        // agrees with the icon because build() follows each change of m_showReset.
        if (m_showReset)
            onResetButtonPressed();
        else
            onSearchSubmitted();
    });
    // While a search runs, a small indicator turns left of the button.
    m_searchBusy = new CircularProgressIndicator(AppTheme::color(AppTheme::kGreen), this);
    m_searchBusy->setObjectName(QStringLiteral("searchBusyIndicator"));
    m_searchBusy->setFixedSize(kBusySize, kBusySize);
    // The indicator lies over the field, so a click on it has to fall through to what is beneath.
    m_searchBusy->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *fieldEnd = new QHBoxLayout;
    fieldEnd->setContentsMargins(0, 0, 0, 0);
    fieldEnd->setSpacing(0);
    fieldEnd->addWidget(m_searchBusy, 0, Qt::AlignVCenter);
    fieldEnd->addWidget(m_searchButton, 0, Qt::AlignVCenter);
    auto *fieldCell = new QGridLayout;
    fieldCell->setContentsMargins(0, 0, 0, 0);
    fieldCell->addWidget(m_searchField, 0, 0);
    fieldCell->addLayout(fieldEnd, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    return fieldCell;
}

// Needs m_model to exist already. Neither setModel() nor setItemDelegate() takes ownership: the
// model belongs to the page and the delegate to the list, each through its parent.
QListView *SearchPage::buildResultList()
{
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("resultList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SearchResultDelegate(m_list));
    m_list->verticalScrollBar()->setStyleSheet(AppTheme::thinScrollBarStyle());
    // Same height for every row: the view then lays out only what it shows.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListView::clicked, this, &SearchPage::onGuestPressed);
    // Tab (or the arrows from the field) reaches the hits; Enter opens one.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // Keyboard and mouse lead to the same handler, so a hit opens the same way from both.
    KeyboardFocus::onEnter(m_list, [this](const QModelIndex &index) { onGuestPressed(index); });
    return m_list;
}

bool SearchPage::isOffered(const Event &event, qint64 nowMs)
{
    return event.isOffered(nowMs);
}

QString SearchPage::entryLabel(const Event &event)
{
    return QStringLiteral("   ") + event.displayName.value_or(QStringLiteral("Event ohne Namen"));
}

QString SearchPage::getGuestNameOrEmail(const Guest &guest)
{
    if (!guest.userAccount)
        return QStringLiteral("No Guest Detail");
    const UserAccount &account = *guest.userAccount;
    const QString firstName = account.firstName.value_or(QString());
    const QString lastName = account.lastName.value_or(QString());
    // One part of the name is enough. "Anna" without a last name is joined to "Anna " and loses
    // the blank at its end below, so the title is "Anna".
    if (!firstName.isEmpty() || !lastName.isEmpty()) {
        // Blanks at the ends only; the name itself is shown as given.
        QString name = firstName + QLatin1Char(' ') + lastName;
        // Only the space character is removed. Tabs and other white space, which trimmed() would
        // take as well, stay.
        while (name.startsWith(QLatin1Char(' ')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        return name;
    }
    if (account.email)
        return *account.email;
    return QStringLiteral("No Guest Detail");
}

QString SearchPage::countLine(const Guest &guest)
{
    return countLine(guest.visitorCount, guest.checkinCount);
}

QString SearchPage::countLine(std::optional<qint64> visitors, std::optional<qint64> checkedIn)
{
    return QStringLiteral("GÄSTE: ") + countText(visitors) + QStringLiteral(" / EINGECHECKT: ") + countText(checkedIn);
}

// The test for a name has to stay the same as in getGuestNameOrEmail(). If the two drifted apart,
// an address could show twice in a row or not at all. A guest with name and address gets the
// address here; one with only an address has it as the title and gets the company here.
QString SearchPage::contactLine(const Guest &guest)
{
    if (!guest.userAccount)
        return QString();
    const UserAccount &account = *guest.userAccount;
    // Without a name the e-mail address is the title already.
    const bool named =
        !account.firstName.value_or(QString()).isEmpty() || !account.lastName.value_or(QString()).isEmpty();
    if (named && !account.email.value_or(QString()).isEmpty())
        return *account.email;
    return account.company.value_or(QString());
}

// The titles are made once per guest before sorting, not anew in each comparison. Guests without a
// name stand among the others by their e-mail address. std::sort is not stable, so guests with
// equal titles may come in any order.
QList<SearchResultRow> SearchPage::sortedRows(const QList<Guest> &guests)
{
    QList<SearchResultRow> rows;
    rows.reserve(guests.size());
    // A guest without an id still gets a row, with an invalid QVariant in place of the id;
    // onGuestPressed() passes that on.
    for (const Guest &guest : guests)
        rows.append(SearchResultRow {guest.id ? QVariant(*guest.id) : QVariant(), getGuestNameOrEmail(guest),
                                     countLine(guest), contactLine(guest)});
    std::sort(rows.begin(), rows.end(), [](const SearchResultRow &left, const SearchResultRow &right) {
        return codeUnitsLess(left.title, right.title);
    });
    return rows;
}

// Loads the events, fills the dropdown, settles m_eventId and starts the first search. The first
// attempt and each retry both run through here.
QCoro::Task<> SearchPage::initDropDowns()
{
    log.info(QStringLiteral("Initializing dropdown"));
    // The coroutine can outlive the page while it waits. After the wait, self has to be checked
    // before any member is touched, and that includes m_eventsLoad.
    QPointer<SearchPage> self(this);
    const LatestRequest::Number request = m_eventsLoad.start();
    m_eventsState.startLoading();
    build();
    QList<Event> events;
    std::exception_ptr failure;
    try {
        events = co_await m_eventService.getEvents();
    } catch (...) {
        // The exception is only kept here, so that success and failure both pass the check below
        // for a vanished page or a newer request before anything is shown.
        failure = std::current_exception();
    }
    // A retry started meanwhile has the last word.
    if (!self || !m_eventsLoad.isLatest(request))
        co_return;
    if (failure) {
        // Not an empty list: the screen shows the failure and offers a retry.
        m_eventsState.setFailed(failure);
        log.info(QStringLiteral("Error loading events: ") + m_eventsState.failureReason());
        build();
        co_return;
    }
    m_eventsState.setLoaded();

    // Taken once, so that all events of the list are judged against the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<SelectItem> entries;
    for (const Event &event : events) {
        const QString name = Logging::orNull(event.displayName);
        // These events are logged with their status and visibility and left out. Past this point
        // endDate has a value, which the next lines rely on when they dereference it.
        if (event.status != QStringLiteral("OK") || event.visibility == QStringLiteral("OFFLINE") || !event.endDate) {
            log.info(QStringLiteral("Event: ") + name + QStringLiteral(" - status: ") + Logging::orNull(event.status)
                     + QStringLiteral(" - visibility: ") + Logging::orNull(event.visibility));
            continue;
        }
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(*event.endDate);
        const bool isCurrent = *event.offeredUntilMs() > now;
        log.info(QStringLiteral("Event: ") + name + QStringLiteral(" - useDate: ") + Logging::orNull(event.useDate)
                 + QStringLiteral(" - endDate: ") + end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                 + QStringLiteral(" - isCurrent: ") + Logging::boolText(isCurrent));
        // This call decides what is offered; isCurrent above goes into the log only.
        if (!isOffered(event, now))
            continue;
        entries.append(SelectItem{event.id.value_or(QString()), entryLabel(event)});
    }

    m_entries = entries;
    // With nothing to offer, m_eventId stays empty. build() then shows the note, and no search is
    // started below.
    if (!m_entries.isEmpty()) {
        const QString remembered = m_searchModel.eventId();
        const bool rememberedOffered = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                                   [&](const SelectItem &entry) { return entry.value == remembered; });
        // The remembered event wins only while it is still offered. With A and B in the list and B
        // remembered, B is chosen; once B has dropped out, it is A, the first entry. That fallback
        // is not written to m_searchModel here.
        m_eventId = !remembered.isEmpty() && rememberedOffered ? remembered : m_entries.first().value;
        showEventSelect();
    }
    build();
    // Not through onSearchSubmitted(): nobody has submitted anything, so the remembered text is
    // left as it is.
    if (!m_eventId.isEmpty())
        startSearch();
}

// Neither the constructor nor the retry handler can wait for a coroutine, so it runs detached. A
// failed load is caught inside initDropDowns() and ends up on the screen.
void SearchPage::startLoadingEvents()
{
    Async::startDetached(initDropDowns(), QStringLiteral("SearchPage@initDropDowns"));
}

void SearchPage::onEventsRetryPressed()
{
    log.info(QStringLiteral("Retry loading events"));
    startLoadingEvents();
}

// Takes the same way as a submit, so the retry sends what the field holds now, which may differ
// from the text that failed.
void SearchPage::onSearchRetryPressed()
{
    log.info(QStringLiteral("Retry search"));
    onSearchSubmitted();
}

// Needs m_eventId and m_entries to be settled, as the new dropdown is built from both. The old one
// can be deleted on the spot because this is called from a load, not from the dropdown's own
// callback.
void SearchPage::showEventSelect()
{
    delete m_select;
    m_select = new CustomSelect(
        m_eventId, m_entries, [this](QString id) { onEventSelectionChanged(id); }, std::nullopt, std::nullopt,
        m_eventArea);
    m_select->setObjectName(QStringLiteral("eventSelect"));
    // No title on screen: the question is plain from the page.
    m_select->comboBox()->setAccessibleName(QStringLiteral("Veranstaltung"));
    m_eventArea->layout()->addWidget(m_select);
}

// Searches m_eventId for the field's text and shows the answer. Searches may overlap: each one is
// counted in m_pendingSearches, but only the latest may write the rows, the state and the reset
// flag.
QCoro::Task<> SearchPage::loadGuests()
{
    QPointer<SearchPage> self(this);
    const LatestRequest::Number request = m_search.start();
    ++m_pendingSearches;
    // The text as sent; staff may go on typing while the answer is awaited.
    const QString text = m_searchField->text();
    m_searchState.startLoading();
    build();
    QList<Guest> guests;
    std::exception_ptr failure;
    try {
        guests = co_await m_guestService.searchGuests(m_eventId, text);
    } catch (...) {
        failure = std::current_exception();
        // The log is a member of the page, which may be gone by now.
        if (self)
            log.info(QStringLiteral("Error loading guests: ") + failureDisplayText(failure));
    }
    if (!self)
        co_return;
    // Comes before the check for a later search, because an overtaken search has ended too. With A
    // and then B started the count is 2; A ends, makes it 1 and is dropped; B ends, makes it 0 and
    // is shown.
    --m_pendingSearches;
    // A search started meanwhile has the last word, however late it ends.
    if (!m_search.isLatest(request))
        co_return;

    if (failure) {
        // The old rows have to go: build() hides them while the state is failed, but a retry sets
        // it back to loading, and they would reappear as if they belonged to the new search.
        m_model->setRows({});
        m_searchState.setFailed(failure);
    } else {
        m_model->setRows(sortedRows(guests));
        m_searchState.setLoaded();
        // A new answer is read from its top.
        m_list->scrollToTop();
    }
    // Follows the text that was sent, not what the field holds by now. An answer to "mei" offers
    // the reset, an answer to an empty text offers the search; a failed search counts the same
    // way.
    m_showReset = !text.isEmpty();
    build();
    log.info(QStringLiteral("Search: ") + Logging::outsideText(text));
    // Sent after build(), so that a listener finds the answer already on the screen. An overtaken
    // search does not get this far.
    Q_EMIT resultsShown();
}

void SearchPage::startSearch()
{
    Async::startDetached(loadGuests(), QStringLiteral("SearchPage@loadGuests"));
}

void SearchPage::onSearchSubmitted()
{
    m_searchModel.setSearchText(m_searchField->text());
    startSearch();
}

// The search icon returns at once, without waiting for the answer. The field has to be cleared
// before startSearch(), since loadGuests() reads it as it starts; the answer then leaves the flag
// off because the text sent was empty.
void SearchPage::onResetButtonPressed()
{
    m_showReset = false;
    m_searchModel.setSearchText(QString());
    m_searchField->clear();
    build();
    // The next name typed goes into the field, not to the door.
    m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
    startSearch();
}

// Only the event is remembered here. Text typed but not submitted is searched for, yet not written
// to m_searchModel.
void SearchPage::onEventSelectionChanged(const QString &eventId)
{
    log.info(QStringLiteral("Event selection changed to: ") + eventId);
    m_eventId = eventId;
    m_searchModel.setEventId(eventId);
    // The search takes the field as it is now, and the field keeps it.
    if (!m_eventId.isEmpty())
        startSearch();
    build();
}

void SearchPage::onGuestPressed(const QModelIndex &index)
{
    // Without an id the route gets no argument and shows its error screen.
    m_navigationService.navigateToNamedRoute(RouteNames::details, index.data(SearchResultModel::VisitorIdRole));
}

// Changes none of the page's state, so it may run as often as needed. Whoever changes the event
// id, the reset flag, the rows or a load state has to call it afterwards.
void SearchPage::build()
{
    log.info(QStringLiteral("build"));

    // The event area: loading, failed, none offered, or the dropdown.
    const bool eventsLoaded = m_eventsState.isLoaded();
    m_eventsBusy->setVisible(m_eventsState.isLoading());
    m_eventsFailure->setVisible(m_eventsState.hasFailed());
    m_eventsFailure->setReason(m_eventsState.failureReason());
    m_noEventsLabel->setVisible(eventsLoaded && m_eventId.isEmpty());
    // There is no dropdown until a list with at least one offered event has loaded.
    if (m_select)
        m_select->setVisible(eventsLoaded && !m_eventId.isEmpty());

    const QString icon = m_showReset ? kResetIcon : kSearchIcon;
    // Skips the icon, tooltip and accessible name when nothing has changed. On the first call the
    // property is not set yet and matches neither name, so the button gets its first icon here.
    if (m_searchButton->property("iconName").toString() != icon) {
        m_searchButton->setProperty("iconName", icon);
        m_searchButton->setIcon(MaterialIcon::icon(icon, AppTheme::color(AppTheme::kGrey), 24));
        m_searchButton->setToolTip(m_showReset ? QStringLiteral("Zurücksetzen") : QStringLiteral("Suchen"));
        m_searchButton->setAccessibleName(m_showReset ? QStringLiteral("Suche zurücksetzen")
                                                      : QStringLiteral("Suchen"));
    }

    m_searchBusy->setVisible(m_searchState.isLoading());

    // The results: the rows, the failure, or "no guests" where that is
    // known to be true: a search ended without hits, or there is no event
    // to search in. Rows of an earlier search stay while the next one runs.
    const bool searchFailed = m_searchState.hasFailed();
    const bool empty = m_model->rowCount() == 0;
    // Counts only while no search has been started. After that the state of the search decides
    // what is shown.
    const bool noEventToSearch =
        eventsLoaded && m_eventId.isEmpty() && m_searchState.phase() == ListLoadState::Phase::NotStarted;
    m_searchFailure->setVisible(searchFailed);
    m_searchFailure->setReason(m_searchState.failureReason());
    m_list->setVisible(!empty && !searchFailed);
    // While the first search runs there are no rows and the state is loading, so neither list nor
    // note appears. Ended with 0 hits, it brings up the note; failed, it leaves the rows empty
    // too, but the state is not loaded and the failure stands alone.
    m_noGuestsLabel->setVisible(empty && (m_searchState.isLoaded() || noEventToSearch));
}
