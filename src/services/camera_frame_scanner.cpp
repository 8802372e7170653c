/*
 * Passes video frames through two stages, each with one worker job at a time: a frame becomes a
 * preview picture first, and only a frame whose preview succeeded goes on to the QR decoder. The
 * watchers bring the results back to this object's thread, where the flags and waiting frames are
 * changed, so they need no lock.
 */
#include "services/camera_frame_scanner.h"

#include "services/qr_decoder.h"
#include "services/video_frame_pixels.h"

#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

CameraFrameScanner::CameraFrameScanner(QObject *parent)
    : QObject(parent)
{
    // Connected before a future is set, so that even a job that ends at once is noticed.
    connect(&m_previewing, &QFutureWatcher<QImage>::finished, this, &CameraFrameScanner::onPreviewMade);
    connect(&m_decoding, &QFutureWatcher<QStringList>::finished, this, &CameraFrameScanner::onDecoded);
}

CameraFrameScanner::~CameraFrameScanner()
{
    // The workers use only their own copies, but their results would reach
    // watchers that are gone: let them finish first.
    m_previewing.waitForFinished();
    m_decoding.waitForFinished();
}

void CameraFrameScanner::watch(QVideoSink *sink)
{
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &CameraFrameScanner::offerFrame);
}

void CameraFrameScanner::resume()
{
    if (!m_stopped)
        m_found = false;
}

void CameraFrameScanner::stop()
{
    m_stopped = true;
    watch(nullptr);
    // Frames hold the camera's buffers: let them go at once.
    m_waitingFrame = QVideoFrame();
    m_waitingForDecoder = QVideoFrame();
}

void CameraFrameScanner::offerFrame(const QVideoFrame &frame)
{
    if (m_stopped || !frame.isValid())
        return;
    // A newer frame replaces the waiting one: if frames 2, 3 and 4 arrive while 1 is in work, 4
    // comes next and 2 and 3 are dropped.
    if (m_previewing.isRunning())
        m_waitingFrame = frame;
    else
        startPreview(frame);
}

void CameraFrameScanner::startPreview(const QVideoFrame &frame)
{
    // The decoder gets this frame itself, not the scaled preview.
    m_previewFrame = frame;
    m_previewing.setFuture(
        QtConcurrent::run([frame] { return VideoFramePixels(frame).preview(CameraFrameScanner::kPreviewWidth); }));
}

void CameraFrameScanner::onPreviewMade()
{
    const QImage image = m_previewing.result();
    const QVideoFrame frame = std::exchange(m_previewFrame, QVideoFrame());
    if (m_stopped)
        return;
    if (image.isNull()) {
        if (!m_unreadableSaid) {
            m_unreadableSaid = true;
            emit framesUnreadable(QVideoFrameFormat::pixelFormatToString(frame.pixelFormat()));
        }
    } else {
        emit previewChanged(image);
        // After a hit the preview goes on, only decoding pauses.
        if (!m_found) {
            if (m_decoding.isRunning())
                m_waitingForDecoder = frame;
            else
                startDecoding(frame);
        }
    }
    if (m_waitingFrame.isValid())
        startPreview(std::exchange(m_waitingFrame, QVideoFrame()));
}

void CameraFrameScanner::startDecoding(const QVideoFrame &frame)
{
    m_decoding.setFuture(QtConcurrent::run([frame] { return QrDecoder().decode(frame); }));
}

void CameraFrameScanner::onDecoded()
{
    const QStringList texts = m_decoding.result();
    // A code read from a frame taken before the sheet was closed stays unsaid.
    if (m_found || m_stopped)
        return;
    if (!texts.isEmpty()) {
        // Set before the signal, so a receiver that calls resume() at once is not overruled.
        m_found = true;
        // A frame left here would be decoded after a later resume() and could report an old code.
        m_waitingForDecoder = QVideoFrame();
        emit textFound(texts.first());
        return;
    }
    if (m_waitingForDecoder.isValid())
        startDecoding(std::exchange(m_waitingForDecoder, QVideoFrame()));
}
