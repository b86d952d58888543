#pragma once
// File systems as users carry them, mounted for a test the way a desktop's automounter does: exFAT on a
// stick (FUSE, with the usual umask and with none), NTFS through ntfs-3g with its defaults, FAT32
// through fusefat. Each is made in an image file of the test's own and mounted by root; the mount is
// root's, which a process in a user namespace that maps its user onto root sees as its own, like the
// user who plugged the stick in. On these the mount decides every mode and owner: a folder shows the
// same whoever made it. exFAT and FAT have no links; ntfs-3g makes them, so whoever may write there
// can plant one. Besides them, a small tmpfs: a stick that fills up, or, made read-only once filled, a
// card whose lock switch is on. And NTFS through ntfs-3g with windows_names, as desktops mount it: it
// refuses every name that Windows cannot hold.
//
// Mounting needs root, /dev/fuse (but for tmpfs), the tools `scripts/install-deps.sh` installs and a
// system that lets root mount (not so in a user namespace, nor in many containers): `unavailable` says
// what is missing, `noneMountable` tries, for the test to skip with. A mount lives as long as its object;
// a test ended at its limit leaves it to tests/run-isolated.sh, whose mount namespace ends with the run,
// and the loop device of an exFAT image is let go by the system once its daemon has ended.

#include "TestLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <unistd.h>

