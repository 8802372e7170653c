// Reading QR codes from pictures: the tickets a camera sees are turned,
// small, noisy, and sit on a background.

#include "qr_images.h"
#include "services/qr_decoder.h"
#include "services/video_frame_pixels.h"
#include "test_main.h"

#include <QPainter>
#include <QTest>
#include <QVideoFrame>

#include <cstring>

// Draws QR codes into pictures and video frames and compares the texts QrDecoder gives back. The
// picture tests vary angle, size and noise; the frame tests put a scene into each pixel format of
// one shared list and also check the preview that VideoFramePixels makes. Input without a readable
// code must give an empty list, not a wrong text.
class TstQrDecoder : public QObject
{
    Q_OBJECT

private slots:
    void readsCodes_data();
    void readsCodes();
    void findsEveryCodeInOnePicture();
    void findsNothingWithoutCode_data();
    void findsNothingWithoutCode();
    void readsFramesInEveryCameraFormat_data();
    void readsFramesInEveryCameraFormat();
    void previewOfAFrameShowsItsColours_data();
    void previewOfAFrameShowsItsColours();
    void framesItCannotReadGiveNothing();
};

static const QString kTicket = QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=main");
static const QString kEscortTicket =
    QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=escort&escortNumber=2");

void TstQrDecoder::readsCodes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("expected");

    // The codes are placed on a picture of this size, so most rows also require finding the code
    // before reading it.
    const QSize camera(1280, 720);
    QTest::newRow("plain") << QrImages::render(kTicket) << kTicket;
    QTest::newRow("escort query") << QrImages::onBackground(QrImages::render(kEscortTicket, 6), camera)
                                  << kEscortTicket;
    QTest::newRow("turned 90°") << QrImages::onBackground(QrImages::render(kTicket, 6), camera, 90) << kTicket;
    QTest::newRow("turned 25°") << QrImages::onBackground(QrImages::render(kTicket, 6), camera, 25) << kTicket;
    QTest::newRow("upside down") << QrImages::onBackground(QrImages::render(kTicket, 6), camera, 180) << kTicket;
    QTest::newRow("small, 2 px modules") << QrImages::onBackground(QrImages::render(kTicket, 2), camera) << kTicket;
    QTest::newRow("noise") << QrImages::withNoise(QrImages::onBackground(QrImages::render(kTicket, 5), camera), 50)
                           << kTicket;
    // Letters outside ASCII and the long dash must come back unchanged, which depends on the right
    // text encoding.
    QTest::newRow("umlauts") << QrImages::render(QStringLiteral("Gästeliste Köln – Eingang Süd"))
                             << QStringLiteral("Gästeliste Köln – Eingang Süd");
}

void TstQrDecoder::readsCodes()
{
    QFETCH(QImage, image);
    QFETCH(QString, expected);
    // The whole list is compared, so a code reported twice fails as well as one that is missed.
    QCOMPARE(QrDecoder().decode(image), QStringList{expected});
}

void TstQrDecoder::findsEveryCodeInOnePicture()
{
    const QImage first = QrImages::render(kTicket, 5);
    const QImage second = QrImages::render(kEscortTicket, 5);
    // Leaves 20 pixels around the codes and 40 between them: the second starts at first.width() +
    // 60, and 20 of the 80 extra pixels remain on its right.
    QImage scene(first.width() + second.width() + 80, qMax(first.height(), second.height()) + 40,
                 QImage::Format_RGB32);
    scene.fill(Qt::white);
    QPainter painter(&scene);
    painter.drawImage(20, 20, first);
    painter.drawImage(first.width() + 60, 20, second);
    painter.end();

    QStringList texts = QrDecoder().decode(scene);
    // Both lists are sorted because the order in which codes are found is not part of what is
    // tested.
    texts.sort();
    QStringList expected{kTicket, kEscortTicket};
    expected.sort();
    QCOMPARE(texts, expected);
}

