/*
 * Builds and drives the screen of one registration: a scrolling body with the guest list and notes
 * above a bar of bulk actions. The state lives in the page's own fields. A load fills them,
 * refreshButtons() derives what the selection allows, and redisplay() copies the result into the
 * widgets. Check-ins may first pass the door's question, then join check-outs in runAction(),
 * which ends in onSuccess() or onFailure(), and both start a new load. Printing runs apart from
 * this: badges go to the door session, the other documents to the print service. Code that resumes
 * after a wait tests whether the page still exists, or works only on things that outlive it.
 */
#include "pages/guest_details_page.h"

#include "modules/admission_question_sheet.h"
#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/guest_list.h"
#include "modules/load_failure_view.h"
#include "modules/material_icon.h"
#include "modules/print_all_icon_button.h"
#include "modules/title_bar.h"
#include "modules/wrapping_label.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "services/browser_service.h"
#include "services/check_in_service.h"
#include "services/domain_service.h"
#include "services/door_session.h"
#include "services/name_tag_service.h"
#include "services/navigation_service.h"
#include "services/print_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "services/ticket_service.h"
#include "states/list_load_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A QRgb is written as alpha, red, green, blue, so the leading FF makes the colour fully opaque.
constexpr QRgb kNoteBlue = 0xFF1E6FD9;
constexpr int kNoteIconSize = 26;

// The label is only styled here. The caller sets its text and margins and puts it into a layout.
WrappingLabel *centredText(const QString &objectName, QRgb colour, QWidget *parent)
{
    auto *label = new WrappingLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(AppTheme::baseFont(17));
    AppTheme::setTextColour(label, colour);
    return label;
}

// What a failed check-in/out action says. Where the service gave no answer
// the change may or may not be stored: the reload that follows shows which.
QString actionFailureText(std::exception_ptr error)
{
    // Only the case without an answer gets the prefix. Any other failure is shown with its own
    // text alone, so staff can tell an unconfirmed change from a reported failure.
    if (isNoConnectionFailure(error))
        return QStringLiteral("Nicht bestätigt – ") + failureDisplayText(error);
    return failureDisplayText(error);
}
} // namespace

