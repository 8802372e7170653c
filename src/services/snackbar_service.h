#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// Announces every notice that is shown, for whoever watches (the notice
// overlay, tests).
class SnackbarEvents : public QObject
{
    Q_OBJECT
public:
    static SnackbarEvents &instance();

Q_SIGNALS:
    void noticeShown(const QString &message, bool isError);
};

// Short notices at the top of the window: light grey for information, red
// for errors.
class SnackbarService
{
public:
    SnackbarService();

    // Completes when the notice has gone again; fails when no navigation
    // stack exists to show it on. Callers start it without waiting.
    QCoro::Task<> showSnackBar(QString message, bool isError = false);

private:
    ClassLog log;
};
