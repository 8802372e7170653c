#pragma once

#include "entities/scan_history_entry.h"

#include <QAbstractListModel>
#include <QList>

// The scans of this shift, newest first, at most `kCapacity` of them: the
// oldest scan leaves when a new one comes and the list is full.
class ScanHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 200;

    enum Role { EntryRole = Qt::UserRole + 1, CanUndoRole, CanReprintRole };

    explicit ScanHistoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Adds a scan as row 0 and returns its id, which stays valid while the
    // entry is in the list (rows move as scans come in).
    quint64 add(ScanHistoryEntry entry);
    const ScanHistoryEntry *entry(quint64 id) const;
    const ScanHistoryEntry &at(int row) const { return m_entries.at(row).entry; }
    quint64 idAt(int row) const { return m_entries.at(row).id; }
    // Puts the later outcome of the same scan (a retry) in place of its entry.
    void replace(quint64 id, ScanHistoryEntry entry);
    // Drops every entry (the end of a shift).
    void clear();
    // Marks a scan as reversed; it cannot be undone again.
    void markUndone(quint64 id);
    // Why the scan's badge did not print; "" once it did.
    void setPrintFailure(quint64 id, const QString &failure);
    // Only the newest scan offers "Rückgängig" in the list.
    bool isNewest(quint64 id) const;

private:
    struct Row
    {
        quint64 id;
        ScanHistoryEntry entry;
    };
    int rowOf(quint64 id) const;

    QList<Row> m_entries;
    quint64 m_nextId = 1;
};

Q_DECLARE_METATYPE(ScanHistoryEntry)
