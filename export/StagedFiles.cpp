#include "StagedFiles.h"

#include "ExportLog.h"
#include "HeldFileLock.h"

#include "OpenedEntry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

namespace {

using Kind = OpenedEntry::Kind;
using Failure = OpenedEntry::Failure;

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

// A name for a new hidden folder: the prefix and a random end.
QString workFolderName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = StagedFiles::prefix();
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// Empties the hidden folder `work`, named `name` in `place`, through what was opened, then removes it
// while the name is still its own. The marker, which `held` holds, goes last, so that a process killed
// while it removes the folder leaves one that the next clean-up still knows.
bool removeHeld(const OpenedEntry& place, const QString& name, const OpenedEntry& work, HeldFileLock& held)
{
    for (const QString& entry : work.entries()) {
        if (entry != markerName())
            work.removeAt(entry);
    }
    // A folder unmarked where no lock is served goes all the same.
    held.release(true);
    return place.removeEntryAt(name, work);
}

} // namespace

StagedFiles::StagedFiles(const QString& folder) : folder(folder), marker(new HeldFileLock) {}

StagedFiles::~StagedFiles()
{
    close();
}

void StagedFiles::close()
{
    if (staging && place)
        removeHeld(*place, stagingName, *staging, *marker);
    marker->release();
    staging.reset();
    stagingName.clear();
    expected.clear();
}

QString StagedFiles::prefix()
{
    return QStringLiteral(".vindo-partial-");
}

bool StagedFiles::open()
{
    close();
    place.reset(new OpenedEntry(OpenedEntry::folder(folder)));
    if (!place->isOpen()) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << place->errorString();
        return false;
    }
    // The marker is made, written and locked before the folder exists and named in it at once: a
    // process killed between the two leaves a folder that no clean-up may take for its own. Where no
    // lock is served the folder goes without: the lock only protects the clean-up.
    const HeldFileLock::Result prepared = marker->prepare(*place, markerContent());
    if (prepared == HeldFileLock::Result::Failed) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << marker->errorString();
        return false;
    }
    QString name;
    for (int attempt = 0; attempt < 16 && name.isEmpty(); ++attempt) {
        const QString candidate = workFolderName();
        if (place->makeFolderAt(candidate))
            name = candidate;
    }
    OpenedEntry made = name.isEmpty() ? OpenedEntry() : place->openAt(name, Kind::Folder);
    if (!made.isOpen()) {
        qCWarning(lcExport) << "StagedFiles::open" << folder << "no work folder can be made"
                            << made.errorString();
        marker->release();
        return false;
    }
    staging.reset(new OpenedEntry(std::move(made)));
    stagingName = name;
    if (prepared == HeldFileLock::Result::Held) {
        const HeldFileLock::Result published = marker->publish(*staging, markerName());
        if (published == HeldFileLock::Result::Failed) {
            qCWarning(lcExport) << "StagedFiles::open" << folder << marker->errorString();
            close();
            return false;
        }
        if (published == HeldFileLock::Result::Unserved)
            qCDebug(lcExport) << "StagedFiles::open" << folder
                              << "no lock served, the work folder goes unmarked";
    } else {
        qCDebug(lcExport) << "StagedFiles::open" << folder << "no lock served, the work folder goes unmarked";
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
    return staging->reachOf(fileName);
}

QString StagedFiles::layerPath(const QString& stem)
{
    Q_ASSERT(!stem.contains(QLatin1Char('/')));
    return staging ? staging->reachOf(stem) : QString();
}

void StagedFiles::keep(const QString& stem)
{
    if (!staging)
        return;
    for (const QString& name : staging->entries()) {
        if (name.startsWith(stem + QLatin1Char('.')) && name != markerName() && !expected.contains(name) &&
            staging->kindAt(name, Kind::File) == Failure::None)
            expected << name;
    }
}

void StagedFiles::discard(const QString& namePrefix)
{
    if (!staging)
        return;
    const QString layer = namePrefix + QLatin1Char('.');
    for (const QString& name : staging->entries()) {
        if (name.startsWith(layer) && name != markerName())
            staging->removeAt(name);
    }
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [&layer](const QString& name) { return name.startsWith(layer); }),
                   expected.end());
}

bool StagedFiles::commit()
{
    if (!staging)
        return false;
    // Every file of the export is there, in the folder where it was made, or none is moved: a folder
    // removed or replaced from outside, or a file taken from it, is a failed export.
    QStringList missing;
    for (const QString& name : qAsConst(expected)) {
        if (staging->kindAt(name, Kind::File) != Failure::None)
            missing << name;
    }
    if (!place->namesEntry(stagingName, *staging) || !missing.isEmpty()) {
        qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(stagingName)
                            << "missing:" << missing;
        close();
        return false;
    }
    QStringList names;
    for (const QString& name : staging->entries()) {
        if (name != markerName() && staging->kindAt(name, Kind::File) == Failure::None)
            names << name;
    }
    std::sort(names.begin(), names.end());
    std::stable_partition(names.begin(), names.end(), [](const QString& name) { return !movedLast(name); });
    bool moved = true;
    for (const QString& name : qAsConst(names)) {
        // A file or a link takes the new file's place; a folder, a device or a pipe of that name stays.
        const Failure existing = place->kindAt(name, Kind::File);
        if (existing != Failure::None && existing != Failure::Link && existing != Failure::Missing) {
            qCWarning(lcExport) << "StagedFiles::commit"
                                << "not a file:" << QDir(folder).filePath(name);
            moved = false;
            break;
        }
        // In one step, replacing a file of that name: a reader sees either the old file or the whole
        // new one.
        if (!staging->moveAt(name, *place, name)) {
            qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(name)
                                << qt_error_string(errno);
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
    QFile in;
    QString why;
    if (!OpenedEntry::openForReading(source, in, &why)) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << source << why;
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
    const OpenedEntry place = OpenedEntry::folder(folder);
    if (!place.isOpen())
        return;
    for (const QString& name : place.entries()) {
        if (!name.startsWith(prefix()))
            continue;
        // Never one reached through a link: only a folder itself is entered.
        const OpenedEntry work = place.openAt(name, Kind::Folder);
        if (!work.isOpen())
            continue;
        // Only a folder this program made, whose export is gone: a running one holds the lock.
        HeldFileLock held;
        if (held.openExisting(work, markerName(), markerContent()) != HeldFileLock::Result::Held)
            continue;
        if (removeHeld(place, name, work, held))
            qCInfo(lcExport) << "StagedFiles: unfinished export removed" << QDir(folder).filePath(name);
    }
}
