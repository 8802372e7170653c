/*
 * Reads strictly as PNG: other data or a missing resource gives a null image.
 */
#include "modules/bundled_image.h"

#include <QImageReader>

namespace BundledImage {

QImage readPng(const QString &resourcePath)
{
    QImageReader reader(resourcePath, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace BundledImage
