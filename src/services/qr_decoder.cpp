#include "services/qr_decoder.h"

#include "services/video_frame_pixels.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

ZXing::ImageFormat zxingFormatOf(VideoFramePixels::Layout layout)
{
    switch (layout) {
    case VideoFramePixels::Layout::Lum:
        return ZXing::ImageFormat::Lum;
    case VideoFramePixels::Layout::XRGB:
        return ZXing::ImageFormat::XRGB;
    case VideoFramePixels::Layout::BGRX:
        return ZXing::ImageFormat::BGRX;
    case VideoFramePixels::Layout::RGBX:
        return ZXing::ImageFormat::RGBX;
    case VideoFramePixels::Layout::XBGR:
        return ZXing::ImageFormat::XBGR;
    }
    return ZXing::ImageFormat::None;
}

QStringList decodeView(const ZXing::ImageView &view)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);

    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

} // namespace

QStringList QrDecoder::decode(const QImage &image) const
{
    if (image.isNull())
        return {};
    // The reader wants luminance; one 8-bit grey copy is cheaper than letting
    // it convert every pixel of a colour frame itself.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return decodeView(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                       static_cast<int>(grey.bytesPerLine())));
}

QStringList QrDecoder::decode(const QVideoFrame &frame) const
{
    const VideoFramePixels pixels(frame);
    if (!pixels.isReadable())
        return {};
    const VideoFramePixels::Plane plane = pixels.brightness();
    // The plane as it lies in the mapped frame: the reader steps over the
    // colour bytes between two brightness values itself.
    return decodeView(ZXing::ImageView(plane.bits, plane.width, plane.height, zxingFormatOf(plane.layout),
                                       plane.rowStride, plane.pixelStride));
}
