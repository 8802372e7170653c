#include "services/camera_frame_scanner.h"

#include "services/qr_decoder.h"

#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

CameraFrameScanner::CameraFrameScanner(QObject *parent)
    : QObject(parent)
{
    connect(&m_converting, &QFutureWatcher<QImage>::finished, this, &CameraFrameScanner::onConverted);
    connect(&m_decoding, &QFutureWatcher<QStringList>::finished, this, &CameraFrameScanner::onDecoded);
}

CameraFrameScanner::~CameraFrameScanner()
{
    // The workers use only their own copies, but their results would reach
    // watchers that are gone: let them finish first.
    m_converting.waitForFinished();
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
    m_found = false;
}

void CameraFrameScanner::offerFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    if (m_converting.isRunning())
        m_waitingFrame = frame;
    else
        startConverting(frame);
}

void CameraFrameScanner::startConverting(const QVideoFrame &frame)
{
    // toImage() maps the frame and converts its pixel format: for a camera's
    // YUV frames that is several milliseconds per frame.
    m_converting.setFuture(QtConcurrent::run([frame] { return frame.toImage(); }));
}

void CameraFrameScanner::onConverted()
{
    const QImage image = m_converting.result();
    if (!image.isNull()) {
        emit previewChanged(image);
        if (!m_found) {
            if (m_decoding.isRunning())
                m_waitingImage = image;
            else
                startDecoding(image);
        }
    }
    if (m_waitingFrame.isValid()) {
        const QVideoFrame next = m_waitingFrame;
        m_waitingFrame = QVideoFrame();
        startConverting(next);
    }
}

void CameraFrameScanner::startDecoding(const QImage &image)
{
    m_decoding.setFuture(QtConcurrent::run([image] { return QrDecoder().decode(image); }));
}

void CameraFrameScanner::onDecoded()
{
    const QStringList texts = m_decoding.result();
    if (m_found)
        return;
    if (!texts.isEmpty()) {
        m_found = true;
        m_waitingImage = QImage();
        emit textFound(texts.first());
        return;
    }
    if (!m_waitingImage.isNull()) {
        const QImage next = m_waitingImage;
        m_waitingImage = QImage();
        startDecoding(next);
    }
}
