#pragma once
// A child of a test run as an ordinary user, for what modes keep from one (a folder it may enter and
// write but not read): where the test runs as root, whom no mode keeps out, as user 1000 of a user
// namespace of its own, which maps it onto root, so that root's files are its own and it has no right over
// anyone else's; elsewhere as the test's own user.

#include "TestLimit.h"

#include <QProcess>
#include <QStringList>
#include <unistd.h>

namespace testutils {

// What runs a program as an ordinary user, put before it; empty where this test's user is one.
inline QStringList ordinaryUserPrefix()
{
    if (::geteuid() != 0)
        return QStringList();
    return QStringList{"unshare", "--user", "--map-user=1000", "--map-group=1000"};
}

// Starts `program` with `args` as an ordinary user.
inline void startAsOrdinaryUser(QProcess& process, const QString& program, const QStringList& args)
{
    const QStringList prefix = ordinaryUserPrefix();
    if (prefix.isEmpty())
        process.start(program, args);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList(program) + args);
}

// Why no ordinary user can be had here; empty when one can.
inline QString noOrdinaryUser()
{
    if (ordinaryUserPrefix().isEmpty())
        return QString();
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    startAsOrdinaryUser(probe, "true", {});
    const bool ran = probe.waitForFinished(untilTestLimit) && probe.exitStatus() == QProcess::NormalExit &&
                     probe.exitCode() == 0;
    return ran ? QString()
               : "no user namespace for an ordinary user: " + QString::fromLocal8Bit(probe.readAll());
}

} // namespace testutils
