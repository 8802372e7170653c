/*
 * Paints the frame of the login page and places the logo and the caller's form on it. LoginCanvas
 * draws band, tint and panel, while the constructor lays out the child widgets above them. Both
 * sides take their heights from kBandHeight and kPanelTop, so the painting and the layout have to
 * change together. The canvas sits in a scroll area, so the picture moves with the form.
 */
#include "pages/login_layout.h"

#include "modules/app_theme.h"
#include "modules/bundled_image.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPanelRadius = 28;

// The photo of the header band, soft: it is bundled small (120×80), and
// drawn scaled up smoothly, which blurs it evenly.
const QImage &smallPhoto()
{
    // Read once, on first use, because every repaint asks for it.
    static const QImage photo = BundledImage::readPng(QStringLiteral(":/assets/images/orlanthe-461808-unsplash.png"));
    return photo;
}

// Draws the band and the white panel behind the logo and the form.
class LoginCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Painted back to front. The panel begins at 270 and the band ends at 330, so the panel has to
    // come last to cover the band's lower 60 pixels.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF band(0, 0, width(), LoginLayout::kBandHeight);
        const QImage &photo = smallPhoto();
        if (!photo.isNull()) {
            // Cover the band, cropping the photo's overflow evenly.
            const QSizeF scaled = QSizeF(photo.size()).scaled(band.size(), Qt::KeepAspectRatioByExpanding);
            // On a band of 400×330 the 120×80 photo grows by 4.125 to 495×330, so the target
            // starts at x = 200 - 247.5 = -47.5 and y = 0.
            const QRectF target(band.center().x() - scaled.width() / 2, band.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            // The saved state is restored after the photo, or the clip would cut off the panel
            // below the band.
            painter.save();
            painter.setClipRect(band);
            painter.drawImage(target, photo);
            painter.restore();
        }
        QColor tint = QColor::fromRgba(AppTheme::kGreen);
        tint.setAlphaF(0.78);
        painter.fillRect(band, tint);

        QPainterPath panel;
        const qreal top = LoginLayout::kPanelTop;
        // Runs clockwise from the bottom left; each quadTo() takes the square corner as its
        // control point.
        panel.moveTo(0, height());
        panel.lineTo(0, top + kPanelRadius);
        panel.quadTo(0, top, kPanelRadius, top);
        panel.lineTo(width() - kPanelRadius, top);
        panel.quadTo(width(), top, width(), top + kPanelRadius);
        panel.lineTo(width(), height());
        panel.closeSubpath();
        painter.fillPath(panel, Qt::white);
    }
};

} // namespace

LoginLayout::LoginLayout(QWidget *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_scrollArea(new QScrollArea(this))
{
    setObjectName(QStringLiteral("LoginLayout"));
    // Made without a parent: setWidget() below gives the canvas to the scroll area, which then
    // owns it.
    auto *canvas = new LoginCanvas;
    canvas->setObjectName(QStringLiteral("loginCanvas"));
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *logo = new QLabel(canvas);
    logo->setObjectName(QStringLiteral("loginLogo"));
    const QPixmap logoImage = QPixmap::fromImage(
        BundledImage::readPng(QStringLiteral(":/assets/images/vantora-default-rebrush-inverted.png")));
    if (!logoImage.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // Scaled in device pixels and then marked with the ratio: at a ratio of 2 the pixmap has
        // 420 pixels and still appears 210 wide.
        QPixmap scaled = logoImage.scaledToWidth(qRound(210 * dpr), Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        logo->setPixmap(scaled);
    }
    logo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // As high as the panel's top edge, so that the form's layout starts where the white is
    // painted.
    logo->setFixedHeight(kPanelTop);
    logo->setContentsMargins(0, 92, 0, 0);
    column->addWidget(logo);

    auto *panel = new QVBoxLayout;
    panel->setContentsMargins(28, 34, 28, 24);
    panel->addWidget(form);
    panel->addStretch(1);
    column->addLayout(panel, 1);

    m_scrollArea->setWidget(canvas);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
}
