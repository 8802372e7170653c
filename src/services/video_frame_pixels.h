#pragma once

#include <QImage>
#include <QVideoFrame>

#include <vector>

// The pixels of one camera frame, read straight from its mapped memory.
// QVideoFrame::toImage() is never used: it converts through the GPU helper of
// the calling thread, which a worker thread must not set up. Keeps the frame
// mapped for reading while it lives; safe on any thread, one object per
// thread (several may read the same frame at once).
class VideoFramePixels
{
public:
    // How the bytes of a brightness plane hold one pixel.
    enum class Layout { Lum, XRGB, BGRX, RGBX, XBGR };

    // Where the brightness of each pixel lies: `bits` + y * `rowStride` +
    // x * `pixelStride` is the pixel (x, y); for Lum one byte of brightness,
    // otherwise the first byte of its colour pixel.
    struct Plane
    {
        const uchar *bits = nullptr;
        int width = 0;
        int height = 0;
        int rowStride = 0;
        int pixelStride = 1;
        Layout layout = Layout::Lum;
    };

    explicit VideoFramePixels(QVideoFrame frame);
    ~VideoFramePixels();
    VideoFramePixels(const VideoFramePixels &) = delete;
    VideoFramePixels &operator=(const VideoFramePixels &) = delete;

    // The frame's brightness for a code reader; no bits when the pixel format
    // is not one this reader knows or the frame cannot be mapped.
    Plane brightness() const { return m_plane; }
    bool isReadable() const { return m_plane.bits != nullptr; }

    // A picture of the frame at most `maxWidth` wide, for the preview: in
    // colour for the usual camera formats (YUV 4:2:0 and 4:2:2, planar,
    // semi-planar and packed; 32-bit RGB; JPEG), grey for the rarer ones.
    // Null when the frame is not readable.
    QImage preview(int maxWidth) const;

private:
    // Whether `plane` has `rows` rows of at least `columnBytes` bytes.
    bool planeHolds(int plane, int columnBytes, int rows) const;
    // The formats that are not read in place: 10-bit brightness, JPEG.
    void convertTenBitBrightness(const uchar *first);
    void decodeJpeg(const uchar *first);
    QImage colourPreview(int step) const;
    QImage greyPreview(int step) const;

    QVideoFrame m_frame;
    bool m_mapped = false;
    Plane m_plane;
    // Brightness converted into 8 bits, for formats that hold it otherwise.
    std::vector<uchar> m_ownBrightness;
    // A JPEG frame, decoded.
    QImage m_decoded;
};
