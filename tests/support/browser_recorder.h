#pragma once

#include <QList>
#include <QUrl>

// Stands in for the system's browser launch while it exists: records every
// address the app hands to the URL launcher instead of opening it. With
// `browserFound` false it refuses, as a machine without any browser does.
class BrowserRecorder
{
public:
    BrowserRecorder();
    ~BrowserRecorder();

    QList<QUrl> opened;
    bool browserFound = true;
};
