#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the system browser while it exists: records every address
// the app hands to the URL launcher instead of opening it.
class BrowserRecorder : public QObject
{
    Q_OBJECT
public:
    BrowserRecorder();
    ~BrowserRecorder() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url);
};