void TstQrDecoder::findsNothingWithoutCode_data()
{
    QTest::addColumn<QImage>("image");
    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    QTest::newRow("null image") << QImage();
    QTest::newRow("empty scene") << grey;
    // Stronger noise than in the readable row, 120 against 50, with no code beneath it.
    QTest::newRow("noise only") << QrImages::withNoise(grey, 120);
    // Half of the code covered: a torn ticket must not yield a wrong text.
    QImage torn = QrImages::render(kTicket, 6);
    // The temporary painter ends with this statement, so the image is free again before it goes
    // into the table. QR error correction restores about 30 percent at its highest level, so a
    // code with half its area blank cannot be recovered.
    QPainter(&torn).fillRect(0, torn.height() / 2, torn.width(), torn.height() / 2, Qt::white);
    QTest::newRow("half a code") << torn;
}

void TstQrDecoder::findsNothingWithoutCode()
{
    QFETCH(QImage, image);
    QVERIFY(QrDecoder().decode(image).isEmpty());
}

namespace {
using Format = QVideoFrameFormat::PixelFormat;
// Qt 6.4 allocates its own YUV422P and YUV420P10 frames with the 8-bit 4:2:0
// layout, unlike the frames a camera back end delivers: those two formats
// cannot be made here.
const QList<Format> kCameraFormats = {
    Format::Format_BGRA8888, Format::Format_BGRX8888, Format::Format_ARGB8888, Format::Format_XRGB8888,
    Format::Format_RGBA8888, Format::Format_RGBX8888, Format::Format_ABGR8888, Format::Format_XBGR8888,
    Format::Format_Y8,       Format::Format_Y16,      Format::Format_YUV420P,  Format::Format_YV12,
    Format::Format_NV12,     Format::Format_NV21,     Format::Format_P010,     Format::Format_P016,
    Format::Format_YUYV,     Format::Format_UYVY,     Format::Format_AYUV,
};
// Colour formats whose preview shows colour; the others show grey.
bool previewInColour(Format format)
{
    // Y8 and Y16 carry no colour at all; P010, P016 and AYUV do, yet their preview is expected in
    // grey. A format added to the list above is expected in colour unless it is named here.
    switch (format) {
    case Format::Format_Y8:
    case Format::Format_Y16:
    case Format::Format_P010:
    case Format::Format_P016:
    case Format::Format_AYUV:
        return false;
    default:
        return true;
    }
}
} // namespace

void TstQrDecoder::readsFramesInEveryCameraFormat_data()
{
    // The format travels through the table as an int and is cast back in the tests.
    QTest::addColumn<int>("format");
    for (Format format : kCameraFormats)
        QTest::newRow(qPrintable(QVideoFrameFormat::pixelFormatToString(format))) << int(format);
}

void TstQrDecoder::readsFramesInEveryCameraFormat()
{
    QFETCH(int, format);
    // Turned by 20 degrees, so the code's edges do not run along the rows of the frame.
    const QImage scene = QrImages::onBackground(QrImages::render(kTicket, 5), QSize(1280, 720), 20);
    const QVideoFrame frame = QrImages::frameIn(scene, Format(format));
    QVERIFY(frame.isValid());
    QCOMPARE(QrDecoder().decode(frame), QStringList {kTicket});
    // Nothing of the frame was changed, and it can be read again at once.
    QCOMPARE(QrDecoder().decode(frame), QStringList {kTicket});

    // The same format with an even area and no code: a wrong reading of the memory must not
    // produce a text either.
    QImage empty(1280, 720, QImage::Format_RGB32);
    empty.fill(QColor(0x8a, 0x8f, 0x92));
    QVERIFY(QrDecoder().decode(QrImages::frameIn(empty, Format(format))).isEmpty());
}

void TstQrDecoder::previewOfAFrameShowsItsColours_data()
{
    // Called as a plain function, it adds the same column and rows to the table of this test.
    readsFramesInEveryCameraFormat_data();
}

