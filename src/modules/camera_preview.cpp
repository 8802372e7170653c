/*
 * Paints either the newest camera frame or a text on a black, rounded area; setting one clears the
 * other. The setters only store their value and call update(), and paintEvent() draws later, with
 * the corner marks last so that they lie over the picture.
 */
#include "modules/camera_preview.h"

#include "modules/app_theme.h"

#include <QPainter>
#include <QPainterPath>

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(240);
}

void CameraPreview::showImage(const QImage &image)
{
    m_image = image;
    m_message.clear();
    update();
}

void CameraPreview::showMessage(const QString &message)
{
    m_image = QImage();
    m_message = message;
    update();
}

QSize CameraPreview::sizeHint() const
{
    return {480, 360};
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::black);

    if (!m_image.isNull()) {
        // Fast scaling: a frame is painted up to 30 times a second and is
        // replaced before anyone could see a smoother edge.
        // Filled edge to edge and cropped, as phone cameras show it.
        QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 640x480 frame in an area of 400x600 is enlarged to 800x600; centring it leaves 200 px
        // cut off on the left and on the right.
        QRect target(QPoint(), fitted);
        target.moveCenter(rect().center());
        painter.drawImage(target, m_image);
    } else if (!m_message.isEmpty()) {
        painter.setPen(AppTheme::color(AppTheme::kWhite));
        painter.setFont(AppTheme::baseFont(20));
        painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
    // The marked square follows the shorter side, so it fits in either orientation: at 480x360 it
    // is about 223 px wide.
    const qreal side = qMin(width(), height()) * 0.62;
    QRectF area(0, 0, side, side);
    area.moveCenter(QRectF(rect()).center());
    paintCorners(painter, area);
}

void CameraPreview::paintCorners(QPainter &painter, const QRectF &area) const
{
    const qreal arm = area.width() / 6;
    QPen pen(AppTheme::color(AppTheme::kGreen), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF corners[] = {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()};
    // Two inward directions for each corner, in the same order as `corners`. At the top right the
    // stroke starts one arm to the left, runs to the corner and then goes down.
    const QPointF directions[][2] = {{{1, 0}, {0, 1}}, {{-1, 0}, {0, 1}}, {{-1, 0}, {0, -1}}, {{1, 0}, {0, -1}}};
    for (int i = 0; i < 4; ++i) {
        QPainterPath path(corners[i] + directions[i][0] * arm);
        path.lineTo(corners[i]);
        path.lineTo(corners[i] + directions[i][1] * arm);
        painter.drawPath(path);
    }
}
