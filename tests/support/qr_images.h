/*
 * Turns text into a QR code image, lets a test place it in a scene, turn it and add noise, and
 * copies the result into the memory of a video frame. The image steps take and return plain QImage
 * values and share no state, so a test can chain those it needs. The two frame functions end the
 * chain: one copies rows for a single layout, the other writes pixel by pixel for many layouts.
 * Both return a null frame when the frame's memory cannot be mapped.
 */
#pragma once
// QR code pictures made by the tests themselves, and video frames of them.

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

namespace QrImages {

// `text` as a black-on-white QR code of `moduleSize` pixels per module,
// with the standard quiet zone of four modules.
inline QImage render(const QString &text, int moduleSize = 8)
{
    // Asking for size 0 by 0 without a margin gives one matrix cell per module, so the scale and
    // the quiet zone are applied below by hand.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
            .setEncoding(ZXing::CharacterSet::UTF8)
            .setMargin(0)
            .encode(text.toStdWString(), 0, 0);
    const int quiet = 4;
    // The quiet zone counts on both sides: a code of 21 modules at 8 pixels gives (21 + 8) * 8 =
    // 232 pixels.
    const int side = (matrix.width() + 2 * quiet) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * moduleSize, (y + quiet) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
    return image;
}

// `code` placed on a grey background of `size`, turned by `degrees` about
// its centre, as a camera would see a ticket held up to it.
inline QImage onBackground(const QImage &code, QSize size, qreal degrees = 0)
{
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(QColor(0x8a, 0x8f, 0x92));
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The order matters: the origin moves to the centre of the scene first, so the rotation turns
    // about that point. The code is then drawn from minus half its own size, for example from -116
    // for a code 232 pixels wide.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    return scene;
}

// Every pixel moved by up to ±`amount` grey levels, from a fixed seed.
inline QImage withNoise(const QImage &source, int amount)
{
    // Writing through scanLine() detaches the copy, so the caller's image keeps its pixels.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // The generator is made anew in each call, so the same image and amount give the same noise in
    // every run.
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The upper bound of bounded() is exclusive, hence amount + 1. Results are clamped:
            // grey 250 moved by +15 becomes 255, not 265. Colour is lost, as one grey value goes
            // into all three channels.
            const int grey = qBound(0, qGray(line[x]) + random.bounded(-amount, amount + 1), 255);
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// A video frame holding `image`, in the BGRA layout cameras deliver after
// conversion (Qt 6.4 has no frame constructor that takes an image).
inline QVideoFrame frameOf(const QImage &image)
{
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // frame's byte order, so whole rows can be copied.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(source.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Rows are copied one by one because a frame's line may be longer than width * 4 bytes.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), source.constScanLine(y),
                    static_cast<size_t>(source.width()) * 4);
    frame.unmap();
    return frame;
}

// `image` as a camera frame in `format`, written the way cameras and their
// drivers lay the bytes out (BT.601 video range for YUV; chroma taken from
// the top-left pixel of each shared block). Null for formats without a
// memory layout of their own here (textures, JPEG).
inline QVideoFrame frameIn(const QImage &image, QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // Clearing the lowest bit rounds odd sizes down (641 becomes 640), so that each 2x2 chroma
    // block and each horizontal pixel pair is complete. The last odd column or row is cut off.
    const int width = source.width() & ~1;
    const int height = source.height() & ~1;
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const auto rgbAt = [&](int x, int y) { return reinterpret_cast<const QRgb *>(source.constScanLine(y))[x]; };
    // The result stays within 16 to 235: black gives (128 >> 8) + 16 = 16, white gives (56228 >>
    // 8) + 16 = 219 + 16 = 235.
    const auto lum = [&](int x, int y) {
        const QRgb c = rgbAt(x, y);
        return ((66 * qRed(c) + 129 * qGreen(c) + 25 * qBlue(c) + 128) >> 8) + 16;
    };
    // The three factors add up to zero here and in cr, so any grey gives the neutral value 128.
    // Pure blue gives (28688 >> 8) + 128 = 240.
    const auto cb = [&](int x, int y) {
        const QRgb c = rgbAt(x, y);
        return ((-38 * qRed(c) - 74 * qGreen(c) + 112 * qBlue(c) + 128) >> 8) + 128;
    };
    const auto cr = [&](int x, int y) {
        const QRgb c = rgbAt(x, y);
        return ((112 * qRed(c) - 94 * qGreen(c) - 18 * qBlue(c) + 128) >> 8) + 128;
    };
    // Here x counts bytes, not pixels, so callers multiply it by the bytes per pixel of their
    // plane. The line length is asked per plane, as it can differ between them.
    const auto at = [&](int plane, int x, int y) { return frame.bits(plane) + y * frame.bytesPerLine(plane) + x; };
    // Writes the low byte first. Callers shift an 8-bit sample up by 8, so luma 235 is stored as
    // the bytes 0x00, 0xEB.
    const auto put16 = [](uchar *to, int value) {
        to[0] = uchar(value & 0xff);
        to[1] = uchar(value >> 8);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = rgbAt(x, y);
            // True for the top-left pixel of each 2x2 block, so the formats with quarter-size
            // chroma write each chroma sample just once.
            const bool chromaSite = x % 2 == 0 && y % 2 == 0;
            switch (format) {
            case F::Format_BGRA8888:
            case F::Format_BGRX8888: {
                // The bytes are set one at a time in memory order, so the layout does not depend
                // on the byte order of the machine.
                uchar *p = at(0, 4 * x, y);
                p[0] = uchar(qBlue(c)), p[1] = uchar(qGreen(c)), p[2] = uchar(qRed(c)), p[3] = 255;
                break;
            }
            case F::Format_ARGB8888:
            case F::Format_XRGB8888: {
                uchar *p = at(0, 4 * x, y);
                p[0] = 255, p[1] = uchar(qRed(c)), p[2] = uchar(qGreen(c)), p[3] = uchar(qBlue(c));
                break;
            }
            case F::Format_RGBA8888:
            case F::Format_RGBX8888: {
                uchar *p = at(0, 4 * x, y);
                p[0] = uchar(qRed(c)), p[1] = uchar(qGreen(c)), p[2] = uchar(qBlue(c)), p[3] = 255;
                break;
            }
            case F::Format_ABGR8888:
            case F::Format_XBGR8888: {
                uchar *p = at(0, 4 * x, y);
                p[0] = 255, p[1] = uchar(qBlue(c)), p[2] = uchar(qGreen(c)), p[3] = uchar(qRed(c));
                break;
            }
            case F::Format_Y8:
                *at(0, x, y) = uchar(lum(x, y));
                break;
            case F::Format_Y16:
                put16(at(0, 2 * x, y), lum(x, y) << 8);
                break;
            case F::Format_YUV420P:
            case F::Format_YV12:
                *at(0, x, y) = uchar(lum(x, y));
                if (chromaSite) {
                    // YV12 keeps its Cr plane before its Cb plane, the reverse of YUV420P, so only
                    // the plane numbers change places.
                    const bool swapped = format == F::Format_YV12;
                    *at(swapped ? 2 : 1, x / 2, y / 2) = uchar(cb(x, y));
                    *at(swapped ? 1 : 2, x / 2, y / 2) = uchar(cr(x, y));
                }
                break;
            case F::Format_NV12:
            case F::Format_NV21:
                *at(0, x, y) = uchar(lum(x, y));
                if (chromaSite) {
                    const bool swapped = format == F::Format_NV21;
                    // Both chroma bytes share plane 1. As x is even, it is also the byte offset of
                    // the pair: pixel (6, 4) writes bytes 6 and 7 of row 2.
                    at(1, x, y / 2)[swapped ? 1 : 0] = uchar(cb(x, y));
                    at(1, x, y / 2)[swapped ? 0 : 1] = uchar(cr(x, y));
                }
                break;
            case F::Format_P010:
            case F::Format_P016:
                put16(at(0, 2 * x, y), lum(x, y) << 8);
                if (chromaSite) {
                    // The same pairs as in NV12 with two bytes per sample: pixel (6, 4) writes Cb
                    // to bytes 12 and 13 and Cr to bytes 14 and 15 of row 2.
                    put16(at(1, 2 * x, y / 2), cb(x, y) << 8);
                    put16(at(1, 2 * x + 2, y / 2), cr(x, y) << 8);
                }
                break;
            case F::Format_YUYV:
            case F::Format_UYVY: {
                // Two neighbouring pixels share four bytes: pixels 4 and 5 both use the group at
                // byte 8. In YUYV their luma goes to offsets 0 and 2, in UYVY to 1 and 3, and the
                // even pixel fills the chroma bytes between.
                uchar *quad = at(0, (x / 2) * 4, y);
                const bool yuyv = format == F::Format_YUYV;
                quad[(yuyv ? 0 : 1) + (x % 2) * 2] = uchar(lum(x, y));
                if (x % 2 == 0) {
                    quad[yuyv ? 1 : 0] = uchar(cb(x, y));
                    quad[yuyv ? 3 : 2] = uchar(cr(x, y));
                }
                break;
            }
            case F::Format_AYUV: {
                uchar *p = at(0, 4 * x, y);
                p[0] = 255, p[1] = uchar(lum(x, y)), p[2] = uchar(cb(x, y)), p[3] = uchar(cr(x, y));
                break;
            }
            // An unsupported format lands here at the first pixel. The frame is unmapped before
            // the function gives up on it.
            default:
                frame.unmap();
                return {};
            }
        }
    }
    frame.unmap();
    return frame;
}

} // namespace QrImages
