#pragma once

#include <QRgb>

// The flat colours of the guest page ("checkin/{visitor}/guestAppLogin"),
// so that a look at the screen can tell the page is shown.
namespace GuestAppPage {
inline constexpr QRgb kHeaderColour = 0xFF1F3B73; // the band at the top
inline constexpr QRgb kAccentColour = 0xFFF2B134; // the stripe under it and the entry notice
} // namespace GuestAppPage
