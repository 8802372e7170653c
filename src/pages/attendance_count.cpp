/*
 * Keeps a running head count by adding the effect of a scan to the figure its lookup delivered.
 * apply() replaces the stored figures, adjust() shifts the present count between lookups, and
 * text() formats what is known.
 */
#include "pages/attendance_count.h"

#include <QLocale>

#include <algorithm>

namespace {

// +1 for a person checked in, -1 for one checked out, 0 when left alone.
qint64 changeOf(const GuestListElement &guest, bool checkIn, bool checkOut)
{
    if (!guest.checkedIn && checkIn)
        return 1;
    if (guest.checkedIn && checkOut)
        return -1;
    return 0;
}

} // namespace

qint64 AttendanceCount::presentChange(const ScanResult &result)
{
    // Also guarantees the non-empty list that first() needs below.
    if (!result.isSuccess() || !result.settings || !result.guestList || result.guestList->isEmpty())
        return 0;
    // A registration without persons sends nothing.
    if (!result.guestInfo || result.guestInfo->visitorCount.value_or(0) < 1)
        return 0;
    const ScannerSettings &settings = *result.settings;
    const QList<GuestListElement> &guests = *result.guestList;
    // A mode that is neither checkIn nor checkOut sets both flags, so each counted guest switches
    // state.
    const bool checkIn = settings.checkinMode != CheckinMode::checkOut;
    const bool checkOut = settings.checkinMode != CheckinMode::checkIn;

    switch (settings.escortCheckinMode) {
    case EscortCheckinMode::explicitGuest: {
        // Only the first selected guest counts; with none selected nothing changes.
        const auto marked =
            std::find_if(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) { return guest.selected; });
        if (marked == guests.cend())
            return 0;
        return changeOf(*marked, checkIn, checkOut);
    }
    case EscortCheckinMode::all: {
        // With both flags set, one guest inside and two outside give -1 + 1 + 1 = 1; with check-in
        // alone the result is 2.
        qint64 change = 0;
        for (const GuestListElement &guest : guests)
            change += changeOf(guest, checkIn, checkOut);
        return change;
    }
    case EscortCheckinMode::mainGuestOnly:
    case EscortCheckinMode::manualSelection:
        return changeOf(guests.first(), checkIn, checkOut);
    }
    return 0;
}

void AttendanceCount::apply(const ScanResult &result)
{
    if (!result.guestInfo || !result.guestInfo->eventSumAppearedVisitor)
        return;
    // The lookup's figure does not yet contain this scan's change: 522 and one check-in give 523.
    m_present = *result.guestInfo->eventSumAppearedVisitor + presentChange(result);
    m_total = result.guestInfo->eventTotal;
}

QString AttendanceCount::text() const
{
    if (!m_present)
        return {};
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the display stops at 0; the stored count may be negative after adjust().
    QString text = QStringLiteral("Im Saal: ") + german.toString(std::max<qint64>(0, *m_present));
    if (m_total && *m_total > 0)
        text += QStringLiteral(" von ") + german.toString(*m_total);
    return text;
}

void AttendanceCount::adjust(qint64 persons)
{
    if (m_present)
        *m_present += persons;
}
