#include "pages/search_page.h"

#include "modules/title_bar.h"

#include <QLabel>
#include <QVBoxLayout>

SearchPage::SearchPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(QStringLiteral("Suche"), this));
    layout->addStretch(1);
}
