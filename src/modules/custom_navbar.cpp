/*
 * Places a page above a bar of three items and turns taps on them into navigation calls. An item's
 * position in the bar is its identity: the same index is sent by a tap, looked up by itemButton()
 * and highlighted by setHighlighted(). The highlight is not tied to taps; it starts on check-in
 * and is settled from the current route when the frame is first shown. Each item paints itself
 * from its own highlighted flag.
 */
#include "modules/custom_navbar.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"
#include "route_names.h"
#include "services/navigation_service.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One item of the bar: an icon over a short label; the highlighted item is
// green with a soft pill behind its icon.
class NavbarItem : public QAbstractButton
{
public:
    NavbarItem(const QString &label, const QString &iconName, QWidget *parent)
        : QAbstractButton(parent)
        , m_iconName(iconName)
    {
        setText(label);
        setObjectName(QStringLiteral("navbarItem_") + label);
        setCheckable(false);
        KeyboardFocus::makeReachable(this);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Makes Qt repaint the item when the pointer enters or leaves, which the tint in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    void setHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        update();
    }
    bool highlighted() const { return m_highlighted; }

    QSize sizeHint() const override { return {96, AppTheme::kNavbarHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromRgba(m_highlighted ? AppTheme::kGreen : AppTheme::kPaleGrey);
        // An item 96 px wide gets a pill from x = 18 to 78 and y = 7 to 37; the corner radius of
        // 15 is half its height, so the ends are round.
        const QRectF pill(width() / 2.0 - 30, 7, 60, 30);
        if (m_highlighted || isDown() || underMouse()) {
            QColor tint = QColor::fromRgba(AppTheme::kGreen);
            // The highlight comes first: a highlighted item keeps the same tint when hovered or
            // pressed.
            tint.setAlpha(m_highlighted ? 34 : (isDown() ? 30 : 14));
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(pill, 15, 15);
        }
        painter.setPen(colour);
        painter.setFont(AppTheme::iconFont(24));
        painter.drawText(pill, Qt::AlignCenter, MaterialIcon::glyph(m_iconName));
        painter.setFont(AppTheme::baseFont(13, m_highlighted ? QFont::Bold : QFont::Medium));
        QFont font = painter.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        painter.setFont(font);
        // The pill ends at y = 37, so the label's line runs from 40 to 58.
        painter.drawText(QRectF(0, pill.bottom() + 3, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
        if (hasFocus())
            KeyboardFocus::paintRing(painter, QRectF(rect()).adjusted(6, 2, -6, -2), 12);
    }

private:
    QString m_iconName;
    bool m_highlighted = false;
};

// The white bar with a hairline on top.
class NavbarBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(AppTheme::kDivider));
    }
};

} // namespace

CustomNavbar::CustomNavbar(QWidget *page, NavigationService &navigationService, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_navigationService(navigationService)
{
    setObjectName(QStringLiteral("CustomNavbar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame becomes the page's parent and so deletes it with itself; the page must not be
    // null.
    page->setParent(this);
    layout->addWidget(page, 1);

    auto *bar = new NavbarBar(this);
    bar->setObjectName(QStringLiteral("bottomNavigationBar"));
    bar->setFixedHeight(AppTheme::kNavbarHeight);
    auto *items = new QHBoxLayout(bar);
    // The 1 px at the top keeps the items off the hairline that the bar paints there.
    items->setContentsMargins(8, 1, 8, 0);
    items->setSpacing(0);
    // The order must match the Index enum, because the loop position is what onNavbarTap()
    // switches on.
    const QList<QPair<QString, QString>> entries = {
        {QStringLiteral("SUCHEN"), QStringLiteral("search")},
        {QStringLiteral("CHECKIN"), QStringLiteral("qr_code")},
        {QStringLiteral("MEHR"), QStringLiteral("more_horiz")},
    };
    for (int index = 0; index < entries.size(); ++index) {
        auto *item = new NavbarItem(entries[index].first, entries[index].second, bar);
        // The index is captured by value, as the loop variable is gone by the time of a tap.
        connect(item, &QAbstractButton::clicked, this, [this, index] { onNavbarTap(index); });
        items->addWidget(item);
        m_items << item;
    }
    layout->addWidget(bar);
    setHighlighted(CheckinIndex);

    log.init(QStringLiteral("CustomNavbar"), QStringLiteral("VantoppScanner@initLog()"));
}

QAbstractButton *CustomNavbar::itemButton(int index) const
{
    // An index outside the bar gives nullptr.
    return m_items.value(index);
}

int CustomNavbar::getCurrentIndex()
{
    const std::optional<QString> route = m_navigationService.getCurrentRoute();
    log.info(QStringLiteral("CustomNavbar@getCurrentIndex(): ") + Logging::orNull(route));
    if (route == RouteNames::search)
        return SearchIndex;
    if (route == RouteNames::menu)
        return MoreIndex;
    // Every other route, and no route at all, counts as check-in.
    return CheckinIndex;
}

void CustomNavbar::onNavbarTap(int index)
{
    // A tap only navigates; the highlight of this frame stays as it is.
    switch (index) {
    case SearchIndex:
        onSearchPressed();
        break;
    case CheckinIndex:
        onCheckinPressed();
        break;
    case MoreIndex:
        onMorePressed();
        break;
    default:
        break;
    }
}

void CustomNavbar::onSearchPressed()
{
    m_navigationService.navigateToNamedRoute(RouteNames::search);
}

void CustomNavbar::onCheckinPressed()
{
    // Unlike the other two items this passes no route name, so the target is left to the
    // navigation service.
    m_navigationService.navigateToNamedRouteAndRemoveAllPreviousRoutes();
}

void CustomNavbar::onMorePressed()
{
    m_navigationService.navigateToNamedRoute(RouteNames::menu);
}

void CustomNavbar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Decided when the framed screen first appears: its route is on top then.
    if (!m_indexResolved) {
        // Later shows skip this, so a frame that is hidden and shown again keeps its first
        // highlight, whatever route is current then.
        m_indexResolved = true;
        setHighlighted(getCurrentIndex());
    }
}

void CustomNavbar::setHighlighted(int index)
{
    m_highlighted = index;
    // The cast holds because the constructor puts nothing but NavbarItem objects into the list. An
    // index that matches no item clears the highlight from all of them.
    for (int i = 0; i < m_items.size(); ++i)
        static_cast<NavbarItem *>(m_items[i])->setHighlighted(i == index);
}
