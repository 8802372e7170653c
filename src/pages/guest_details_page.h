#pragma once

#include "entities/guest_info.h"
#include "entities/guest_list_element.h"
#include "logging.h"
#include "platform/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BrowserService;
class CheckInService;
enum class PrintDelivery;
class CustomButton;
class DomainService;
class GuestList;
class LoadFailureView;
class NameTagService;
class NavigationService;
class PrintAllIconButton;
class PrintService;
class QLabel;
class QScrollArea;
class ScannerSettingsService;
class SnackbarService;
class TicketService;
class WrappingLabel;

// The guest details screen ("/details"): one registration, its main guest and
// escorts, with selection, bulk check-in and check-out and the print choices.
// A check-in or check-out action locks the four action buttons until the
// reload after it has ended, so that a double press sends once; each action
// ends in a reload, and only the answer of the latest load started is shown.
// A failed load shows its reason and "Erneut versuchen"; a successful load
// clears it.
class GuestDetailsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GuestDetailsPage(QString visitorId, QWidget *parent = nullptr);

    QString visitorId() const { return m_visitorId; }

    QCoro::Task<> loadGuestList();
    void refreshButtons();

    QCoro::Task<> onCheckInAllPressed();
    QCoro::Task<> onCheckOutAllPressed();
    QCoro::Task<> onCheckInSelectedPressed();
    QCoro::Task<> onCheckOutSelectedPressed();
    void onSuccess(const QString &labelPath);
    void onFailure(const QString &message);
    // Prints the badge by the print mode: through the print dialog, or
    // straight on the printer last chosen ("Direkt drucken").
    QCoro::Task<> autoPrint(QString labelPath);
    void printNameBadge(const QString &labelPath, PrintDelivery delivery);

    QCoro::Task<> onPrintAllNameTagsPressed();
    QCoro::Task<> onPrintFullTicketsPressed();
    // `row` is the element's index in the list: an escort's documents are
    // asked for by its position among the escorts, row - 1.
    QCoro::Task<> onPrintNameTagPressed(GuestListElement element, int row);
    QCoro::Task<> onPrintIndividualTicketPressed(GuestListElement element, int row);
    QCoro::Task<> onShowMorePressed();

    const std::optional<GuestInfo> &guestInfo() const { return m_guestInfo; }
    const QList<GuestListElement> &guestList() const { return m_guestList; }
    bool loadFailed() const { return m_loadFailed; }
    // A check-in or check-out action, or the reload after it, is under way.
    bool actionRunning() const { return m_actionRunning; }
    bool canCheckInSelection() const { return m_canCheckInSelection; }
    bool canCheckOutSelection() const { return m_canCheckOutSelection; }

    GuestList *list() const { return m_list; }
    PrintAllIconButton *printAllButton() const { return m_printAll; }

Q_SIGNALS:
    // A load has ended; `applied` is false when a later load had started
    // meanwhile and this answer was dropped.
    void loadEnded(bool applied);

private:
    // The check-in actions' common end: onSuccess with the label path, or
    // onFailure with the failure's text.
    QCoro::Task<> runAction(QCoro::Task<QString> action);
    // A check-in runs once the door's question, if any, is answered yes.
    void checkInAfterQuestion(std::function<QCoro::Task<QString>()> action);
    // The escort number of a row's documents (0 for the main guest's row).
    static qint64 escortNumberOf(const GuestListElement &element, int row);
    void startPrintWithAuth(const QString &handler, QCoro::Task<QString> urlTask, QString jobName);
    // "Ticket – Anna Schmidt": the print job and its dialog name whose
    // document it is.
    static QString documentJobName(const QString &document, const QString &guestName);
    QString mainGuestName() const;
    void setActionRunning(bool running);
    void redisplay();
    QWidget *buildBody();
    QWidget *buildBottomBar();

    CheckInService &m_checkInService;
    SnackbarService &m_snackbarService;
    NameTagService &m_nameTagService;
    TicketService &m_ticketService;
    PrintService &m_printService;
    DomainService &m_domainService;
    ScannerSettingsService &m_scannerSettingsService;
    NavigationService &m_navigationService;
    BrowserService &m_browserService;

    const QString m_visitorId;
    std::optional<GuestInfo> m_guestInfo;
    QList<GuestListElement> m_guestList;
    bool m_loadFailed = false;
    QString m_loadFailureReason;
    bool m_actionRunning = false;
    // The first load whose end unlocks the actions: the reload that an
    // action's end starts.
    LatestRequest::Number m_unlockingLoad = 0;
    bool m_canCheckInSelection = false;
    bool m_canCheckOutSelection = false;
    // Only the latest load started is applied.
    LatestRequest m_load;

    QScrollArea *m_scroll = nullptr;
    LoadFailureView *m_loadFailure = nullptr;
    GuestList *m_list = nullptr;
    QWidget *m_selectionRow = nullptr;
    CustomButton *m_checkOutSelection = nullptr;
    CustomButton *m_checkInSelection = nullptr;
    QLabel *m_noteIcon = nullptr;
    WrappingLabel *m_internalNote = nullptr;
    WrappingLabel *m_eventInternalNote = nullptr;
    CustomButton *m_checkOutAll = nullptr;
    CustomButton *m_checkInAll = nullptr;
    PrintAllIconButton *m_printAll = nullptr;
    ClassLog log;
};
