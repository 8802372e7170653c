#pragma once

#include "logging.h"

#include <QCameraDevice>
#include <QWidget>

#include <memory>

class CameraFrameScanner;
class CameraPreview;
class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The body of the camera sheet: the live preview, a hint and "Schließen".
// It runs the camera while it exists and reports the first code it reads
// with `scanned` (the camera stops then); "Schließen" asks for the sheet to
// close with `closeRequested`. Built without a device it shows no camera
// and takes frames only through `videoSink()`, which is how tests feed it.
class CameraScanView : public QWidget
{
    Q_OBJECT
public:
    explicit CameraScanView(const QCameraDevice &device, QWidget *parent = nullptr);
    ~CameraScanView() override;

    QVideoSink *videoSink() const { return m_sink; }
    CameraPreview *preview() const { return m_preview; }

    QSize sizeHint() const override;

    // Whether this machine has a camera at all.
    static bool cameraAvailable();

    // The sheet is closing: the camera stops and no code is reported any
    // more, not even one being read right now.
    void stop();
    bool isStopped() const;

signals:
    void scanned(const QString &text);
    void closeRequested();

private:
    void onTextFound(const QString &text);
    void stopCamera();

    ClassLog log;
    CameraPreview *m_preview;
    QVideoSink *m_sink;
    CameraFrameScanner *m_scanner;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
};
