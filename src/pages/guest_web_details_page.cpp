#include "pages/guest_web_details_page.h"

#include "modules/title_bar.h"

#include <QLabel>
#include <QVBoxLayout>

GuestWebDetailsPage::GuestWebDetailsPage(QString visitorId, QWidget *parent)
    : QWidget(parent)
    , m_visitorId(std::move(visitorId))
{
    setObjectName(QStringLiteral("GuestWebDetailsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(QStringLiteral("Gast-Details"), this));
    // The visitor id comes from a ticket or the server: shown as it is.
    auto *idLabel = new QLabel(m_visitorId, this);
    idLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(idLabel, 1, Qt::AlignCenter);
}
