#pragma once

#include <QImage>
#include <QStringList>

// Finds the QR codes in one picture (a camera frame, a file) and returns
// their texts, in the order they were found. Knows nothing of tickets: the
// texts go to the same processing as a scanner's.
class QrDecoder
{
public:
    // Texts of every readable QR code in `image`; empty when there is none.
    // Safe to call from any thread: it keeps no state.
    QStringList decode(const QImage &image) const;
};
