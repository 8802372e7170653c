/*
 * Maps a camera frame and describes its pixels as one plane, from which small preview pictures are
 * made. The constructor takes one of three ways: it points at the first plane in place, copies
 * 10-bit brightness into a buffer of its own, or decodes a JPEG into an image of its own. When
 * none of them works, the plane keeps null bits and the frame counts as unreadable. The previews
 * take size and step from that plane, but go back to the frame's own planes for chroma. Pointers
 * into the frame hold only until the destructor unmaps it.
 */
#include "services/video_frame_pixels.h"

#include <algorithm>
#include <optional>

// Multi-byte values in frames are read as little-endian, as every camera
// platform this runs on stores them.

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// Pixel x of a row starts at offset + x * pixelStride. UYVY has offset 1 and stride 2, so its
// brightness bytes are 1, 3, 5 and so on.
struct InPlace
{
    int offset;
    int pixelStride;
    VideoFramePixels::Layout layout;
};

// Byte offsets of red, green and blue inside a 32-bit pixel of each layout.
struct ColourOffsets
{
    int red;
    int green;
    int blue;
};

ColourOffsets offsetsOf(VideoFramePixels::Layout layout)
{
    switch (layout) {
    case VideoFramePixels::Layout::XRGB:
        return {1, 2, 3};
    case VideoFramePixels::Layout::BGRX:
        return {2, 1, 0};
    case VideoFramePixels::Layout::RGBX:
        return {0, 1, 2};
    case VideoFramePixels::Layout::XBGR:
        return {3, 2, 1};
    // YUV frames come here too, because colourPreview() asks for offsets before it looks at the
    // format; it does not use the zeros then.
    case VideoFramePixels::Layout::Lum:
        break;
    }
    return {0, 0, 0};
}

// BT.601 with the video range, what cameras deliver unless they say
// otherwise; exact enough for a preview.
QRgb rgbOfYuv(int y, int u, int v)
{
    // Fixed point, scaled by 256: 298 / 256 stretches the video range 16..235 to 0..255. For y =
    // 235 without chroma, c is 298 * 219 = 65262, which ends as 255.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    // Adding 128 rounds to the nearest value before the scale is shifted out. Strong colours leave
    // the range, so the clamp is needed: y = 235 with v = 240 gives 434 for red.
    const auto channel = [](int value) { return std::clamp((value + 128) >> 8, 0, 255); };
    return qRgb(channel(c + 409 * e), channel(c - 100 * d - 208 * e), channel(c + 516 * d));
}

// Where a format's first plane is read as it is: the byte a pixel starts
// at, the bytes from one pixel to the next, and what the bytes hold. None
// for a format that must be converted or decoded first, or cannot be read
// (GPU-only frames: external or rectangle textures, and anything newer).
std::optional<InPlace> readInPlace(Format format)
{
    using Layout = VideoFramePixels::Layout;
    switch (format) {
    case Format::Format_YUV420P:
    case Format::Format_YUV422P:
    case Format::Format_YV12:
    case Format::Format_NV12:
    case Format::Format_NV21:
    case Format::Format_IMC1:
    case Format::Format_IMC2:
    case Format::Format_IMC3:
    case Format::Format_IMC4:
    case Format::Format_Y8:
        // The first plane is the brightness, one byte a pixel.
        return InPlace {0, 1, Layout::Lum};
    case Format::Format_Y16:
    case Format::Format_P010:
    case Format::Format_P016:
        // Brightness in the high byte of each 16-bit value.
        return InPlace {1, 2, Layout::Lum};
    case Format::Format_YUYV:
        return InPlace {0, 2, Layout::Lum};
    case Format::Format_UYVY:
        return InPlace {1, 2, Layout::Lum};
    // Alpha comes first, so brightness is byte 1 of four. As the layout is Lum, the preview of
    // such a frame is grey although it carries chroma.
    case Format::Format_AYUV:
    case Format::Format_AYUV_Premultiplied:
        return InPlace {1, 4, Layout::Lum};
    // Alpha is skipped here and below, so premultiplied colours are shown as stored, without
    // dividing alpha out again.
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
    case Format::Format_XRGB8888:
        return InPlace {0, 4, Layout::XRGB};
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
    case Format::Format_BGRX8888:
        return InPlace {0, 4, Layout::BGRX};
    case Format::Format_ABGR8888:
    case Format::Format_XBGR8888:
        return InPlace {0, 4, Layout::XBGR};
    case Format::Format_RGBA8888:
    case Format::Format_RGBX8888:
        return InPlace {0, 4, Layout::RGBX};
    // 10-bit YUV420P10 and JPEG end here as well; the constructor converts those itself.
    default:
        return std::nullopt;
    }
}

} // namespace

