#include "OwnFolder.h"

#include "OpenedEntry.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

// Windows shows no such modes: every folder looks like any other.
OwnFolder::Verdict OwnFolder::judge(const OpenedEntry& folder, QString* why, Narrowing /*narrowing*/)
{
    if (why)
        *why = folder.name() + QStringLiteral(": no owner or mode to tell");
    return folder.isOpen() ? Verdict::Unguarded : Verdict::Unknown;
}

#else

namespace {

// "owner 1000, mode 0755", for messages.
QString lookText(const struct stat& st)
{
    return QStringLiteral("owner %1, mode 0%2")
        .arg(st.st_uid)
        .arg(st.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

constexpr mode_t kGroupAndOthers = 077;

} // namespace

OwnFolder::Verdict OwnFolder::judge(const OpenedEntry& folder, QString* why, Narrowing narrowing)
{
    const auto found = [why](Verdict verdict, const QString& text) {
        if (why)
            *why = text;
        return verdict;
    };
    const QString path = folder.name();
    struct stat seen = {};
    if (!folder.isOpen() || ::fstat(folder.handle(), &seen) != 0)
        return found(Verdict::Unknown, path + QStringLiteral(": cannot be looked at"));
    const bool users = seen.st_uid == ::geteuid();
    if (narrowing == Narrowing::ToItsUser && users && (seen.st_mode & kGroupAndOthers) != 0) {
        // Where modes are kept this makes it private; where the mount decides them it changes nothing,
        // and the folder shows what any other of this user's shows there.
        const QString before = lookText(seen);
        if (::fchmod(folder.handle(), S_IRWXU) != 0 || ::fstat(folder.handle(), &seen) != 0 ||
            (seen.st_mode & kGroupAndOthers) != 0)
            return found(Verdict::Unguarded,
                         path + QStringLiteral(" (%1): not narrowed, the mount decides its "
                                               "modes")
                                    .arg(before));
    }
    if (users && (seen.st_mode & kGroupAndOthers) == 0)
        return found(Verdict::Private, QString());
    // Nobody can put anything on a file system mounted read-only, nor learn anything by making a file.
    struct statvfs system = {};
    if (::fstatvfs(folder.handle(), &system) == 0 && (system.f_flag & ST_RDONLY) != 0)
        return found(Verdict::Unguarded,
                     path + QStringLiteral(" (%1): on a file system mounted read-only").arg(lookText(seen)));

    const QString name = OpenedEntry::randomName(probePrefix());
    OpenedEntry probe = folder.openAt(name, OpenedEntry::Kind::File, OpenedEntry::Access::ReadWrite,
                                      OpenedEntry::Create::New);
    struct stat made = {};
    if (!probe.isOpen() || ::fstat(probe.handle(), &made) != 0)
        return found(Verdict::Unknown, QStringLiteral("%1 (%2): no file can be made in it: %3")
                                           .arg(path, lookText(seen), probe.errorString()));
    // A mode given, unlike one asked for at the making, is kept as given, whatever the user's umask.
    constexpr mode_t kGiven = 0640;
    struct stat given = {};
    const bool keepsModes = ::fchmod(probe.handle(), kGiven) == 0 && ::fstat(probe.handle(), &given) == 0 &&
                            (given.st_mode & 07777) == kGiven;
    // Closed before it is removed: a FUSE file system keeps a file removed while open under a hidden
    // name in its folder until it is closed. Only someone who may write the folder could put something
    // else under the name in between, something they may remove themselves.
    const bool stillThere = folder.namesEntry(name, probe);
    probe = OpenedEntry();
    if (!stillThere)
        return found(Verdict::Foreign,
                     QStringLiteral("%1 (%2): the file made in it was moved away").arg(path, lookText(seen)));
    if (!folder.removeAt(name))
        return found(Verdict::Unknown, QStringLiteral("%1 (%2): the file made in it cannot be removed: %3")
                                           .arg(path, lookText(seen), qt_error_string(errno)));
    const QString text =
        QStringLiteral("%1 shows %2, a new file there %3").arg(path, lookText(seen), lookText(made));
    if (seen.st_uid != made.st_uid || (keepsModes && (seen.st_mode & kGroupAndOthers) != 0))
        return found(Verdict::Foreign, text);
    return found(Verdict::Unguarded, text);
}

#endif