// The order matters: buildBody() and buildBottomBar() create the widgets that redisplay() and
// setActionRunning() use without a null test, so both have to run before the first redisplay and
// the first load.
GuestDetailsPage::GuestDetailsPage(QString visitorId, QWidget *parent)
    : QWidget(parent)
    , m_checkInService(locate<CheckInService>())
    , m_snackbarService(locate<SnackbarService>())
    , m_nameTagService(locate<NameTagService>())
    , m_ticketService(locate<TicketService>())
    , m_printService(locate<PrintService>())
    , m_domainService(locate<DomainService>())
    , m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_navigationService(locate<NavigationService>())
    , m_browserService(locate<BrowserService>())
    , m_visitorId(std::move(visitorId))
{
    setObjectName(QStringLiteral("GuestDetailsPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    log.init(QStringLiteral("GuestDetailsPage"), QStringLiteral("initLog()"));
    // Written before the handle exists, so it never reaches the log.
    log.info(QStringLiteral("initState()"));

    auto *titleBar = new TitleBar(QStringLiteral("GAST"), this);
    titleBar->setBackAction([this] { m_navigationService.navigateBack(); });
    titleBar->addAction(
        QStringLiteral("more_vert"),
        [this] { Async::startDetached(onShowMorePressed(), QStringLiteral("GuestDetailsPage@onShowMorePressed")); },
        QStringLiteral("Im Browser öffnen"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    // The stretch of 1 gives the body all the height that is left, so the title bar and the bottom
    // bar stay in place while the middle scrolls.
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildBottomBar());

    // With no guests yet, this first pass hides the list, the selection buttons and the notes, so
    // the page shows none of them empty while the first load is under way.
    redisplay();
    Async::startDetached(loadGuestList(), QStringLiteral("GuestDetailsPage@loadGuestList"));
}

QWidget *GuestDetailsPage::buildBody()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("detailsBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport. Long texts therefore wrap instead of running
    // out at the side, which matters because the horizontal scroll bar is switched off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#detailsContent { background: white; }")
                            + AppTheme::thinScrollBarStyle());

    // Created without a parent. The scroll area becomes its owner in setWidget() at the end of
    // this method.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("detailsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(0);

    m_loadFailure = new LoadFailureView(ListFailureTexts::details, content);
    m_loadFailure->setObjectName(QStringLiteral("loadError"));
    // A retry is an ordinary load. It takes a newer number, so an answer still on its way from an
    // earlier load is dropped.
    connect(m_loadFailure, &LoadFailureView::retryPressed, this, [this] {
        log.info(QStringLiteral("GuestDetailsPage@onRetryPressed()"));
        Async::startDetached(loadGuestList(), QStringLiteral("GuestDetailsPage@loadGuestList"));
    });
    column->addWidget(m_loadFailure);

    // The view gets a pointer to the page's own list, not a copy. A load assigns new contents to
    // the same object, so the pointer stays valid, but the view has to be refreshed afterwards,
    // which redisplay() does.
    m_list = new GuestList(&m_guestList, m_navigationService, content);
    connect(m_list, &GuestList::selectionChanged, this, &GuestDetailsPage::refreshButtons);
    // The element arrives by reference, while the handler takes it by value. Its coroutine
    // therefore owns a copy and does not depend on the row, which a reload may replace.
    connect(m_list, &GuestList::printNameTagRequested, this, [this](const GuestListElement &element, int row) {
        Async::startDetached(onPrintNameTagPressed(element, row),
                             QStringLiteral("GuestDetailsPage@onPrintNameTagPressed"));
    });
    connect(m_list, &GuestList::printTicketRequested, this, [this](const GuestListElement &element, int row) {
        Async::startDetached(onPrintIndividualTicketPressed(element, row),
                             QStringLiteral("GuestDetailsPage@onPrintIndividualTicketPressed"));
    });
    column->addWidget(m_list);

    // Both always take a press; the colour tells whether it will do anything.
    m_selectionRow = new QWidget(content);
    auto *selection = new QHBoxLayout(m_selectionRow);
    selection->setContentsMargins(AppTheme::kPagePadding, 20, AppTheme::kPagePadding, 8);
    selection->setSpacing(12);
    const QColor white = AppTheme::color(AppTheme::kWhite);
    const QColor disabled = AppTheme::color(AppTheme::kDisabledGrey);
    // Both buttons start in the disabled grey. redisplay() gives them their real colour from the
    // selection.
    m_checkOutSelection = new CustomButton(
        QStringLiteral("Auswahl auschecken"),
        [this] {
            Async::startDetached(onCheckOutSelectedPressed(),
                                 QStringLiteral("GuestDetailsPage@onCheckOutSelectedPressed"));
        },
        disabled, white, true, m_selectionRow);
    m_checkOutSelection->setObjectName(QStringLiteral("checkOutSelectionButton"));
    m_checkInSelection = new CustomButton(
        QStringLiteral("Auswahl einchecken"),
        [this] {
            Async::startDetached(onCheckInSelectedPressed(),
                                 QStringLiteral("GuestDetailsPage@onCheckInSelectedPressed"));
        },
        disabled, white, true, m_selectionRow);
    m_checkInSelection->setObjectName(QStringLiteral("checkInSelectionButton"));
    // Two long labels side by side on a phone-wide screen: a size smaller.
    for (CustomButton *button : {m_checkOutSelection, m_checkInSelection})
        button->setFont(AppTheme::baseFont(16, QFont::Bold));
    selection->addWidget(m_checkOutSelection, 1);
    selection->addWidget(m_checkInSelection, 1);
    column->addWidget(m_selectionRow);

    m_noteIcon = MaterialIcon::label(QStringLiteral("comment"), AppTheme::color(kNoteBlue), kNoteIconSize, content);
    m_noteIcon->setObjectName(QStringLiteral("noteIcon"));
    column->addSpacing(16);
    column->addWidget(m_noteIcon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_internalNote = centredText(QStringLiteral("internalNote"), kNoteBlue, content);
    m_internalNote->setContentsMargins(AppTheme::kPagePadding, 4, AppTheme::kPagePadding, 4);
    column->addWidget(m_internalNote);
    m_eventInternalNote = centredText(QStringLiteral("eventInternalNote"), kNoteBlue, content);
    m_eventInternalNote->setContentsMargins(AppTheme::kPagePadding, 4, AppTheme::kPagePadding, 4);
    column->addWidget(m_eventInternalNote);
    // The stretch takes up spare height at the end, so a short list stays at the top instead of
    // being spread over the page.
    column->addStretch(1);

    // Qt wants the layout in place before the widget is handed over, otherwise the content may not
    // show. This is why the call comes last.
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget *GuestDetailsPage::buildBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("detailsBottomBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(AppTheme::kPagePadding - 8, 10, AppTheme::kPagePadding - 8, 12);
    row->setSpacing(10);
    const QColor white = AppTheme::color(AppTheme::kWhite);
    m_checkOutAll = new CustomButton(
        QStringLiteral("Alle Auschecken"),
        [this] {
            Async::startDetached(onCheckOutAllPressed(), QStringLiteral("GuestDetailsPage@onCheckOutAllPressed"));
        },
        AppTheme::color(AppTheme::kRed), white, true, bar);
    m_checkOutAll->setObjectName(QStringLiteral("checkOutAllButton"));
    m_printAll = new PrintAllIconButton(m_navigationService, bar);
    connect(m_printAll, &PrintAllIconButton::printAllNameTagsChosen, this, [this] {
        Async::startDetached(onPrintAllNameTagsPressed(), QStringLiteral("GuestDetailsPage@onPrintAllNameTagsPressed"));
    });
    connect(m_printAll, &PrintAllIconButton::printFullTicketsChosen, this, [this] {
        Async::startDetached(onPrintFullTicketsPressed(), QStringLiteral("GuestDetailsPage@onPrintFullTicketsPressed"));
    });
    m_checkInAll = new CustomButton(
        QStringLiteral("Alle Einchecken"),
        [this] { Async::startDetached(onCheckInAllPressed(), QStringLiteral("GuestDetailsPage@onCheckInAllPressed")); },
        AppTheme::color(AppTheme::kGreen), white, true, bar);
    m_checkInAll->setObjectName(QStringLiteral("checkInAllButton"));
    row->addWidget(m_checkOutAll, 1);
    // Without stretch the print button keeps its own size, and the two action buttons share the
    // remaining width equally.
    row->addWidget(m_printAll, 0, Qt::AlignCenter);
    row->addWidget(m_checkInAll, 1);
    return bar;
}

// Copies the whole state into the widgets and changes none of the state, so it can be called at
// any time. It trusts m_canCheckInSelection and m_canCheckOutSelection as they stand: after a
// change to the list or the selection, call refreshButtons(), which recomputes them and then comes
// here.
void GuestDetailsPage::redisplay()
{
    m_loadFailure->setVisible(m_loadFailed);
    m_loadFailure->setReason(m_loadFailureReason);
    const bool hasGuests = !m_guestList.isEmpty();
    m_list->refresh();
    m_list->setVisible(hasGuests);
    m_selectionRow->setVisible(hasGuests);
    const QColor disabled = AppTheme::color(AppTheme::kDisabledGrey);
    m_checkOutSelection->setColor(m_canCheckOutSelection ? AppTheme::color(AppTheme::kRed) : disabled);
    m_checkInSelection->setColor(m_canCheckInSelection ? AppTheme::color(AppTheme::kGreen) : disabled);
    // Availability follows the selection and is separate from setEnabled(), which
    // setActionRunning() uses for the lock. Neither call may stand in for the other, or the end of
    // an action would make a button look usable with nothing selected.
    m_checkOutSelection->setAvailable(m_canCheckOutSelection);
    m_checkInSelection->setAvailable(m_canCheckInSelection);

    // A registration that is not loaded and a note that is absent both become an empty string, so
    // one isEmpty() test below covers both cases.
    const QString note = m_guestInfo ? m_guestInfo->internalNote.value_or(QString()) : QString();
    const QString eventNote = m_guestInfo ? m_guestInfo->eventInternalNote.value_or(QString()) : QString();
    // The icon belongs to the registration's own note. If only the event's note is present, that
    // text appears without the icon.
    m_noteIcon->setVisible(hasGuests && !note.isEmpty());
    m_internalNote->setText(note);
    m_internalNote->setVisible(hasGuests && !note.isEmpty());
    m_eventInternalNote->setText(eventNote);
    m_eventInternalNote->setVisible(hasGuests && !eventNote.isEmpty());
}

// Reads the registration and applies the answer only if the page still exists and no newer load
// has started. The lock, the list and the failure text are touched only after both tests. An
// exception is kept instead of passed on, so that a failed load also reaches the common end of the
// method.
QCoro::Task<> GuestDetailsPage::loadGuestList()
{
    QPointer<GuestDetailsPage> self(this);
    log.info(QStringLiteral("GuestDetailsPage@loadGuestList()"));
    // The number is taken before the wait, so it reflects the order in which loads were started,
    // not the order in which their answers arrive.
    const LatestRequest::Number load = m_load.start();
    CheckInService &checkInService = m_checkInService;
    std::optional<GuestInfo> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await checkInService.getGestInfo(m_visitorId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load has started meanwhile: its answer decides, not this one.
    if (!self)
        co_return;
    // For example, if load 4 is followed by load 5 and 5 answers first, 5 is applied and 4 ends
    // here without changing anything. Listeners still get their signal, with false.
    if (!m_load.isLatest(load)) {
        Q_EMIT loadEnded(false);
        co_return;
    }
    if (loaded) {
        // The newest figures of the event: check-ins made here move the
        // door's count too.
        locate<DoorSession>().noteRegistrationRead(*loaded);
        // The list is built from the loaded registration before the next line moves that
        // registration away. Swapping the two lines would read a moved-from value. Setting both
        // together also keeps the notes and the guests from the same answer.
        m_guestList = m_checkInService.getGuestList(*loaded);
        m_guestInfo = std::move(loaded);
        m_loadFailed = false;
        m_loadFailureReason.clear();
    } else {
        // The list and notes of an earlier load stay below the error.
        m_loadFailed = true;
        m_loadFailureReason = failureDisplayText(failure);
        log.info(QStringLiteral("GuestDetailsPage@loadGuestList(): ") + m_loadFailureReason);
    }
    if (m_actionRunning && load >= m_unlockingLoad)
        setActionRunning(false);
    // Runs after a failure as well, because the redisplay at its end is what brings up the failure
    // view.
    refreshButtons();
    Q_EMIT loadEnded(true);
}

// Works out which actions the selection allows. With one selected guest checked in and another
// not, both become available; with nothing selected, neither does. The loop runs to the end
// because both answers are needed.
void GuestDetailsPage::refreshButtons()
{
    bool canCheckIn = false;
    bool canCheckOut = false;
    // std::as_const keeps the loop from detaching the shared QList, which would copy all elements
    // just to read them.
    for (const GuestListElement &element : std::as_const(m_guestList)) {
        if (!element.selected)
            continue;
        if (element.checkedIn)
            canCheckOut = true;
        else
            canCheckIn = true;
    }
    m_canCheckInSelection = canCheckIn;
    m_canCheckOutSelection = canCheckOut;
    redisplay();
}

// Sets the flag and the four action buttons together. The handlers test the flag as well, so a
// call that does not come from a button press is held back too. Printing and row selection are not
// locked here.
void GuestDetailsPage::setActionRunning(bool running)
{
    m_actionRunning = running;
    for (CustomButton *button : {m_checkOutSelection, m_checkInSelection, m_checkOutAll, m_checkInAll})
        button->setEnabled(!running);
}

// A QCoro task starts when it is created, so the request in `action` is already under way when
// this method is entered. Callers must therefore test m_actionRunning before they create the task.
// The parameter is taken by value so that this coroutine owns the task while it waits.
QCoro::Task<> GuestDetailsPage::runAction(QCoro::Task<QString> action)
{
    QPointer<GuestDetailsPage> self(this);
    // Locked until the reload after this action has ended, so that a second
    // press never acts on the list from before this action.
    setActionRunning(true);
    QString labelPath;
    QString failure;
    bool failed = false;
    try {
        // A task can only be moved, not copied. Awaiting it gives the label path or throws again
        // what the action threw.
        labelPath = co_await std::move(action);
    } catch (...) {
        failed = true;
        // The text is made inside the handler, where std::current_exception() still refers to this
        // failure. It uses no member, so it is correct even if the page has gone.
        failure = actionFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Has to be read before onFailure() or onSuccess() starts the reload, which uses up the
    // number. If the next number is 4, the reload becomes load 4 and its end unlocks the buttons.
    // If a retry starts load 5 meanwhile, 4 is dropped and 5 unlocks them.
    m_unlockingLoad = m_load.next();
    if (failed)
        onFailure(failure);
    else
        onSuccess(labelPath);
}

QCoro::Task<> GuestDetailsPage::onCheckInAllPressed()
{
    log.info(QStringLiteral("GuestDetailsPage@onCheckInAllPressed()"));
    if (m_actionRunning)
        co_return;
    // The request is passed as a function, not as a task: a task would start at once, before the
    // door's question is answered. The function also reads m_guestList only when it is called.
    checkInAfterQuestion([this] { return m_checkInService.checkInGuests(m_guestList, true, false, false, m_visitorId); });
}

QCoro::Task<> GuestDetailsPage::onCheckOutAllPressed()
{
    log.info(QStringLiteral("GuestDetailsPage@onCheckOutAllPressed()"));
    if (m_actionRunning)
        co_return;
    // The arguments are evaluated first, so the request starts and then runAction() sets the lock.
    // No second press can come between, as control does not return to the event loop before the
    // lock is set.
    co_await runAction(m_checkInService.checkInGuests(m_guestList, false, true, false, m_visitorId));
}

QCoro::Task<> GuestDetailsPage::onCheckInSelectedPressed()
{
    log.info(QStringLiteral("GuestDetailsPage@onCheckInSelectedPressed()"));
    // The grey button still accepts presses, so the selection has to be tested here too.
    if (!m_canCheckInSelection || m_actionRunning)
        co_return;
    checkInAfterQuestion([this] { return m_checkInService.checkInSelectedGuests(m_guestList, m_visitorId); });
}

// Runs `action` at most once. Each way out either hands over to runAction(), whose reload later
// lifts the lock, or lifts the lock itself because no reload will follow.
void GuestDetailsPage::checkInAfterQuestion(std::function<QCoro::Task<QString>()> action)
{
    const QString what = QStringLiteral("GuestDetailsPage@checkIn");
    // Before the first successful load there is no registration to ask the door about, so the
    // action runs without a question.
    if (!m_guestInfo) {
        Async::startDetached(runAction(action()), what);
        return;
    }
    // Locked while the door decides and staff answer: one press, one action.
    setActionRunning(true);
    // The door session's callback holds no plain pointer to the page, because the page may have
    // been closed by the time the decision arrives.
    QPointer<GuestDetailsPage> self(this);
    locate<DoorSession>().questionBeforeCheckIn(*m_guestInfo, [self, action, what](const QString &question) {
        if (!self)
            return;
        // An empty question means that the door has nothing to ask, and the check-in goes ahead.
        if (question.isEmpty()) {
            Async::startDetached(self->runAction(action()), what);
            return;
        }
        self->log.info(QStringLiteral("GuestDetailsPage@ask(): ") + question);
        // The main guest's name tells staff whom the question is about. Without a sheet nobody can
        // answer, so the check-in is not sent and the buttons are released.
        AdmissionQuestionSheet *sheet = AdmissionQuestionSheet::ask(question, self->mainGuestName());
        if (!sheet) {
            self->setActionRunning(false);
            return;
        }
        // The page is the context object of this connection. Qt removes the connection when the
        // page is destroyed, so the slot needs no test of its own.
        connect(sheet, &AdmissionQuestionSheet::answered, self, [self, action, what](bool admit) {
            // A refusal sends nothing to the server, so there is no result to show and no reload.
            // Only the lock is taken back.
            if (!admit) {
                self->setActionRunning(false);
                return;
            }
            Async::startDetached(self->runAction(action()), what);
        });
    });
}

QCoro::Task<> GuestDetailsPage::onCheckOutSelectedPressed()
{
    log.info(QStringLiteral("GuestDetailsPage@onCheckOutSelectedPressed()"));
    // As with the check-in of a selection, the grey button can be pressed. Unlike it, a check-out
    // asks no question and goes straight to runAction().
    if (!m_canCheckOutSelection || m_actionRunning)
        co_return;
    co_await runAction(m_checkInService.checkOutSelectedGuests(m_guestList, m_visitorId));
}

void GuestDetailsPage::onSuccess(const QString &labelPath)
{
    log.info(QStringLiteral("GuestDetailsPage@onSuccess(): ") + labelPath);
    // The badge comes before the reload on purpose. autoPrint() starts at once and never waits, so
    // it takes the guest's name from the present list before a load can replace it.
    Async::startDetached(autoPrint(labelPath), QStringLiteral("GuestDetailsPage@autoPrint"));
    Async::startDetached(loadGuestList(), QStringLiteral("GuestDetailsPage@loadGuestList"));
}

void GuestDetailsPage::onFailure(const QString &message)
{
    log.info(QStringLiteral("GuestDetailsPage@onFailure(): ") + message);
    // The reload and the notice are started side by side. Neither waits for the other, so the list
    // is refreshed while the message is still showing.
    Async::startDetached(loadGuestList(), QStringLiteral("GuestDetailsPage@loadGuestList"));
    Async::startDetached(m_snackbarService.showSnackBar(message, true),
                         QStringLiteral("GuestDetailsPage@showSnackBar"));
}

QCoro::Task<> GuestDetailsPage::autoPrint(QString labelPath)
{
    log.info(QStringLiteral("GuestDetailsPage@autoPrint()"));
    // The door decides by the print mode, as for a scan; the badge is the
    // door's and prints when this screen has gone.
    if (locate<DoorSession>().badgeAfterDetailsCheckIn(mainGuestName(), labelPath))
        log.info(QStringLiteral("GuestDetailsPage@printNameBadge(): ") + labelPath);
    // Nothing is awaited here. The co_return is what makes the function a coroutine, so that it
    // can return a task.
    co_return;
}

void GuestDetailsPage::printNameBadge(const QString &labelPath, PrintDelivery delivery)
{
    log.info(QStringLiteral("GuestDetailsPage@printNameBadge(): ") + labelPath);
    // No label path means there is no badge to print, and the door session is not called.
    if (labelPath.isEmpty())
        return;
    // The badge is the door's, like one printed after a scan: it prints and
    // reports its outcome when this screen has gone.
    locate<DoorSession>().printBadgeOf(mainGuestName(), labelPath, delivery);
}

// Takes the first row as the main guest. Before a successful load the list is empty, and so is the
// name.
QString GuestDetailsPage::mainGuestName() const
{
    return m_guestList.isEmpty() ? QString() : m_guestList.first().name.trimmed();
}

// Row 0 is the main guest, so an escort in row 3 gets number 2. Row 1 gives 0, the same as the
// main guest, which is why callers also pass isEscort to tell the two apart. qMax keeps an escort
// in row 0 from getting -1.
qint64 GuestDetailsPage::escortNumberOf(const GuestListElement &element, int row)
{
    return element.isEscort ? qMax(0, row - 1) : 0;
}

// The inner coroutine captures nothing and gets everything as parameters. Captures would live in
// the lambda object, which is gone when this method returns, while parameters are kept in the
// coroutine's own frame. This also lets the print go on when the page is closed, as it never uses
// `this`.
void GuestDetailsPage::startPrintWithAuth(const QString &handler, QCoro::Task<QString> urlTask, QString jobName)
{
    // The URL builders read only the base URL; the print runs on its own.
    auto run = [](QCoro::Task<QString> building, QString name, QString job, PrintService *printService,
                  ClassLog logHandle) -> QCoro::Task<> {
        // If building the address throws, the coroutine ends here and no print is started.
        const QString url = co_await std::move(building);
        logHandle.info(QStringLiteral("GuestDetailsPage@") + name + QStringLiteral("(): path: ") + url);
        Async::startDetached(printService->printUsingPrintingWithAuth(url, job),
                             QStringLiteral("PrintService@printUsingPrintingWithAuth"));
    };
    Async::startDetached(run(std::move(urlTask), handler, std::move(jobName), &m_printService, log),
                         QStringLiteral("GuestDetailsPage@") + handler);
}

// A name that is empty or only spaces gives the bare document name, without a dangling dash.
QString GuestDetailsPage::documentJobName(const QString &document, const QString &guestName)
{
    const QString name = guestName.trimmed();
    return name.isEmpty() ? document : document + QStringLiteral(" – ") + name;
}

QCoro::Task<> GuestDetailsPage::onPrintAllNameTagsPressed()
{
    // Both flags false and number 0 single out no guest, so the request covers the whole
    // registration. The handlers for a row set exactly one of the two flags.
    startPrintWithAuth(QStringLiteral("onPrintAllNameTagsPressed"),
                       m_nameTagService.getNameTagsUrl(m_visitorId, false, false, 0),
                       documentJobName(QStringLiteral("Namensschilder"), mainGuestName()));
    co_return;
}

QCoro::Task<> GuestDetailsPage::onPrintFullTicketsPressed()
{
    startPrintWithAuth(QStringLiteral("onPrintFullTicketsPressed"),
                       m_ticketService.getIndividualTicketUrl(m_visitorId, false, false, 0),
                       documentJobName(QStringLiteral("Tickets"), mainGuestName()));
    co_return;
}

QCoro::Task<> GuestDetailsPage::onPrintNameTagPressed(GuestListElement element, int row)
{
    // For an escort in row 2 the arguments are false, true and 1; for the main guest they are
    // true, false and 0.
    startPrintWithAuth(
        QStringLiteral("onPrintNameTagPressed"),
        m_nameTagService.getNameTagsUrl(m_visitorId, !element.isEscort, element.isEscort, escortNumberOf(element, row)),
        documentJobName(QStringLiteral("Namensschild"), element.name));
    co_return;
}

QCoro::Task<> GuestDetailsPage::onPrintIndividualTicketPressed(GuestListElement element, int row)
{
    // The flags and the number follow the same scheme as for a name tag. Only the service and the
    // document's title differ.
    startPrintWithAuth(QStringLiteral("onPrintIndividualTicketPressed"),
                       m_ticketService.getIndividualTicketUrl(m_visitorId, !element.isEscort, element.isEscort,
                                                              escortNumberOf(element, row)),
                       documentJobName(QStringLiteral("Ticket"), element.name));
    co_return;
}

QCoro::Task<> GuestDetailsPage::onShowMorePressed()
{
    log.info(QStringLiteral("GuestDetailsPage@onShowMorePressed()"));
    // The services outlive the page, which may be gone after the wait.
    DomainService &domainService = m_domainService;
    BrowserService &browserService = m_browserService;
    const QString visitorId = m_visitorId;
    // Everything needed after this wait has been copied or bound above, so the last line does not
    // touch the page.
    const QString baseUrl = co_await domainService.getDomain();
    // The path is added without a separator and relies on a base URL that ends in "/", the form in
    // which the server sheet stores it. For visitor 42 the part added is "checkin/42".
    browserService.openUrl(QUrl(baseUrl + QStringLiteral("checkin/") + visitorId));
}
