/*
 * Each setter stores its value and emits changed, even for an equal value.
 */
#include "states/search_model.h"

void SearchModel::setEventId(const QString &eventId)
{
    m_eventId = eventId;
    Q_EMIT changed();
}

void SearchModel::setSearchText(const QString &searchText)
{
    m_searchText = searchText;
    Q_EMIT changed();
}
