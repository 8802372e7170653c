// The library headers that most of the app's sources include, parsed once
// per build instead of once per file (target_precompile_headers in
// src/CMakeLists.txt). Only headers from outside the project belong here:
// a change to one of ours must not rebuild every file.
#pragma once

// IWYU pragma: begin_exports
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
// IWYU pragma: end_exports
