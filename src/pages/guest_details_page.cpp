#include "pages/guest_details_page.h"

#include "modules/title_bar.h"

#include <QLabel>
#include <QVBoxLayout>

GuestDetailsPage::GuestDetailsPage(QString visitorId, QWidget *parent)
    : QWidget(parent)
    , m_visitorId(std::move(visitorId))
{
    setObjectName(QStringLiteral("GuestDetailsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(QStringLiteral("Gast-Details"), this));
    layout->addWidget(new QLabel(m_visitorId, this), 1, Qt::AlignCenter);
}
