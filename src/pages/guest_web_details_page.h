#pragma once

#include <QString>
#include <QWidget>

// Stand-in screen until the real one lands; it only shows its title.
class GuestWebDetailsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GuestWebDetailsPage(QString visitorId, QWidget *parent = nullptr);

    QString visitorId() const { return m_visitorId; }

private:
    QString m_visitorId;
};
