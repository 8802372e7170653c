#pragma once

#include <QString>

// The names of the navigation stack's routes, in one place.
namespace RouteNames {
inline const QString checkIn = QStringLiteral("/");
inline const QString search = QStringLiteral("/search");
inline const QString menu = QStringLiteral("/menu");
inline const QString details = QStringLiteral("/details");
inline const QString settings = QStringLiteral("/settings");
inline const QString more = QStringLiteral("/more");
inline const QString login = QStringLiteral("/login");
} // namespace RouteNames
