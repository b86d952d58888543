#include "StagedFiles.h"

#include "ExportLog.h"
#include "HeldFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace {

// Gives `from` the name `to` in one step, replacing a file of that name: a reader sees either the
// old file or the whole new one.
bool replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    const bool moved = MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                                   reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                                   MOVEFILE_REPLACE_EXISTING) != 0;
    if (!moved)
        qCWarning(lcExport) << "StagedFiles::commit" << to << "error" << GetLastError();
    return moved;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    qCWarning(lcExport) << "StagedFiles::commit" << to << std::strerror(errno);
    return false;
#endif
}

// The order of the moves: a shapefile's main file last.
bool movedLast(const QString& name)
{
    return name.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive);
}

// The marker of a hidden folder of this program's, locked for as long as its export runs. Its name
// begins with a point, which no export's file name does.
const QString& markerName()
{
    static const QString name = QStringLiteral(".vindo-export");
    return name;
}

QByteArray markerContent()
{
    return QByteArrayLiteral("vindo export work folder\n");
}

// Removes a hidden folder whose marker `held` holds. The marker goes last, so that a process killed
// while it removes the folder leaves one that the next clean-up still knows. Windows cannot remove a
// file that is open, so there the marker and the folder go once the lock is let go.
bool removeHeld(const QString& path, HeldFileLock& held)
{
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == markerName())
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
    dir.remove(markerName());
    held.release();
    return QDir(path).removeRecursively();
}

} // namespace

StagedFiles::StagedFiles(const QString& folder) : folder(folder), marker(new HeldFileLock) {}

StagedFiles::~StagedFiles()
{
    close();
}

void StagedFiles::close()
{
    if (!staging)
        return;
    removeHeld(staging->path(), *marker);
    staging.reset();
    expected.clear();
}

QString StagedFiles::prefix()
{
    return QStringLiteral(".vindo-partial-");
}

bool StagedFiles::open()
{
    close();
    // The marker is made, written and locked before the folder exists and named in it at once: a
    // process killed between the two leaves a folder that no clean-up may take for its own.
    if (!marker->prepare(folder, markerContent())) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << marker->errorString();
        return false;
    }
    staging.reset(new QTemporaryDir(QDir(folder).filePath(prefix() + QLatin1String("XXXXXX"))));
    if (!staging->isValid()) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << staging->errorString();
        marker->release();
        staging.reset();
        return false;
    }
    // Removed by close, under the marker's lock.
    staging->setAutoRemove(false);
    if (marker->publish(staging->filePath(markerName())) != HeldFileLock::Result::Held) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << marker->errorString();
        marker->release();
        QDir(staging->path()).removeRecursively();
        staging.reset();
        return false;
    }
    return true;
}

QString StagedFiles::path(const QString& fileName)
{
    Q_ASSERT(!fileName.contains(QLatin1Char('/')) && fileName != markerName());
    if (!staging)
        return QString();
    if (!expected.contains(fileName))
        expected << fileName;
    return staging->filePath(fileName);
}

QString StagedFiles::layerPath(const QString& stem)
{
    Q_ASSERT(!stem.contains(QLatin1Char('/')));
    return staging ? staging->filePath(stem) : QString();
}

void StagedFiles::keep(const QString& stem)
{
    if (!staging)
        return;
    const QStringList names = QDir(staging->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(stem + QLatin1Char('.')) && name != markerName() && !expected.contains(name))
            expected << name;
    }
}

void StagedFiles::discard(const QString& namePrefix)
{
    if (!staging)
        return;
    const QString layer = namePrefix + QLatin1Char('.');
    QDir dir(staging->path());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(layer) && name != markerName())
            dir.remove(name);
    }
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [&layer](const QString& name) { return name.startsWith(layer); }),
                   expected.end());
}

bool StagedFiles::commit()
{
    if (!staging)
        return false;
    const QDir dir(staging->path());
    // Every file of the export is there, or none is moved: a folder removed from outside, or a file
    // taken from it, is a failed export.
    QStringList missing;
    for (const QString& name : qAsConst(expected)) {
        const QFileInfo file(dir.filePath(name));
        if (!file.isFile() || file.isSymLink())
            missing << name;
    }
    if (!QFileInfo(dir.path()).isDir() || !missing.isEmpty()) {
        qCWarning(lcExport) << "StagedFiles::commit" << dir.path() << "missing:" << missing;
        close();
        return false;
    }
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeAll(markerName());
    std::stable_partition(names.begin(), names.end(), [](const QString& name) { return !movedLast(name); });
    bool moved = true;
    for (const QString& name : names) {
        const QString target = QDir(folder).filePath(name);
        // A file or a link takes the new file's place; a folder, a device or a pipe of that name stays.
        const QFileInfo existing(target);
        if (existing.exists() && !existing.isSymLink() && !existing.isFile()) {
            qCWarning(lcExport) << "StagedFiles::commit"
                                << "not a file:" << target;
            moved = false;
            break;
        }
        if (!replaceFile(dir.filePath(name), target)) {
            moved = false;
            break;
        }
    }
    // What was not moved goes with the folder.
    close();
    return moved;
}

bool StagedFiles::copyFile(const QString& source, const QString& folder, const QString& name)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << source << in.errorString();
        return false;
    }
    StagedFiles staged(folder);
    if (!staged.open())
        return false;
    // A new file, so that it takes the user's default permissions rather than the source's.
    QFile out(staged.path(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << out.fileName() << out.errorString();
        return false;
    }
    QByteArray block(1 << 16, Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0) {
            qCWarning(lcExport) << "StagedFiles::copyFile" << source << in.errorString();
            copied = false;
        }
        if (read <= 0)
            break;
        if (out.write(block.constData(), read) != read) {
            qCWarning(lcExport) << "StagedFiles::copyFile" << out.fileName() << out.errorString();
            copied = false;
            break;
        }
    }
    out.close();
    return copied && out.error() == QFileDevice::NoError && staged.commit();
}

void StagedFiles::removeLeftovers(const QString& folder)
{
    QDir dir(folder);
    const QStringList names =
        dir.entryList({prefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QFileInfo entry(dir.filePath(name));
        // Never one reached through a link.
        if (!entry.isDir() || entry.isSymLink())
            continue;
        // Only a folder this program made, whose export is gone: a running one holds the lock.
        HeldFileLock held;
        if (held.openExisting(QDir(entry.filePath()).filePath(markerName()), markerContent()) !=
            HeldFileLock::Result::Held)
            continue;
        if (removeHeld(entry.filePath(), held))
            qCInfo(lcExport) << "StagedFiles: unfinished export removed" << entry.filePath();
    }
}
