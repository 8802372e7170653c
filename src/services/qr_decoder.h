#pragma once

#include <QImage>
#include <QStringList>

class QVideoFrame;

// Finds the QR codes in one picture (a camera frame, a file) and returns
// their texts, in the order they were found. Knows nothing of tickets: the
// texts go to the same processing as a scanner's.
class QrDecoder
{
public:
    // Texts of every readable QR code in `image`; empty when there is none.
    // Safe to call from any thread: it keeps no state.
    QStringList decode(const QImage &image) const;
    // The same for a camera frame, read from its brightness where it lies in
    // the frame's memory, without converting the frame to a picture.
    QStringList decode(const QVideoFrame &frame) const;
};
