// The library headers that most of the stand-in server's sources include,
// parsed once per build (demo_server/CMakeLists.txt). Only headers from
// outside the project belong here.
#pragma once

// IWYU pragma: begin_exports
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
// IWYU pragma: end_exports
