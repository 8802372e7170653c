#pragma once

#include <QStringList>

// The proxy settings of the environment (http_proxy, https_proxy, ...),
// which Qt follows for every call. Qt speaks plain HTTP to a proxy, so an
// address written with https:// is not used at all and the calls go
// straight to the server: staff who set one find out only from this.
namespace ProxyEnvironment {

// One English log line per variable that names an https:// proxy, with its
// host and port but never its credentials; empty when there is none.
QStringList unusedSettings();

} // namespace ProxyEnvironment
