// The library headers that most tests and benchmarks include, parsed once
// for the tests, once for the benchmarks and once for the support library,
// which are compiled with different flags (tests/CMakeLists.txt,
// bench/CMakeLists.txt). Only headers from outside the project belong here,
// as in src/precompiled_headers.h.
#pragma once

// IWYU pragma: begin_exports
#include "../../src/precompiled_headers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
// IWYU pragma: end_exports
