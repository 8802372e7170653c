#pragma once

#include "logging.h"

#include <QDate>
#include <QFile>
#include <QString>

// The part of the day's log file written since the tail was made.
class LogTail
{
public:
    LogTail()
        : m_start(QFile(path()).size())
    {
    }

    static QString path()
    {
        return Logging::logDirectory() + QLatin1Char('/') + Logging::logFileNameFor(QDate::currentDate());
    }

    QString text() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_start);
        return QString::fromUtf8(file.readAll());
    }

private:
    qint64 m_start;
};