VideoFramePixels::VideoFramePixels(QVideoFrame frame)
    : m_frame(std::move(frame))
{
    if (!m_frame.isValid() || !m_frame.map(QVideoFrame::ReadOnly))
        return;
    // Set only after a successful map, since the destructor unmaps by this flag.
    m_mapped = true;
    const uchar *first = m_frame.bits(0);
    const Format format = m_frame.pixelFormat();
    if (const std::optional<InPlace> reading = readInPlace(format)) {
        m_plane = Plane {first + reading->offset, m_frame.width(), m_frame.height(), m_frame.bytesPerLine(0),
                         reading->pixelStride, reading->layout};
        // A frame whose memory is smaller than its format says is not read.
        const int lastByte = reading->offset + (m_frame.width() - 1) * reading->pixelStride + 1;
        // lastByte is a count that includes the offset: 640 pixels of UYVY need 1 + 639 * 2 + 1 =
        // 1280 bytes a row. A plane that is too small is dropped whole, which turns isReadable()
        // false.
        if (!planeHolds(0, lastByte, m_frame.height()))
            m_plane = Plane();
    } else if (format == Format::Format_YUV420P10) {
        convertTenBitBrightness(first);
    } else if (format == Format::Format_Jpeg) {
        decodeJpeg(first);
    }
}

void VideoFramePixels::convertTenBitBrightness(const uchar *first)
{
    // Ten bits in the low bits of each 16-bit value.
    const int width = m_frame.width();
    const int height = m_frame.height();
    const int stride = m_frame.bytesPerLine(0);
    // Two bytes a pixel. Returning here leaves the plane empty; without the check the loop could
    // read past the mapping. Unlike planeHolds(), this asks for a full stride in the last row too.
    if (stride < 2 * width || m_frame.mappedBytes(0) < qsizetype(stride) * height)
        return;
    // Must keep its size once the plane points into it: a later resize could move the buffer.
    m_ownBrightness.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *row = first + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The low byte comes first: 0xAC 0x03 is 940, and 940 >> 2 is 235. The cap keeps
            // values with bits above the tenth from wrapping in the cast.
            const int value = row[2 * x] | (row[2 * x + 1] << 8);
            m_ownBrightness[size_t(y) * size_t(width) + size_t(x)] = uchar(std::min(value >> 2, 255));
        }
    }
    // The copy has no padding, so its row stride is the width and not the frame's stride.
    m_plane = Plane {m_ownBrightness.data(), width, height, width, 1, Layout::Lum};
}

void VideoFramePixels::decodeJpeg(const uchar *first)
{
    // A camera sending compressed frames: decoded here, on the worker.
    m_decoded = QImage::fromData(first, m_frame.mappedBytes(0)).convertToFormat(QImage::Format_RGB32);
    // Data that does not decode gives a null image and leaves the frame unreadable. RGB32 lies in
    // little-endian memory as blue, green, red and a spare byte, hence BGRX. Width and height are
    // those of the decoded picture.
    if (!m_decoded.isNull()) {
        m_plane = Plane {m_decoded.constBits(), m_decoded.width(), m_decoded.height(), int(m_decoded.bytesPerLine()), 4,
                         Layout::BGRX};
    }
}

bool VideoFramePixels::planeHolds(int plane, int columnBytes, int rows) const
{
    if (plane >= m_frame.planeCount() || rows <= 0)
        return false;
    const qsizetype stride = m_frame.bytesPerLine(plane);
    // The last row needs only its pixels, not the padding after them: 480 rows of 640 bytes at
    // stride 704 need 479 * 704 + 640 = 337856 bytes.
    return stride >= columnBytes && m_frame.mappedBytes(plane) >= (rows - 1) * stride + columnBytes;
}

VideoFramePixels::~VideoFramePixels()
{
    if (m_mapped)
        m_frame.unmap();
}

QImage VideoFramePixels::preview(int maxWidth) const
{
    if (!isReadable() || maxWidth <= 0)
        return {};
    // Rounded up so that the picture never exceeds maxWidth: 1920 pixels for at most 500 give step
    // 4 and a width of 480, where step 3 would give 640. A narrower frame gets step 1 and is not
    // enlarged.
    const int step = std::max(1, (m_plane.width + maxWidth - 1) / maxWidth);
    // Colour where the frame's chroma lies where its format says.
    const int chromaColumns = (m_plane.width + 1) / 2;
    // Rounded up because an odd last row has chroma too: five rows use chroma rows 0, 0, 1, 1 and
    // 2.
    const int halfRows = (m_plane.height + 1) / 2;
    // The constructor measured only the first plane. The separate chroma planes are measured here,
    // because colourPreview() reads them unchecked; if they are missing or short, the picture is
    // grey.
    switch (m_frame.pixelFormat()) {
    case Format::Format_YUV420P:
    case Format::Format_YV12:
        if (planeHolds(1, chromaColumns, halfRows) && planeHolds(2, chromaColumns, halfRows))
            return colourPreview(step);
        return greyPreview(step);
    case Format::Format_YUV422P:
        if (planeHolds(1, chromaColumns, m_plane.height) && planeHolds(2, chromaColumns, m_plane.height))
            return colourPreview(step);
        return greyPreview(step);
    case Format::Format_NV12:
    case Format::Format_NV21:
        if (planeHolds(1, 2 * chromaColumns, halfRows))
            return colourPreview(step);
        return greyPreview(step);
    // Chroma sits between the brightness bytes of the first plane, so there is no further plane to
    // measure.
    case Format::Format_YUYV:
    case Format::Format_UYVY:
        return colourPreview(step);
    default:
        break;
    }
    return m_plane.layout == Layout::Lum ? greyPreview(step) : colourPreview(step);
}

