#include "StagedFiles.h"

#include "ExportLog.h"
#include "HeldFolderLock.h"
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

// A name for a new hidden folder, or for a probe in one: the prefix and a random end.
QString workFolderName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = StagedFiles::prefix();
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// How deep a clean-up goes into a work folder: an export writes files only, straight into it, so
// anything below is not the export's and a few levels are more than enough to remove it.
constexpr int kRemovedDepth = 8;

// Empties the hidden folder `work`, named `name` in `place`, through what was opened, then removes it
// while the name is still its own. The marker goes last of what it holds, so that a process killed while
// it removes the folder leaves one that the next clean-up still knows; the folder's lock `held` goes only
// then, as an unmarked folder is nobody's leftover, and before the folder itself, which a system may not
// remove while it is held.
bool removeWork(const OpenedEntry& place, const QString& name, const OpenedEntry& work, HeldFolderLock& held)
{
    bool tooDeep = false;
    if (!work.emptyBut(markerName(), kRemovedDepth, &tooDeep)) {
        if (tooDeep)
            qCWarning(lcExport) << "StagedFiles: folders more than" << kRemovedDepth
                                << "levels deep left in the work folder" << QDir(place.name()).filePath(name);
        return false;
    }
    if (!work.removeAt(markerName()))
        return false;
    held.release();
    return place.removeEntryAt(name, work);
}

// Whether a folder is one this user's exports make, as far as its file system can tell.
enum class Verdict
{
    Own,        // it shows what a folder this user makes there shows
    NotOwn,     // it shows another owner or other modes: someone else's, left alone
    Indistinct, // it shows what this user's folders show, but so would one of another user's made in the
                // folder that receives the files, which others may write: not used
    Unknown,    // what this user's folders show could not be learnt: not used
};

// What `work`, opened by the name `name` in `place`, shows against what a folder this user makes there
// shows; `why` gets what was found when it is not Own. A private folder of this user's is one. Where the
// mount decides modes and owners, or a share shows one account as the owner of everything, a folder
// made for its owner only shows something else, and what entries of this user's show there is learnt
// from a file made new in `work` itself. The system answers its making with the very file it made, so,
// unlike anything opened again by its name, it is this process's own whoever may write `work`; it is
// removed at once.
//   - The folder shows another owner than the new file: someone else's.
//   - The file does not show a mode it is given: the mount decides modes, and nothing more can be told.
//   - Else modes are kept, and the folder, made for its owner only, must show no permission for its
//     group or others. It is not private then only because the owner shown is not this user: a share
//     that shows one account for everyone writing through it. That owner does not tell a folder renamed
//     over it by anyone else writing as that account, so the folder serves only where nobody but the
//     owner may write `place`.
Verdict judgeWork(const OpenedEntry& place, const QString& name, const OpenedEntry& work, QString& why)
{
    if (work.isPrivate())
        return Verdict::Own;
    const QString path = QDir(place.name()).filePath(name);
    const OpenedEntry::Look found = work.look();
    const QString probeName = workFolderName();
    OpenedEntry probe =
        work.openAt(probeName, Kind::File, OpenedEntry::Access::ReadWrite, OpenedEntry::Create::New);
    if (!probe.isOpen()) {
        why = QStringLiteral("%1 (%2): no file can be made in it: %3")
                  .arg(path, found.text(), probe.errorString());
        return Verdict::Unknown;
    }
    const OpenedEntry::Look made = probe.look();
    // A mode given, unlike one asked for at the making, is kept as given, whatever the user's umask.
    constexpr unsigned kGiven = 0640;
    const bool keepsModes = probe.setMode(kGiven) && probe.look().mode == kGiven;
    // Closed before it is removed: a FUSE file system keeps a file removed while open under a hidden
    // name in its folder until it is closed, and the folder would not be empty. Only someone who may
    // write `work` could put something else under the name in between, something they may remove
    // themselves.
    const bool stillThere = work.namesEntry(probeName, probe);
    probe = OpenedEntry();
    if (!stillThere) {
        why = QStringLiteral("%1 (%2): the file made in it was moved away").arg(path, found.text());
        return Verdict::NotOwn;
    }
    if (!work.removeAt(probeName)) {
        why = QStringLiteral("%1 (%2): the file made in it cannot be removed: %3")
                  .arg(path, found.text(), qt_error_string(errno));
        return Verdict::Unknown;
    }
    // Where the system shows no modes, every folder is as good as another.
    if (!found.known || !made.known)
        return Verdict::Own;
    constexpr unsigned kGroupAndOthers = 077;
    constexpr unsigned kGroupAndOthersWrite = 022;
    if (found.owner != made.owner || (keepsModes && (found.mode & kGroupAndOthers) != 0)) {
        why = QStringLiteral("%1 shows %2, a new file there %3").arg(path, found.text(), made.text());
        return Verdict::NotOwn;
    }
    if (!keepsModes)
        return Verdict::Own;
    const OpenedEntry::Look receiving = place.look();
    if (!receiving.known || (receiving.mode & kGroupAndOthersWrite) != 0) {
        why = QStringLiteral("%1 shows owner %2, not this user's %3, and others may write %4 (mode 0%5): a "
                             "folder renamed over it by anyone writing as that owner could not be told apart")
                  .arg(path)
                  .arg(found.owner)
                  .arg(OpenedEntry::userId())
                  .arg(place.name())
                  .arg(receiving.mode, 3, 8, QLatin1Char('0'));
        return Verdict::Indistinct;
    }
    return Verdict::Own;
}

} // namespace

