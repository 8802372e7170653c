// Camera scanning on this machine: how many 1280×720 frames the QR reader
// gets through per second, and how long the UI thread is held up at most
// while the camera sheet runs at 30 frames a second (the goal: never more
// than one 60 Hz frame, 16 ms). Frames come from a video source of our own
// (a code turned on a grey background, and frames without any code, which
// cost the reader the most).
#include "modules/app_theme.h"
#include "modules/camera_scan_view.h"
#include "qr_images.h"
#include "services/qr_decoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVideoSink>

#include <cstdio>

namespace {

const QSize kFrameSize(1280, 720);
const QString kTicket = QStringLiteral("https://checkin.vantora.example/checkin/v-1001?type=main");

double framesPerSecond(const QImage &frame, int rounds)
{
    QrDecoder decoder;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        decoder.decode(frame);
    return rounds * 1000.0 / double(timer.elapsed());
}

// Feeds `frame` at 30 fps for `milliseconds` and returns the longest gap
// between two turns of the UI thread's event loop, in ms.
double longestStall(CameraScanView &view, const QVideoFrame &frame, int milliseconds)
{
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] { view.videoSink()->setVideoFrame(frame); });
    feeder.start(33);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        // The loop itself waits up to 5 ms for events: count only the excess.
        longest = std::max(longest, now - last);
        last = now;
    }
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::install(app);

    const QImage withCode = QrImages::onBackground(QrImages::render(kTicket, 6), kFrameSize, 20);
    QImage withoutCode(kFrameSize, QImage::Format_RGB32);
    withoutCode.fill(QColor(0x8a, 0x8f, 0x92));
    const QImage noisy = QrImages::withNoise(withoutCode, 60);

    std::printf("QR reader, 1280x720 frames, one thread:\n");
    std::printf("  with a code (turned 20 deg):  %6.1f frames/s\n", framesPerSecond(withCode, 40));
    std::printf("  plain frame without a code:  %6.1f frames/s\n", framesPerSecond(withoutCode, 40));
    std::printf("  noisy frame without a code:  %6.1f frames/s\n", framesPerSecond(noisy, 20));

    CameraScanView view{QCameraDevice()};
    view.resize(view.sizeHint());
    view.show();
    // Without a code the sheet keeps decoding every frame it can: the worst
    // case for the UI thread.
    const double stall = longestStall(view, QrImages::frameOf(noisy), 5000);
    std::printf("UI thread, camera sheet at 30 fps for 5 s: longest stall %.1f ms (goal: at most 16 ms)\n", stall);
    return 0;
}
