#pragma once

#include <QObject>
#include <QString>

// The search state kept for the whole run: the event chosen last and the
// search text submitted last.
class SearchModel : public QObject
{
    Q_OBJECT
public:
    SearchModel() = default;

    const QString &eventId() const { return m_eventId; }
    const QString &searchText() const { return m_searchText; }
    void setEventId(const QString &eventId);
    void setSearchText(const QString &searchText);

Q_SIGNALS:
    void changed();

private:
    QString m_eventId;
    QString m_searchText;
};
