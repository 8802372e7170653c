#pragma once

#include "entities/event.h"
#include "entities/guest.h"
#include "logging.h"
#include "modules/custom_select.h"
#include "modules/search_result_model.h"
#include "platform/latest_request.h"
#include "states/list_load_state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class CircularProgressIndicator;
class CustomSelect;
class EventService;
class GuestService;
class LoadFailureView;
class NavigationService;
class QLabel;
class QLayout;
class QListView;
class QModelIndex;
class QToolButton;
class SearchModel;
class SexyTextField;
class TitleBar;

// The guest search ("/search"): pick one of the account's current events,
// type part of a name, e-mail address or company, and open a registration
// from the results. The event and the text chosen last live on in the
// shared SearchModel, so a return to the screen repeats that search. A list
// that fails to load says so, with "Erneut versuchen"; it never looks like
// an empty answer. What staff type is never overwritten: the field takes
// the model's text only when the screen opens and on reset.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kOfferAfterEndMs = Event::kOfferAfterEndMs;

    explicit SearchPage(QWidget *parent = nullptr);

    // Whether the dropdown offers the event at `nowMs`: status exactly "OK",
    // not "OFFLINE", an end date, and, where the event uses dates, an end
    // less than seven days back.
    static bool isOffered(const Event &event, qint64 nowMs);
    // The dropdown label: three blanks and the display name.
    static QString entryLabel(const Event &event);
    // Full name, else the e-mail address, else "No Guest Detail".
    static QString getGuestNameOrEmail(const Guest &guest);
    // "GÄSTE: n / EINGECHECKT: m"; a count the server left out shows as "–".
    static QString countLine(const Guest &guest);
    static QString countLine(std::optional<qint64> visitors, std::optional<qint64> checkedIn);
    // The line under the name: the e-mail address, or the company where
    // there is no e-mail address or the name shown is that address already;
    // empty when neither is known.
    static QString contactLine(const Guest &guest);
    // The rows in the order of their shown names, compared by UTF-16 code units.
    static QList<SearchResultRow> sortedRows(const QList<Guest> &guests);

    QCoro::Task<> initDropDowns();
    QCoro::Task<> loadGuests();
    void onSearchSubmitted();
    void onResetButtonPressed();
    void onEventSelectionChanged(const QString &eventId);
    void onGuestPressed(const QModelIndex &index);
    // "Erneut versuchen" of a failed event list or search.
    void onEventsRetryPressed();
    void onSearchRetryPressed();

    const QString &eventId() const { return m_eventId; }
    const QList<SelectItem> &dropdownEntries() const { return m_entries; }
    bool showReset() const { return m_showReset; }
    // Searches started and not ended yet.
    int pendingSearches() const { return m_pendingSearches; }
    const ListLoadState &eventsState() const { return m_eventsState; }
    // The state of the latest search started.
    const ListLoadState &searchState() const { return m_searchState; }

    SearchResultModel *resultModel() const { return m_model; }

Q_SIGNALS:
    // The answer of a search (or its failure) is now shown.
    void resultsShown();

private:
    // One screen update: the widgets follow the state. The field's text is
    // left alone.
    void build();
    // The parts of the screen, built once: the event choice (or why there is
    // none), the search field with its button, the list of hits.
    QWidget *buildEventArea();
    QLayout *buildSearchRow();
    QListView *buildResultList();
    void showEventSelect();
    void startSearch();
    void startLoadingEvents();

    EventService &m_eventService;
    GuestService &m_guestService;
    NavigationService &m_navigationService;
    SearchModel &m_searchModel;

    QString m_eventId;
    QList<SelectItem> m_entries;
    bool m_showReset = false;
    ListLoadState m_eventsState;
    ListLoadState m_searchState;
    // An answer counts only if no later load started.
    LatestRequest m_eventsLoad;
    LatestRequest m_search;
    int m_pendingSearches = 0;

    TitleBar *m_titleBar;
    QWidget *m_eventArea;
    QLabel *m_noEventsLabel;
    CircularProgressIndicator *m_eventsBusy;
    LoadFailureView *m_eventsFailure;
    CustomSelect *m_select = nullptr;
    SexyTextField *m_searchField;
    QToolButton *m_searchButton;
    CircularProgressIndicator *m_searchBusy;
    SearchResultModel *m_model;
    QListView *m_list;
    QLabel *m_noGuestsLabel;
    LoadFailureView *m_searchFailure;
    ClassLog log;
};
