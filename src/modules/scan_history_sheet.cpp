/*
 * Shows the scan list or the empty line, and turns presses and keys on the list into signals that
 * carry an entry or visitor id. Event filters on the list and its viewport feed this: a left press
 * records the entry, the button hit and the area, and the release acts on that record. Keys go
 * through onListKey(), which works on the list's current row instead. The sheet changes no scan
 * itself; it emits a request and follows the model's change signals.
 */
#include "modules/scan_history_sheet.h"

#include "modules/app_theme.h"
#include "modules/scan_history_delegate.h"
#include "states/scan_history_model.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QVBoxLayout>

ScanHistorySheet::ScanHistorySheet(ScanHistoryModel *model, QWidget *parent)
    : QWidget(parent)
    , m_list(new QListView)
    , m_emptyLabel(new QLabel(QStringLiteral("Noch keine Scans in dieser Sitzung")))
{
    setObjectName(QStringLiteral("scanHistorySheet"));
    auto *title = new QLabel(QStringLiteral("Letzte Scans"));
    title->setFont(AppTheme::slabFont(22));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #37474F;"));

    m_list->setObjectName(QStringLiteral("scanHistoryList"));
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    m_list->setItemDelegate(new ScanHistoryDelegate(m_list));
    // A scan whose badge did not print is a line taller; the rows are laid
    // out again when that changes.
    m_list->setUniformItemSizes(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The arrows walk the scans; Enter opens one, Ctrl+P prints its badge
    // again (Ctrl+Z undoes the newest anywhere at the door). A click leaves the keys with the scan field.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(AppTheme::thinScrollBarStyle());

    m_emptyLabel->setObjectName(QStringLiteral("scanHistoryEmpty"));
    m_emptyLabel->setFont(AppTheme::baseFont(18));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: #6D757A;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    // List and label have the same stretch, but updateEmptyState() shows just one of them at a
    // time, and that one gets all the space below the title.
    layout->addWidget(m_emptyLabel, 1);

    // Mouse events of a scroll area arrive at its viewport, key events at the list itself, so both
    // need the filter.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    setModel(model);
}

void ScanHistorySheet::setModel(ScanHistoryModel *model)
{
    // Removes every connection from the old model to this sheet, the lambda's included, because
    // that one was made with `this` as its context. Without it, a model still alive would go on
    // driving the sheet.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_list->setModel(model);
    // Changed data can switch CanReprintRole and with it the row height between 80 and 104; a mere
    // repaint would keep the old heights.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_list->doItemsLayout(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, &ScanHistorySheet::updateEmptyState);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ScanHistorySheet::updateEmptyState);
    connect(model, &QAbstractItemModel::modelReset, this, &ScanHistorySheet::updateEmptyState);
    updateEmptyState();
    updateGeometry();
}

QSize ScanHistorySheet::sizeHint() const
{
    // Room for one to six plain rows: no scans give 60 + 80 = 140, three give 300, ten give 540
    // and scroll. Failure lines are not counted.
    const int rows = qBound(1, m_model ? m_model->rowCount() : 0, 6);
    return {480, 60 + rows * ScanHistoryDelegate::kRowHeight};
}

void ScanHistorySheet::onReleased(const QPoint &at)
{
    // Rows move while scans come in: what was under the finger when it
    // touched is what the tap means, not the row under it when it lifts.
    const quint64 entryId = std::exchange(m_pressedEntry, 0);
    if (entryId == 0 || !m_pressedArea.contains(at))
        return;
    if (m_pressedOnUndo) {
        emit undoRequested(entryId);
        return;
    }
    if (m_pressedOnReprint) {
        emit reprintRequested(entryId);
        return;
    }
    // Looked up by id at the release, since the entry may have gone since the press; an entry
    // without a visitor id has nothing to open.
    const ScanHistoryEntry *entry = m_model ? m_model->entry(entryId) : nullptr;
    if (entry && !entry->visitorId.isEmpty())
        emit entryOpened(entry->visitorId);
}

bool ScanHistorySheet::onListKey(const QKeyEvent &key)
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid() || !m_model)
        return false;
    const quint64 entryId = m_model->idAt(current.row());
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        const ScanHistoryEntry *entry = m_model->entry(entryId);
        if (entry && !entry->visitorId.isEmpty())
            emit entryOpened(entry->visitorId);
        // Enter is consumed even when there is nothing to open, so neither the list nor a parent
        // acts on it.
        return true;
    }
    // The modifiers must be exactly Ctrl. When the badge cannot be reprinted the key is not
    // consumed and goes on to the list.
    if (key.modifiers() == Qt::ControlModifier && key.key() == Qt::Key_P
        && current.data(ScanHistoryModel::CanReprintRole).toBool()) {
        emit reprintRequested(entryId);
        return true;
    }
    return false;
}

bool ScanHistorySheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress)
        return onListKey(*static_cast<QKeyEvent *>(event)) || QWidget::eventFilter(watched, event);
    const bool pressOrRelease =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (watched != m_list->viewport() || !pressOrRelease)
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    // The second press of a double click arrives as a separate event type and is not recorded, so
    // its release finds id 0 and the action runs once.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const QModelIndex index = m_list->indexAt(at);
        m_pressedEntry = index.isValid() && m_model ? m_model->idAt(index.row()) : 0;
        const QRect row = m_list->visualRect(index);
        const bool canUndo = index.isValid() && index.data(ScanHistoryModel::CanUndoRole).toBool();
        const bool canReprint = index.isValid() && index.data(ScanHistoryModel::CanReprintRole).toBool();
        // The same functions and flags as in the delegate's paint(), so the areas match what was
        // drawn. With both buttons in a row starting at 0, y = 40 lies between them (they cover 6
        // to 37 and 42 to 73), and the press counts for the row.
        const QRect undo = ScanHistoryDelegate::undoButtonRect(row, canReprint);
        m_pressedOnUndo = canUndo && undo.contains(at);
        const QRect reprint = ScanHistoryDelegate::reprintButtonRect(row, canUndo);
        m_pressedOnReprint = canReprint && reprint.contains(at);
        // The release must fall in the area that was pressed: sliding off a button cancels the tap
        // and does not open the scan.
        m_pressedArea = m_pressedOnUndo ? undo : m_pressedOnReprint ? reprint : row;
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        onReleased(at);
    }
    // Press and release are recorded but not consumed, so the list still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void ScanHistorySheet::updateEmptyState()
{
    // The model pointer turns null when the model is destroyed, which counts as empty here.
    const bool empty = !m_model || m_model->rowCount() == 0;
    m_list->setVisible(!empty);
    m_emptyLabel->setVisible(empty);
}
