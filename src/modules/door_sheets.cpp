#include "modules/door_sheets.h"

#include "modules/bottom_sheet_route.h"
#include "modules/camera_scan_view.h"
#include "modules/scan_history_sheet.h"
#include "platform/async.h"
#include "services/door_session.h"

#include <QMediaDevices>

DoorSheets::DoorSheets(DoorSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(this, &DoorSheets::undoRequested, this, [this](quint64 entryId) {
        Async::startDetached(m_session.undo(entryId), QStringLiteral("DoorSheets@undo"));
    });
    connect(this, &DoorSheets::reprintRequested, this, [this](quint64 entryId) { m_session.reprint(entryId); });
    // The history shown is the current shift's; the old one's model is gone.
    connect(&m_session, &DoorSession::shiftReplaced, this, [this] {
        if (m_historySheet)
            m_historySheet->setModel(m_session.history());
        for (const QPointer<ScanHistorySheet> &column : std::as_const(m_historyColumns)) {
            if (column)
                column->setModel(m_session.history());
        }
    });
}

QWidget *DoorSheets::historySheet() const
{
    return m_historySheet;
}

void DoorSheets::openHistory()
{
    if (m_historySheet)
        return;
    auto *sheet = new ScanHistorySheet(m_session.history());
    m_historySheet = sheet;
    connect(sheet, &ScanHistorySheet::entryOpened, this, [this, sheet](const QString &visitorId) {
        BottomSheetRoute::closeHolding(sheet);
        emit entryOpened(visitorId);
    });
    connect(sheet, &ScanHistorySheet::undoRequested, this, &DoorSheets::undoRequested);
    connect(sheet, &ScanHistorySheet::reprintRequested, this, &DoorSheets::reprintRequested);
    BottomSheetRoute::show(sheet);
}

ScanHistorySheet *DoorSheets::makeHistoryColumn(QWidget *parent)
{
    auto *column = new ScanHistorySheet(m_session.history(), parent);
    column->setObjectName(QStringLiteral("scanHistoryColumn"));
    m_historyColumns.removeAll(nullptr);
    m_historyColumns.append(column);
    connect(column, &ScanHistorySheet::entryOpened, this, &DoorSheets::entryOpened);
    connect(column, &ScanHistorySheet::undoRequested, this, &DoorSheets::undoRequested);
    connect(column, &ScanHistorySheet::reprintRequested, this, &DoorSheets::reprintRequested);
    return column;
}

void DoorSheets::closeHistory()
{
    if (m_historySheet)
        BottomSheetRoute::closeHolding(m_historySheet);
}

void DoorSheets::openCamera()
{
    if (m_cameraView)
        return;
    auto *view = new CameraScanView(QMediaDevices::defaultVideoInput());
    m_cameraView = view;
    connect(view, &CameraScanView::closeRequested, this, [view] { BottomSheetRoute::closeHolding(view); });
    connect(view, &CameraScanView::scanned, this, [this, view](const QString &text) {
        // The sheet closes after each result, so the panel of this scan is seen.
        BottomSheetRoute::closeHolding(view);
        emit scanned(text);
    });
    // However the sheet goes ("Schließen", a tap beside it, a swipe, Back),
    // the camera stops with its first step out: a code read during the
    // closing transition is not the staff's.
    if (Route *route = BottomSheetRoute::show(view))
        connect(route, &Route::leaving, view, &CameraScanView::stop);
}
