#pragma once

#include <QImage>
#include <QString>

// The app's own PNG pictures (the login screen's artwork), read with Qt's
// built-in PNG reader. Left to find a reader itself, QImageReader first
// asks every image-format plugin installed (WebP, TIFF, MNG, JPEG 2000, ...),
// which loads each of them and its library into the process: time and
// memory that a start does not need to spend.
namespace BundledImage {

QImage readPng(const QString &resourcePath);

} // namespace BundledImage