StagedFiles::StagedFiles(const QString& folder) : folder(folder), lock(new HeldFolderLock) {}

StagedFiles::~StagedFiles()
{
    close();
}

void StagedFiles::close()
{
    if (staging && place)
        removeWork(*place, stagingName, *staging, *lock);
    lock->release();
    staging.reset();
    stagingName.clear();
    expected.clear();
    lost.clear();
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
    // Without paths through an opened folder the writers get names, which someone who may write the
    // folder could point elsewhere between two of their steps.
    if (!OpenedEntry::reachesThroughHandles() && place->othersMayWrite()) {
        qCWarning(lcExport) << "StagedFiles::open" << folder
                            << "others may write this folder and /proc is not mounted: no file is written "
                               "where others could redirect it";
        return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = workFolderName();
        if (!place->makeFolderAt(name)) {
            if (errno == EEXIST)
                continue;
            qCWarning(lcExport) << "StagedFiles::open" << folder
                                << "no work folder can be made:" << qt_error_string(errno);
            return false;
        }
        // Made, then opened by its name: someone who may write the folder can have renamed a folder of
        // their own over it in between. Only the folder this user just made serves: empty, and showing
        // what a folder of this user's shows there. Anything else stays as it is, and another name is
        // tried.
        OpenedEntry made = place->openAt(name, Kind::Folder);
        QString why;
        const Verdict verdict = !made.isOpen() || !made.entries().isEmpty()
                                    ? Verdict::NotOwn
                                    : judgeWork(*place, name, made, why);
        if (verdict == Verdict::NotOwn) {
            qCWarning(lcExport) << "StagedFiles::open" << QDir(folder).filePath(name)
                                << "is not the work folder just made, left alone";
            if (!why.isEmpty())
                qCDebug(lcExport).noquote() << "StagedFiles::open" << why;
            continue;
        }
        // What was found would be found again under any other name.
        if (verdict == Verdict::Indistinct) {
            // It showed what this user's folders show there, and is empty: the one just made.
            place->removeEntryAt(name, made);
            qCWarning(lcExport).noquote()
                << "StagedFiles::open" << why + QStringLiteral("; nothing is written there");
            return false;
        }
        if (verdict == Verdict::Unknown) {
            qCWarning(lcExport).noquote()
                << "StagedFiles::open" << why + QStringLiteral("; it is left where it is");
            return false;
        }
        // Locked before it is marked: a clean-up that finds the marker and takes the lock knows that
        // the export which made the folder is gone.
        const HeldFolderLock::Result locked = lock->take(made);
        // A clean-up that took the lock first may have removed the folder, empty and unmarked as it
        // still was: another name is tried.
        if (locked == HeldFolderLock::Result::Held && !place->namesEntry(name, made)) {
            lock->release();
            continue;
        }
        if (locked == HeldFolderLock::Result::Held) {
            OpenedEntry mark = made.openAt(markerName(), Kind::File, OpenedEntry::Access::ReadWrite,
                                           OpenedEntry::Create::New);
            if (!mark.write(markerContent())) {
                qCWarning(lcExport) << "StagedFiles::open" << folder << "the work folder cannot be marked"
                                    << mark.errorString();
                made.removeAt(markerName());
                lock->release();
                place->removeEntryAt(name, made);
                return false;
            }
        } else if (locked == HeldFolderLock::Result::Unserved) {
            qCDebug(lcExport) << "StagedFiles::open" << folder
                              << "no lock served, the work folder goes unmarked";
        } else {
            place->removeEntryAt(name, made);
            // No lock at all: it would fail again.
            if (locked == HeldFolderLock::Result::Failed) {
                qCWarning(lcExport) << "StagedFiles::open" << folder << lock->errorString();
                return false;
            }
            // A clean-up looking at it this very moment: this name is not used.
            continue;
        }
        staging.reset(new OpenedEntry(std::move(made)));
        stagingName = name;
        return true;
    }
    qCWarning(lcExport) << "StagedFiles::open" << folder << "no work folder can be made";
    return false;
}

