#pragma once

#include <QImage>
#include <QWidget>

// The live picture of the camera: the newest frame, filling the area and
// cropped at its edges, with a frame of four corners that shows where to hold
// the code. Until the first frame arrives it shows `message`.
class CameraPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);

    void showImage(const QImage &image);
    void showMessage(const QString &message);
    QString message() const { return m_message; }
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCorners(QPainter &painter, const QRectF &area) const;

    QImage m_image;
    QString m_message;
};
