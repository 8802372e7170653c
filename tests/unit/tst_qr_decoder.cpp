// Reading QR codes from pictures: the tickets a camera sees are turned,
// small, noisy, and sit on a background.

#include "qr_images.h"
#include "services/qr_decoder.h"
#include "test_main.h"

#include <QTest>

class TstQrDecoder : public QObject
{
    Q_OBJECT

private slots:
    void readsCodes_data();
    void readsCodes();
    void findsEveryCodeInOnePicture();
    void findsNothingWithoutCode_data();
    void findsNothingWithoutCode();
};

static const QString kTicket = QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=main");
static const QString kEscortTicket =
    QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=escort&escortNumber=2");

void TstQrDecoder::readsCodes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("expected");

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
    QTest::newRow("umlauts") << QrImages::render(QStringLiteral("Gästeliste Köln – Eingang Süd"))
                             << QStringLiteral("Gästeliste Köln – Eingang Süd");
}

void TstQrDecoder::readsCodes()
{
    QFETCH(QImage, image);
    QFETCH(QString, expected);
    QCOMPARE(QrDecoder().decode(image), QStringList{expected});
}

void TstQrDecoder::findsEveryCodeInOnePicture()
{
    const QImage first = QrImages::render(kTicket, 5);
    const QImage second = QrImages::render(kEscortTicket, 5);
    QImage scene(first.width() + second.width() + 80, qMax(first.height(), second.height()) + 40,
                 QImage::Format_RGB32);
    scene.fill(Qt::white);
    QPainter painter(&scene);
    painter.drawImage(20, 20, first);
    painter.drawImage(first.width() + 60, 20, second);
    painter.end();

    QStringList texts = QrDecoder().decode(scene);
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
    QTest::newRow("noise only") << QrImages::withNoise(grey, 120);
    // Half of the code covered: a torn ticket must not yield a wrong text.
    QImage torn = QrImages::render(kTicket, 6);
    QPainter(&torn).fillRect(0, torn.height() / 2, torn.width(), torn.height() / 2, Qt::white);
    QTest::newRow("half a code") << torn;
}

void TstQrDecoder::findsNothingWithoutCode()
{
    QFETCH(QImage, image);
    QVERIFY(QrDecoder().decode(image).isEmpty());
}

VANTORA_TEST_GUILESS_MAIN(TstQrDecoder)
#include "tst_qr_decoder.moc"
