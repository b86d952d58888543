#pragma once

#include <QString>
#include <QVariant>

namespace kpx {

// Reads the per-user HTTP proxy of the system. Answers false (no proxy) where the system keeps no
// such setting.
bool readSystemHttpProxy(QString& host, int& port);

// Interprets the two proxy values of the system settings. An absent value is an invalid QVariant.
// The server text holds per-protocol entries "key=host:port" separated by ';' (the "http" entry is
// used), or a single "host:port" that serves every protocol. A scheme in front of an entry is dropped.
bool parseSystemHttpProxy(const QVariant& proxyEnable, const QVariant& proxyServer, QString& host, int& port);

} // namespace kpx
