#include "modules/door_layout.h"

#include "modules/app_theme.h"
#include "modules/scanner_overlay_panel.h"

#include <QWidget>

#include <algorithm>

namespace {
constexpr int kFieldTop = 28;
constexpr int kHintGap = 18;
// In a short window (a laptop at 1.5 times the size) a result panel rises
// over the field rather than hide its name or buttons: the field keeps the
// keys beneath it.
constexpr int kPanelTopMargin = 8;
// The wide layout: the panel's share of the width, the gap to the history,
// and the panel's text at most this much larger than on a phone.
constexpr double kPanelShare = 0.62;
constexpr int kColumnGap = 16;
constexpr double kMaxTextScale = 1.8;
// The height the result panels are designed for.
constexpr int kDesignedPanelHeight = 400;
} // namespace

DoorLayout::DoorLayout(Parts parts)
    : m_parts(parts)
{
}

void DoorLayout::apply()
{
    QWidget *page = m_parts.page;
    m_wide = isWide(page->size());
    const int side = AppTheme::kPagePadding;
    const int fieldHeight = m_parts.field->sizeHint().height();
    m_parts.field->setGeometry(side, kFieldTop, page->width() - 2 * side, fieldHeight);
    const int hintTop = kFieldTop + fieldHeight + kHintGap;
    const int hintWidth = page->width() - 2 * side;
    m_parts.hint->setGeometry(side, hintTop, hintWidth, m_parts.hint->heightForWidth(hintWidth));

    const int belowField = kFieldTop + fieldHeight + kHintGap;
    if (m_wide) {
        const int panelWidth = int(page->width() * kPanelShare);
        // A short window: the panel rises over the field rather than cut
        // its buttons, as in the narrow layout.
        const int panelTop =
            std::max(kPanelTopMargin, std::min(belowField, page->height() - kDesignedPanelHeight));
        m_panelArea = QRect(0, panelTop, panelWidth, page->height() - panelTop);
        const int sideLeft = panelWidth + kColumnGap;
        m_parts.side->setGeometry(sideLeft, belowField, page->width() - sideLeft - side, page->height() - belowField);
    } else {
        m_panelArea = QRect();
    }
    m_parts.side->setVisible(m_wide);
    const int limit = m_wide ? m_panelArea.height() : page->height() - kPanelTopMargin;
    const qreal scale =
        m_wide ? std::clamp(qreal(m_panelArea.height()) / kDesignedPanelHeight, 1.0, kMaxTextScale) : 1.0;
    for (std::size_t i = 0; i < m_parts.panels.size(); ++i) {
        ScannerOverlayPanel *panel = m_parts.panels[i];
        panel->setArea(m_panelArea);
        panel->setHeightLimit(limit);
        // The idle panel keeps its own height; a result is the big sign.
        panel->setFillsArea(m_wide && i > 0);
        panel->setTextScale(scale);
        panel->placeInParent();
    }
}

QRect DoorLayout::freeArea() const
{
    QWidget *page = m_parts.page;
    int freeBottom = page->height();
    for (const ScannerOverlayPanel *panel : m_parts.panels) {
        if (panel->isVisible())
            freeBottom = std::min(freeBottom, panel->y());
    }
    const QWidget *above = m_parts.hint->isVisible() ? m_parts.hint : m_parts.field;
    const int freeTop = above->geometry().bottom();
    const int width = m_wide ? m_panelArea.width() : page->width();
    return QRect(0, freeTop, width, freeBottom - freeTop);
}