void TstQrDecoder::previewOfAFrameShowsItsColours()
{
    QFETCH(int, format);
    // Four coloured quarters.
    QImage scene(1280, 720, QImage::Format_RGB32);
    // Order of the quarters: top left, top right, bottom left, bottom right, from i % 2 as column
    // and i / 2 as row.
    const QList<QColor> colours = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200),
                                   QColor(230, 230, 230)};
    QPainter painter(&scene);
    for (int i = 0; i < 4; ++i)
        painter.fillRect((i % 2) * 640, (i / 2) * 360, 640, 360, colours[i]);
    painter.end();

    const VideoFramePixels pixels(QrImages::frameIn(scene, Format(format)));
    QVERIFY(pixels.isReadable());
    const QImage preview = pixels.preview(640);
    QCOMPARE(preview.size(), QSize(640, 360));
    for (int i = 0; i < 4; ++i) {
        // Half scale, so each quarter is 320 x 180 pixels and this is its centre; i = 3 gives
        // (480, 270). Away from the edges, neither scaling nor shared chroma samples mix in a
        // neighbour's colour.
        const QColor shown = preview.pixelColor((i % 2) * 320 + 160, (i / 2) * 180 + 90);
        // Grey previews show the brightness as the frame holds it.
        const QColor c = colours[i];
        // Luma in video range, where black is 16 and white 235. For (200, 40, 40) the sum is
        // 19488, shifted to 76, plus 16 gives 92. The light quarter gives 214 instead of 230, more
        // than the tolerance of 12, so a preview stretched to full range would fail.
        const int brightness = ((66 * c.red() + 129 * c.green() + 25 * c.blue() + 128) >> 8) + 16;
        const QColor wanted = previewInColour(Format(format)) ? c : QColor(brightness, brightness, brightness);
        const auto near = [](int a, int b) { return qAbs(a - b) <= 12; };
        QVERIFY2(near(shown.red(), wanted.red()) && near(shown.green(), wanted.green())
                     && near(shown.blue(), wanted.blue()),
                 qPrintable(QStringLiteral("quarter %1: %2 instead of %3").arg(i).arg(shown.name(), wanted.name())));
    }
}

void TstQrDecoder::framesItCannotReadGiveNothing()
{
    // A frame whose memory is too small for its format: Qt's own YUV420P10
    // frame, with room for 8-bit samples only.
    const QVideoFrame shortFrame(QVideoFrameFormat(QSize(64, 48), Format::Format_YUV420P10));
    QVERIFY(!VideoFramePixels(shortFrame).isReadable());
    QVERIFY(QrDecoder().decode(shortFrame).isEmpty());
    // Qt's own YUV422P frame has less chroma than the format needs: grey.
    QVideoFrame halfChroma(QVideoFrameFormat(QSize(64, 48), Format::Format_YUV422P));
    QVERIFY(halfChroma.map(QVideoFrame::WriteOnly));
    // Plane 0 holds the brightness. The chroma planes are not written, and the preview must still
    // show the plain value 120.
    std::memset(halfChroma.bits(0), 120, size_t(halfChroma.mappedBytes(0)));
    // The write mapping has to end before the preview can map the frame for reading.
    halfChroma.unmap();
    const QImage preview = VideoFramePixels(halfChroma).preview(640);
    QCOMPARE(preview.pixelColor(10, 10), QColor(120, 120, 120));

    // A texture the camera back end keeps on the GPU has no bytes to read.
    const QVideoFrame texture(QVideoFrameFormat(QSize(64, 48), Format::Format_SamplerExternalOES));
    QVERIFY(!VideoFramePixels(texture).isReadable());
    // Without bytes to read, the preview is a null image, not a blank one of the right size.
    QVERIFY(VideoFramePixels(texture).preview(640).isNull());
    QVERIFY(QrDecoder().decode(texture).isEmpty());
    QVERIFY(QrDecoder().decode(QVideoFrame()).isEmpty());
}

VANTORA_TEST_GUILESS_MAIN(TstQrDecoder)
#include "tst_qr_decoder.moc"
