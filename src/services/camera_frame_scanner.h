#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>

class QVideoSink;

// Turns the frames a video sink shows into preview pictures and reads QR
// codes from them. Both the conversion of a frame and the decoding run on
// worker threads, so the UI thread only hands frames over and paints. Each
// stage holds one job in flight and, while busy, only the newest waiting
// input: a slow decoder never builds a queue, and the preview stays live
// while a frame is being decoded. Reports the first text found once, then
// ignores frames until `resume()`.
class CameraFrameScanner : public QObject
{
    Q_OBJECT
public:
    explicit CameraFrameScanner(QObject *parent = nullptr);
    ~CameraFrameScanner() override;

    // Follows the frames of `sink` (the capture session's, or a test's).
    void watch(QVideoSink *sink);
    // Takes frames again after a result.
    void resume();

signals:
    void previewChanged(const QImage &image);
    void textFound(const QString &text);

private:
    void offerFrame(const QVideoFrame &frame);
    void startConverting(const QVideoFrame &frame);
    void onConverted();
    void startDecoding(const QImage &image);
    void onDecoded();

    QPointer<QVideoSink> m_sink;
    QFutureWatcher<QImage> m_converting;
    QFutureWatcher<QStringList> m_decoding;
    QVideoFrame m_waitingFrame;
    QImage m_waitingImage;
    bool m_found = false;
};