QImage VideoFramePixels::colourPreview(int step) const
{
    // Takes one pixel per step in both directions, without averaging. Rounding down keeps the
    // samples inside: 1080 rows at step 4 give 270, the last read from row 1076. A frame lower
    // than one step gives a null image.
    QImage image(m_plane.width / step, m_plane.height / step, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const QVideoFrame &frame = m_frame;
    const Format format = frame.pixelFormat();
    // These plane pointers serve the YUV cases. The default case reads m_plane instead, which for
    // a JPEG is the decoded picture and not the compressed bytes.
    const uchar *lum = frame.bits(0);
    const int lumStride = frame.bytesPerLine(0);
    const uchar *second = frame.planeCount() > 1 ? frame.bits(1) : nullptr;
    const uchar *third = frame.planeCount() > 2 ? frame.bits(2) : nullptr;
    const int secondStride = frame.planeCount() > 1 ? frame.bytesPerLine(1) : 0;
    const int thirdStride = frame.planeCount() > 2 ? frame.bytesPerLine(2) : 0;
    const ColourOffsets rgb = offsetsOf(m_plane.layout);

    for (int row = 0; row < image.height(); ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const int y = row * step;
        for (int column = 0; column < image.width(); ++column) {
            const int x = column * step;
            switch (format) {
            case Format::Format_YUV420P:
            case Format::Format_YV12:
            case Format::Format_YUV422P: {
                // 4:2:2 halves only the columns, 4:2:0 the rows as well: pixel (5, 7) takes chroma
                // column 2 from row 7 or row 3.
                const int chromaRow = format == Format::Format_YUV422P ? y : y / 2;
                const uchar u = second[qsizetype(chromaRow) * secondStride + x / 2];
                const uchar v = third[qsizetype(chromaRow) * thirdStride + x / 2];
                // YV12 stores the V plane before the U plane.
                const bool swapped = format == Format::Format_YV12;
                out[column] = rgbOfYuv(lum[qsizetype(y) * lumStride + x], swapped ? v : u, swapped ? u : v);
                break;
            }
            case Format::Format_NV12:
            case Format::Format_NV21: {
                // Halving and doubling x finds the start of its pair: x = 5 gives byte 4. NV12
                // holds U first, NV21 V first.
                const uchar *pair = second + qsizetype(y / 2) * secondStride + (x / 2) * 2;
                const bool swapped = format == Format::Format_NV21;
                out[column] = rgbOfYuv(lum[qsizetype(y) * lumStride + x], pair[swapped ? 1 : 0], pair[swapped ? 0 : 1]);
                break;
            }
            case Format::Format_YUYV:
            case Format::Format_UYVY: {
                // Two pixels in four bytes: Y0 U Y1 V, or U Y0 V Y1.
                const uchar *quad = lum + qsizetype(y) * lumStride + (x / 2) * 4;
                const bool yuyv = format == Format::Format_YUYV;
                // For x = 5 in UYVY the quad starts at byte 8 and ofY is 1 + 2 = 3, so brightness
                // is byte 11.
                const int ofY = (yuyv ? 0 : 1) + (x % 2) * 2;
                out[column] = rgbOfYuv(quad[ofY], quad[yuyv ? 1 : 0], quad[yuyv ? 3 : 2]);
                break;
            }
            default: {
                const uchar *pixel =
                    m_plane.bits + qsizetype(y) * m_plane.rowStride + qsizetype(x) * m_plane.pixelStride;
                out[column] = qRgb(pixel[rgb.red], pixel[rgb.green], pixel[rgb.blue]);
                break;
            }
            }
        }
    }
    return image;
}

// Reads only m_plane, so it serves converted 10-bit frames and frames read in place alike.
QImage VideoFramePixels::greyPreview(int step) const
{
    QImage image(m_plane.width / step, m_plane.height / step, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int row = 0; row < image.height(); ++row) {
        // Fetched for each row because QImage pads rows to four bytes: 481 grey pixels take 484.
        uchar *out = image.scanLine(row);
        const uchar *in = m_plane.bits + qsizetype(row) * step * m_plane.rowStride;
        for (int column = 0; column < image.width(); ++column)
            out[column] = in[qsizetype(column) * step * m_plane.pixelStride];
    }
    return image;
}
