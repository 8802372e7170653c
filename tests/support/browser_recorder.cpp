/*
 * Routes launches into a list through a callback that captures this object, so the destructor has
 * to remove it.
 */
#include "browser_recorder.h"

#include "platform/url_launcher.h"

BrowserRecorder::BrowserRecorder()
{
    UrlLauncher::setLaunchForTests([this](const QUrl &url) {
        if (!browserFound)
            return false;
        opened << url;
        return true;
    });
}

BrowserRecorder::~BrowserRecorder()
{
    UrlLauncher::setLaunchForTests({});
}
