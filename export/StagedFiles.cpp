#include "StagedFiles.h"

#include "ExportLog.h"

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

} // namespace

StagedFiles::StagedFiles(const QString& folder) : folder(folder) {}

StagedFiles::~StagedFiles() = default;

QString StagedFiles::prefix()
{
    return QStringLiteral(".vindo-partial-");
}

bool StagedFiles::open()
{
    staging.reset(new QTemporaryDir(QDir(folder).filePath(prefix() + QLatin1String("XXXXXX"))));
    if (!staging->isValid()) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << staging->errorString();
        staging.reset();
        return false;
    }
    return true;
}

QString StagedFiles::path(const QString& fileName) const
{
    Q_ASSERT(!fileName.contains(QLatin1Char('/')));
    return staging ? staging->filePath(fileName) : QString();
}

void StagedFiles::discard(const QString& namePrefix)
{
    if (!staging)
        return;
    QDir dir(staging->path());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(namePrefix + QLatin1Char('.')))
            dir.remove(name);
    }
}

bool StagedFiles::commit()
{
    if (!staging)
        return false;
    const QDir dir(staging->path());
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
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
    staging.reset();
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
        // Only a folder of ours: never one reached through a link.
        if (entry.isDir() && !entry.isSymLink() && QDir(entry.filePath()).removeRecursively())
            qCInfo(lcExport) << "StagedFiles: unfinished export removed" << entry.filePath();
    }
}
