/*
 * Connects a camera to the scanner and the preview. The capture session sends the camera's frames
 * to the video sink; the scanner watches that sink, passes pictures to the preview and reports
 * text it finds. onTextFound() then switches the camera off and emits scanned(). Whether the view
 * counts as stopped is the scanner's state, not the camera's.
 */
#include "modules/camera_scan_view.h"

#include "logging.h"
#include "modules/app_theme.h"
#include "modules/camera_preview.h"
#include "modules/custom_button.h"
#include "services/camera_frame_scanner.h"

#include <QCamera>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVBoxLayout>
#include <QVideoSink>

CameraScanView::CameraScanView(const QCameraDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_preview(new CameraPreview)
    , m_sink(new QVideoSink(this))
    , m_scanner(new CameraFrameScanner(this))
{
    setObjectName(QStringLiteral("cameraScanView"));
    log.init(QStringLiteral("CameraScanView"), QStringLiteral("initLog()"));

    auto *title = new QLabel(QStringLiteral("Ticket mit der Kamera scannen"));
    title->setFont(AppTheme::slabFont(22));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #37474F;"));

    auto *hint = new QLabel(QStringLiteral("QR-Code in den Rahmen halten"));
    hint->setObjectName(QStringLiteral("cameraHint"));
    hint->setFont(AppTheme::baseFont(18));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #6D757A;"));

    auto *close = new CustomButton(
        QStringLiteral("Schließen"), [this] { emit closeRequested(); }, AppTheme::color(AppTheme::kGrey),
        AppTheme::color(AppTheme::kWhite), true);
    close->setObjectName(QStringLiteral("cameraClose"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::kPagePadding, 8, AppTheme::kPagePadding, AppTheme::kPagePadding);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(m_preview, 1);
    layout->addWidget(hint);
    layout->addWidget(close);

    m_scanner->watch(m_sink);
    connect(m_scanner, &CameraFrameScanner::previewChanged, m_preview, &CameraPreview::showImage);
    connect(m_scanner, &CameraFrameScanner::textFound, this, &CameraScanView::onTextFound);
    // The pixel format goes to the log only; the user gets a plain message in place of the
    // picture.
    connect(m_scanner, &CameraFrameScanner::framesUnreadable, this, [this](const QString &pixelFormat) {
        log.infoWhenReady(QStringLiteral("Camera frames cannot be read: ") + pixelFormat);
        m_preview->showMessage(QStringLiteral("Das Kamerabild kann nicht gelesen werden."));
    });

    // Stays until the first frame, since showImage() clears the message.
    m_preview->showMessage(QStringLiteral("Kamera wird gestartet …"));
    if (device.isNull())
        return;
    m_camera = std::make_unique<QCamera>(device);
    m_session = std::make_unique<QMediaCaptureSession>();
    // The session takes ownership of neither part: the camera belongs to m_camera, and the sink to
    // this widget as its parent.
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        log.infoWhenReady(QStringLiteral("Camera error: ") + text);
        m_preview->showMessage(QStringLiteral("Die Kamera ist nicht verfügbar."));
    });
    // Started last, when the sink, the scanner and the error handler are connected, so that no
    // early frame or error is missed.
    m_camera->start();
}

CameraScanView::~CameraScanView()
{
    stopCamera();
}

QSize CameraScanView::sizeHint() const
{
    return {520, 560};
}

bool CameraScanView::cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

void CameraScanView::stop()
{
    // From here on isStopped() is meant to hold, and onTextFound() drops a text that still arrives
    // from a frame already under way.
    m_scanner->stop();
    stopCamera();
}

bool CameraScanView::isStopped() const
{
    return m_scanner->isStopped();
}

void CameraScanView::onTextFound(const QString &text)
{
    if (isStopped())
        return;
    // The camera is off before anyone hears of the text, and the signal comes last: a receiver may
    // close the view, and nothing here touches it afterwards.
    stopCamera();
    emit scanned(text);
}

void CameraScanView::stopCamera()
{
    // There is no camera when the view was made with a null device. Calling this twice, by stop()
    // and then by the destructor, does no harm, as stopping an inactive camera changes nothing.
    if (m_camera)
        m_camera->stop();
}