namespace fusemounts {

enum class Kind
{
    ExfatUmask022, // exFAT through FUSE, umask=022: every folder shows 0755
    ExfatUmask000, // exFAT through FUSE, umask=000: every entry shows 0777
    Ntfs,          // NTFS through ntfs-3g, its default options: every entry shows 0777
    Fat32,         // FAT32 through fusefat
    SmallTmpfs,    // tmpfs of 4 MiB: modes and owners kept, soon full
    // NTFS through ntfs-3g with windows_names: names that Windows cannot hold are refused
    NtfsWindowsNames,
};

inline QString name(Kind kind)
{
    switch (kind) {
    case Kind::ExfatUmask022:
        return QStringLiteral("exFAT, umask=022");
    case Kind::ExfatUmask000:
        return QStringLiteral("exFAT, umask=000");
    case Kind::Ntfs:
        return QStringLiteral("NTFS through ntfs-3g");
    case Kind::Fat32:
        return QStringLiteral("FAT32 through fusefat");
    case Kind::SmallTmpfs:
        return QStringLiteral("a small tmpfs");
    case Kind::NtfsWindowsNames:
        return QStringLiteral("NTFS through ntfs-3g, windows_names");
    }
    return QString();
}

namespace detail {

// The tools a kind needs: to make the file system, then to mount it.
inline QStringList tools(Kind kind)
{
    switch (kind) {
    case Kind::ExfatUmask022:
    case Kind::ExfatUmask000:
        return {"mkfs.exfat", "mount.exfat-fuse", "losetup"};
    case Kind::Ntfs:
    case Kind::NtfsWindowsNames:
        return {"mkntfs", "ntfs-3g"};
    case Kind::Fat32:
        return {"mkfs.vfat", "fusefat"};
    case Kind::SmallTmpfs:
        return {"mount"};
    }
    return {};
}

inline QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

// Runs `program` with `args`; its output goes to `output`. False when it could not run or failed.
inline bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool(program).isEmpty() ? program : tool(program), args);
    const bool finished = process.waitForFinished(testutils::untilTestLimit);
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = said;
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace detail

// Why `kind` cannot be mounted here; empty when it can.
inline QString unavailable(Kind kind)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a file system needs root");
    if (kind != Kind::SmallTmpfs && ::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no /dev/fuse");
    for (const QString& needed : detail::tools(kind)) {
        if (detail::tool(needed).isEmpty())
            return QStringLiteral("no %1 (scripts/install-deps.sh installs it)").arg(needed);
    }
    if ((kind == Kind::ExfatUmask022 || kind == Kind::ExfatUmask000) && !QFile::exists("/dev/loop-control"))
        return QStringLiteral("no loop devices");
    return QString();
}

// One mounted file system, unmounted and let go when this object goes.
class Mount
{
public:
    Mount() = default;
    ~Mount() { unmount(); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // Makes a file system of `kind` in an image in `work` (a folder of the test's) and mounts it on a
    // new folder there. False, with `why`, when it cannot.
    bool mount(Kind kind, const QString& work, QString* why)
    {
        const QString reason = unavailable(kind);
        if (!reason.isEmpty()) {
            *why = reason;
            return false;
        }
        const QString image = QDir(work).filePath("volume.img");
        where = QDir(work).filePath("volume");
        QString said;
        if (kind == Kind::SmallTmpfs) {
            mounted = QDir().mkpath(where) &&
                      detail::run("mount", {"-t", "tmpfs", "-o", "size=4m,mode=0755", "tmpfs", where}, &said);
            if (!mounted)
                *why = QStringLiteral("%1 cannot be mounted: %2").arg(name(kind), said);
            return mounted;
        }
        if (!QDir().mkpath(where) || !detail::run("truncate", {"-s", "64M", image}, &said)) {
            *why = "no image: " + said;
            return false;
        }
        bool made = false;
        switch (kind) {
        case Kind::ExfatUmask022:
        case Kind::ExfatUmask000:
            // exfat-fuse mounts a block device only: the image goes through a loop device.
            made = detail::run("mkfs.exfat", {image}, &said) &&
                   detail::run("losetup", {"--find", "--show", image}, &said);
            if (made) {
                loop = said.trimmed();
                const QString umask = kind == Kind::ExfatUmask022 ? "umask=022" : "umask=000";
                made = detail::run("mount.exfat-fuse", {"-o", umask, loop, where}, &said);
                // Detached while its daemon holds it, the device goes once the daemon lets it go, however
                // the test ends; detached again later, it could be another test's by then.
                if (made && detail::run("losetup", {"--detach", loop}))
                    loop.clear();
            }
            break;
        case Kind::Ntfs:
            made = detail::run("mkntfs", {"-F", "-Q", "-q", image}, &said) &&
                   detail::run("ntfs-3g", {image, where}, &said);
            break;
        case Kind::NtfsWindowsNames:
            made = detail::run("mkntfs", {"-F", "-Q", "-q", image}, &said) &&
                   detail::run("ntfs-3g", {"-o", "windows_names", image, where}, &said);
            break;
        case Kind::Fat32:
            made = detail::run("mkfs.vfat", {"-F", "32", image}, &said) &&
                   detail::run("fusefat", {"-o", "rw+", image, where}, &said);
            break;
        case Kind::SmallTmpfs:
            break;
        }
        mounted = made && detail::run("mountpoint", {"-q", where});
        if (!mounted) {
            *why = QStringLiteral("%1 cannot be mounted: %2").arg(name(kind), said);
            unmount();
        }
        return mounted;
    }

    // The folder the file system is mounted on.
    QString path() const { return where; }

    // Mounts it again read-only, as a card whose lock switch is pushed; false, with `why`, when it
    // cannot.
    bool makeReadOnly(QString* why)
    {
        QString said;
        if (mounted && detail::run("mount", {"-o", "remount,ro", where}, &said))
            return true;
        *why = "not mounted read-only: " + said;
        return false;
    }

    void unmount()
    {
        if (mounted && !detail::run("umount", {where}))
            detail::run("umount", {"--lazy", where});
        mounted = false;
        if (!loop.isEmpty())
            detail::run("losetup", {"--detach", loop});
        loop.clear();
    }

private:
    QString where;
    QString loop; // attached and not yet let go
    bool mounted = false;
};

// Why none of `kinds` can be mounted here, each reason once; empty when one of them can. Each is mounted
// once to know: root, /dev/fuse and the tools do not make a mount that the system refuses.
inline QString noneMountable(std::initializer_list<Kind> kinds)
{
    QStringList why;
    for (Kind kind : kinds) {
        QString reason = unavailable(kind);
        if (reason.isEmpty()) {
            QTemporaryDir work;
            Mount trial;
            if (!work.isValid())
                reason = QStringLiteral("no temporary folder");
            else if (trial.mount(kind, work.path(), &reason))
                return QString();
        }
        if (!why.contains(reason))
            why << reason;
    }
    return why.join("; ");
}

} // namespace fusemounts
