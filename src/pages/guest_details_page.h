#pragma once

#include <QString>
#include <QWidget>

// Stand-in screen until the real one lands; it only shows its title.
class GuestDetailsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GuestDetailsPage(QString visitorId, QWidget *parent = nullptr);

    QString visitorId() const { return m_visitorId; }

private:
    QString m_visitorId;
};
