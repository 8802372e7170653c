/*
 * Draws the scanner glyph centred in a free area, sized by the height left between the margins.
 */
#include "modules/scanner_sign.h"

#include "modules/app_theme.h"
#include "modules/material_icon.h"

#include <QPainter>
#include <QRect>

#include <algorithm>

namespace {
constexpr int kSignMargin = 28;
constexpr int kSignMinSize = 64;
constexpr int kSignMaxSize = 150;
} // namespace

void ScannerSign::paint(QPainter &painter, const QRect &free)
{
    const QRect inner = free.adjusted(0, kSignMargin, 0, -kSignMargin);
    // A free height of 206 or more gives 150, 120 gives 64, and 119 gives 63, which paints
    // nothing.
    const int signSize = std::min(kSignMaxSize, inner.height());
    if (signSize < kSignMinSize)
        return;
    painter.setFont(AppTheme::iconFont(signSize));
    painter.setPen(AppTheme::color(AppTheme::kDivider));
    painter.drawText(inner, Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("qr_code_scanner")));
}
