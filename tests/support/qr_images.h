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
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
            .setEncoding(ZXing::CharacterSet::UTF8)
            .setMargin(0)
            .encode(text.toStdWString(), 0, 0);
    const int quiet = 4;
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
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    return scene;
}

// Every pixel moved by up to ±`amount` grey levels, from a fixed seed.
inline QImage withNoise(const QImage &source, int amount)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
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
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(source.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), source.constScanLine(y),
                    static_cast<size_t>(source.width()) * 4);
    frame.unmap();
    return frame;
}

} // namespace QrImages
