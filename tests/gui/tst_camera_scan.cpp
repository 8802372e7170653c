// The camera sheet fed by a video source of the test's own: frames are
// decoded off the UI thread and one code is reported once.

#include "modules/app_theme.h"
#include "modules/camera_preview.h"
#include "modules/camera_scan_view.h"
#include "modules/custom_button.h"
#include "qr_images.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

// Pushes prepared images as video frames into the sink of a CameraScanView and watches its signals
// and its preview. Each case builds its own view on a null camera device; the two scan cases
// attach their spy before the first frame and then share one feeding helper, which runs the event
// loop between frames so that decoded results can arrive. Expected results are polled for, absent
// ones are checked after a fixed wait.
class TstCameraScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportsTheFirstCodeOnce();
    void framesWithoutCodeOnlyUpdateThePreview();
    void closeAsksToClose();

private:
    static void feed(CameraScanView &view, const QImage &image, int times);
};

static const QString kTicket = QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=main");

void TstCameraScan::initTestCase()
{
    AppTheme::initResources();
}

// A QVERIFY that fails in here leaves this helper alone: the calling case is marked as failed but
// runs on.
void TstCameraScan::feed(CameraScanView &view, const QImage &image, int times)
{
    const QVideoFrame frame = QrImages::frameOf(image);
    QVERIFY(frame.isValid());
    for (int i = 0; i < times; ++i) {
        view.videoSink()->setVideoFrame(frame);
        QTest::qWait(5);
    }
}

void TstCameraScan::reportsTheFirstCodeOnce()
{
    // With round brackets this line would declare a function instead of a view.
    CameraScanView view{QCameraDevice()};
    view.show();
    QSignalSpy scanned(&view, &CameraScanView::scanned);
    const QSize camera(1280, 720);
    QImage empty(camera, QImage::Format_RGB32);
    empty.fill(Qt::darkGray);

    feed(view, empty, 3);
    feed(view, QrImages::onBackground(QrImages::render(kTicket, 6), camera, 10), 30);
    QTRY_COMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().first().toString(), kTicket);

    // The same code stays in front of the camera: still one result.
    feed(view, QrImages::onBackground(QrImages::render(kTicket, 6), camera), 20);
    // There is no event to wait for when nothing should come, so a late second report gets 300 ms
    // to show up before the count is compared.
    QTest::qWait(300);
    QCOMPARE(scanned.size(), 1);
}

void TstCameraScan::framesWithoutCodeOnlyUpdateThePreview()
{
    CameraScanView view{QCameraDevice()};
    view.show();
    QSignalSpy scanned(&view, &CameraScanView::scanned);
    QCOMPARE(view.preview()->message(), QStringLiteral("Kamera wird gestartet …"));

    QImage empty(640, 480, QImage::Format_RGB32);
    empty.fill(Qt::darkGray);
    feed(view, empty, 10);
    QTRY_VERIFY(view.preview()->hasImage());
    QTest::qWait(200);
    QCOMPARE(scanned.size(), 0);
}

void TstCameraScan::closeAsksToClose()
{
    CameraScanView view{QCameraDevice()};
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy closeRequested(&view, &CameraScanView::closeRequested);
    auto *close = view.findChild<CustomButton *>(QStringLiteral("cameraClose"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Schließen"));
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(closeRequested.size(), 1);
}

VANTORA_TEST_MAIN(TstCameraScan)
#include "tst_camera_scan.moc"
