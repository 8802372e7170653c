/*
 * Serialises guest lists, as a JSON array or as log text made from that same array.
 */
#include "entities/check_in_out_list.h"

#include <nlohmann/json.hpp>

nlohmann::ordered_json CheckInOutList::toJsonArray(const QList<CheckInOutGuest> &guests)
{
    // Created as an array, so that an empty list gives [] and not null.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CheckInOutGuest &guest : guests)
        array.push_back(guest.toJson());
    return array;
}

QString CheckInOutList::toLogText(const QList<CheckInOutGuest> &guests)
{
    return QString::fromStdString(toJsonArray(guests).dump());
}
