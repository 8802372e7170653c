#include "services/qr_decoder.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

QStringList QrDecoder::decode(const QImage &image) const
{
    if (image.isNull())
        return {};
    // The reader wants luminance; one 8-bit grey copy is cheaper than letting
    // it convert every pixel of a colour frame itself.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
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