QString StagedFiles::path(const QString& fileName)
{
    if (!staging)
        return QString();
    const QString reach = reachInWork(fileName);
    if (!reach.isEmpty() && !expected.contains(fileName))
        expected << fileName;
    return reach;
}

QString StagedFiles::layerPath(const QString& stem)
{
    return staging ? reachInWork(stem) : QString();
}

QString StagedFiles::reachInWork(const QString& name) const
{
    // One name in the hidden folder, never the marker, never a path that leaves it.
    const QString reach = name == markerName() ? QString() : staging->reachOf(name);
    if (reach.isEmpty())
        qCWarning(lcExport) << "StagedFiles: no path for" << name
                            << "as it names no single file in the work folder";
    return reach;
}

void StagedFiles::keep(const QString& stem)
{
    if (!staging)
        return;
    // Whatever carries the layer's name is expected, and must be a regular file when it is committed.
    bool found = false;
    for (const QString& name : staging->entries()) {
        if (!name.startsWith(stem + QLatin1Char('.')) || name == markerName())
            continue;
        found = true;
        if (!expected.contains(name))
            expected << name;
    }
    if (!found)
        lost << stem;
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
    QStringList missing = lost;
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
        // Never one reached through a link.
        const OpenedEntry work = place.openAt(name, Kind::Folder);
        if (!work.isOpen())
            continue;
        // Only one whose export is gone: a running one holds the lock. The marker is read once the lock
        // is held, as an export marks its folder only once it holds it.
        HeldFolderLock held;
        if (held.take(work) != HeldFolderLock::Result::Held)
            continue;
        // The marker is closed at once: a file still open when it is removed would keep the folder
        // from going on a FUSE file system. An empty folder without it is what an export killed while
        // it made its folder or removed it leaves (the marker comes after the lock, and goes before the
        // folder): there is nothing in it to keep, and an export that made it a moment ago finds it gone
        // once it holds the lock, and takes another name.
        const bool marked =
            work.openAt(markerName(), Kind::File).peek(markerContent().size() + 1) == markerContent();
        if (!marked && !work.entries().isEmpty())
            continue;
        // Never one of another user's or one others may enter where the file system keeps such modes:
        // only a folder that shows what this program's folders show there.
        QString why;
        const Verdict verdict = judgeWork(place, name, work, why);
        if (verdict != Verdict::Own) {
            if (verdict != Verdict::NotOwn)
                qCWarning(lcExport).noquote() << "StagedFiles:" << why + QStringLiteral("; left alone");
            continue;
        }
        if (removeWork(place, name, work, held))
            qCInfo(lcExport) << "StagedFiles: unfinished export removed" << QDir(folder).filePath(name);
    }
}
