#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>

class QVideoSink;

// Turns the frames a video sink shows into preview pictures and reads QR
// codes from them. Both run on worker threads straight from the mapped
// frame, so the UI thread only hands frames over and paints. Each stage
// holds one job in flight and, while busy, only the newest waiting frame: a
// slow decoder never builds a queue, and the preview stays live while a
// frame is being decoded. Reports the first text found once, then ignores
// frames until `resume()`; after `stop()` it reports nothing any more.
class CameraFrameScanner : public QObject
{
    Q_OBJECT
public:
    // The preview is made at most this wide.
    static constexpr int kPreviewWidth = 640;

    explicit CameraFrameScanner(QObject *parent = nullptr);
    ~CameraFrameScanner() override;

    // Follows the frames of `sink` (the capture session's, or a test's).
    void watch(QVideoSink *sink);
    // Takes frames again after a result.
    void resume();
    // For good: no frame is taken and no result reported from here on, also
    // of a frame that is being read right now.
    void stop();
    bool isStopped() const { return m_stopped; }

signals:
    void previewChanged(const QImage &image);
    void textFound(const QString &text);
    // The camera sends frames in a form this reader cannot read (said once).
    void framesUnreadable(const QString &pixelFormat);

private:
    void offerFrame(const QVideoFrame &frame);
    void startPreview(const QVideoFrame &frame);
    void onPreviewMade();
    void startDecoding(const QVideoFrame &frame);
    void onDecoded();

    QPointer<QVideoSink> m_sink;
    QFutureWatcher<QImage> m_previewing;
    QFutureWatcher<QStringList> m_decoding;
    QVideoFrame m_previewFrame;
    QVideoFrame m_waitingFrame;
    QVideoFrame m_waitingForDecoder;
    bool m_found = false;
    bool m_stopped = false;
    bool m_unreadableSaid = false;
};
