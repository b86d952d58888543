#include "StagedFiles.h"

#include "ExportLog.h"
#include "ExportNames.h"
#include "HeldFolderLock.h"
#include "OpenedEntry.h"
#include "OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>

namespace {

using Kind = OpenedEntry::Kind;
using Failure = OpenedEntry::Failure;
using Verdict = OwnFolder::Verdict;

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

// How deep a clean-up goes into a work folder: an export writes files only, straight into it, so
// anything below is not the export's and a few levels are more than enough to remove it.
constexpr int kRemovedDepth = 8;

// How many names a new hidden folder is tried under before the export gives up.
constexpr int kAttempts = 16;

// How many numbers an export's base name is tried with when its files' names are taken.
constexpr int kNumbers = 1000;

// How many copies of a set are flushed at once: each holds a descriptor or two meanwhile.
constexpr int kFlushesAtOnce = 4;

// Once per commit that found the folder's lock for its moves held by another.
void warnMovedWithoutLock(const OpenedEntry::MoveLock& lock, const QString& folder)
{
    if (lock.wentWithout())
        qCWarning(lcExport)
            << "StagedFiles::commit" << folder
            << "the folder's lock for moves is held by another: the files are moved without it";
}

// Whether the work folder `work` is one the program made: it carries the marker (or something took the
// marker's place, which only a folder the program marked has), or holds nothing but what the program
// makes in one before it marks it (the folder judgement's file, cut short) and links. The program never
// makes a link: whoever may write the folder planted it, and it goes as a link, never followed.
bool madeByTheProgram(const OpenedEntry& work)
{
    bool marked = false;
    bool other = false;
    for (const QString& name : work.entries()) {
        const Failure kind = work.kindAt(name, Kind::File);
        if (name == markerName())
            marked = marked || kind == Failure::Link ||
                     (kind == Failure::None &&
                      work.openAt(name, Kind::File).peek(markerContent().size() + 1) == markerContent());
        else if (kind != Failure::Link &&
                 !(kind == Failure::None && name.startsWith(OwnFolder::probePrefix())))
            other = true;
    }
    return marked || !other;
}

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

// Flushes `place`, the folder `folder` that receives an export's files, so that the names given there
// reach the medium; one that did not open fails with its reason. A drop folder, which can be entered and
// written but not opened, cannot be flushed: the files' own flushes stand.
bool flushReceiving(OpenedEntry& place, const QString& folder)
{
    if (place.isOpen() && !place.isReadable()) {
        qCWarning(lcExport) << "StagedFiles::commit: the folder" << folder
                            << "cannot be flushed, as it cannot be opened:" << place.errorString();
        return true;
    }
    if (!place.isOpen() || !place.sync()) {
        qCWarning(lcExport).noquote()
            << "StagedFiles::commit: the folder is not flushed:" << place.errorString();
        return false;
    }
    return true;
}

} // namespace

StagedFiles::StagedFiles(const QString& folder, const QString& baseName)
    : folder(folder), baseName(baseName), lock(new HeldFolderLock)
{
}

StagedFiles::~StagedFiles()
{
    close();
}

void StagedFiles::close()
{
    // Closed before they go: a FUSE file system keeps a file removed while open under a hidden name.
    files.clear();
    if (staging && place)
        removeWork(*place, stagingName, *staging, *lock);
    lock->release();
    staging.reset();
    stagingName.clear();
    lost.clear();
}

bool StagedFiles::open()
{
    close();
    // Entries are only made, moved and removed in it: a drop folder serves.
    place.reset(new OpenedEntry(OpenedEntry::folder(folder, OpenedEntry::Reading::Optional)));
    // Without paths through an opened file a library that takes only a path gets a name, which someone
    // who may write the folder could point elsewhere between two of its steps.
    const QString refused = !place->isOpen() ? place->errorString()
                            : !OpenedEntry::reachesThroughHandles() && place->othersMayWrite()
                                ? QStringLiteral("others may write this folder and /proc is not mounted: no "
                                                 "file is written where others could redirect it")
                                : QString();
    Outcome outcome = refused.isEmpty() ? Outcome::Again : Outcome::Failed;
    for (int attempt = 0; outcome == Outcome::Again && attempt < kAttempts; ++attempt)
        outcome = makeWorkFolder();
    if (!refused.isEmpty())
        qCWarning(lcExport) << "StagedFiles::open" << folder << refused;
    else if (outcome == Outcome::Again)
        qCWarning(lcExport) << "StagedFiles::open" << folder << "no work folder can be made";
    return outcome == Outcome::Made;
}

StagedFiles::Outcome StagedFiles::makeWorkFolder()
{
    const QString name = OpenedEntry::randomName(prefix());
    if (!place->makeFolderAt(name)) {
        if (errno == EEXIST)
            return Outcome::Again;
        qCWarning(lcExport) << "StagedFiles::open" << folder
                            << "no work folder can be made:" << qt_error_string(errno);
        return Outcome::Failed;
    }
    // Made, then opened by its name: someone who may write the folder can have renamed a folder of their
    // own over it in between. Only an empty folder judged the program's own serves; anything else stays
    // as it is, and another name is tried.
    OpenedEntry made = place->openAt(name, Kind::Folder);
    QString why;
    const Verdict verdict =
        made.isOpen() && made.entries().isEmpty() ? OwnFolder::judge(made, &why) : Verdict::Foreign;
    if (verdict == Verdict::Foreign) {
        qCWarning(lcExport) << "StagedFiles::open" << QDir(folder).filePath(name)
                            << "is not the work folder just made, left alone";
        if (!why.isEmpty())
            qCDebug(lcExport).noquote() << "StagedFiles::open" << why;
        return Outcome::Again;
    }
    // Empty and under the name just made, but of no use: no file can be made in it, nor would one under
    // any other name.
    if (verdict == Verdict::Unknown) {
        place->removeEntryAt(name, made);
        qCWarning(lcExport).noquote() << "StagedFiles::open" << why + QStringLiteral("; it is removed");
        return Outcome::Failed;
    }
    if (!why.isEmpty())
        qCDebug(lcExport).noquote() << "StagedFiles::open" << why;
    // Locked before it is marked: a clean-up that finds the marker and takes the lock knows that the
    // export which made the folder is gone.
    switch (lock->take(made)) {
    case HeldFolderLock::Result::Held: {
        // A clean-up that took the lock first may have removed the folder, empty and unmarked as it
        // still was: another name is tried.
        if (!place->namesEntry(name, made)) {
            lock->release();
            return Outcome::Again;
        }
        OpenedEntry mark =
            made.openAt(markerName(), Kind::File, OpenedEntry::Access::ReadWrite, OpenedEntry::Create::New);
        if (!mark.write(markerContent())) {
            qCWarning(lcExport) << "StagedFiles::open" << folder << "the work folder cannot be marked"
                                << mark.errorString();
            mark = OpenedEntry();
            made.removeAt(markerName());
            lock->release();
            place->removeEntryAt(name, made);
            return Outcome::Failed;
        }
        break;
    }
    case HeldFolderLock::Result::Unserved:
        qCDebug(lcExport) << "StagedFiles::open" << folder << "no lock served, the work folder goes unmarked";
        break;
    case HeldFolderLock::Result::Busy:
        // A clean-up looking at it this very moment: this name is not used.
        place->removeEntryAt(name, made);
        return Outcome::Again;
    case HeldFolderLock::Result::Failed:
        // No lock at all: it would fail again.
        place->removeEntryAt(name, made);
        qCWarning(lcExport) << "StagedFiles::open" << folder << lock->errorString();
        return Outcome::Failed;
    }
    staging.reset(new OpenedEntry(std::move(made)));
    stagingName = name;
    stagingKind = staging->fileSystemKind();
    return Outcome::Made;
}

StagedFiles::Made* StagedFiles::made(const QString& fileName)
{
    if (!staging)
        return nullptr;
    // One name in the hidden folder, never the marker, never a path that leaves it.
    if (fileName == markerName() || !OpenedEntry::isPlainName(fileName)) {
        qCWarning(lcExport) << "StagedFiles: no path for" << fileName
                            << "as it names no single file in the work folder";
        return nullptr;
    }
    const auto found = files.find(fileName);
    if (found != files.end() && !found->second.entry->isOpen()) {
        qCWarning(lcExport) << "StagedFiles:" << fileName << "is complete, nothing more is written to it";
        return nullptr;
    }
    if (found != files.end())
        return &found->second;
    auto entry = std::make_unique<OpenedEntry>(staging->openAt(
        fileName, Kind::File, OpenedEntry::Access::ReadWrite, OpenedEntry::Create::NewAsSaved));
    if (!entry->isOpen()) {
        qCWarning(lcExport) << "StagedFiles: no file made" << entry->errorString();
        return nullptr;
    }
    return &files.emplace(fileName, Made{std::move(entry), {}}).first->second;
}

bool StagedFiles::file(const QString& fileName, QFile& file, QIODevice::OpenMode mode)
{
    Made* entry = made(fileName);
    if (entry && entry->entry->shareWith(file, mode)) {
        // Closed, and its answer looked at, before the file takes its name.
        entry->handles.emplace_back(&file);
        return true;
    }
    if (entry)
        qCWarning(lcExport) << "StagedFiles: no handle on" << entry->entry->name() << qt_error_string(errno);
    return false;
}

QString StagedFiles::path(const QString& fileName)
{
    const Made* entry = made(fileName);
    return entry ? entry->entry->reach() : QString();
}

void StagedFiles::keep(const QString& stem)
{
    const QString layer = stem + QLatin1Char('.');
    if (staging && std::none_of(files.begin(), files.end(),
                                [&layer](const auto& made) { return made.first.startsWith(layer); }))
        lost << stem;
}

void StagedFiles::discard(const QString& namePrefix)
{
    const QString layer = namePrefix + QLatin1Char('.');
    for (auto next = files.begin(); next != files.end();) {
        const QString name = (next++)->first;
        if (name.startsWith(layer))
            drop(name);
    }
}

void StagedFiles::drop(const QString& fileName)
{
    const auto found = files.find(fileName);
    if (found == files.end())
        return;
    // Closed before it is removed, and removed only while the name is still the file made.
    const bool there = staging && staging->namesEntry(fileName, *found->second.entry);
    files.erase(found);
    if (there)
        staging->removeAt(fileName);
}

bool StagedFiles::commit(Taken taken, QStringList* leftOut)
{
    QStringList failed;
    const auto named = qScopeGuard([&] {
        if (leftOut)
            *leftOut = failed;
    });
    if (!staging)
        return false;
    // Nothing made, nothing to lose: a set whose every copy failed has nothing to place. The folder is
    // flushed all the same: a set whose names were all found taken may find there what an earlier commit
    // placed and could not flush.
    if (files.empty() && lost.isEmpty()) {
        close();
        return flushReceiving(*place, folder);
    }
    QStringList names;
    for (const auto& made : files)
        names << made.first;
    // Every file made is there, under its name in the folder where it was made: a folder removed or
    // replaced from outside, or a file of an export taken from it or put in its place, is a failed
    // export. A file that let go of its handle is known again as it is taken back for its flush (settle),
    // which is one look at it.
    const bool workFolderThere = place->namesEntry(stagingName, *staging);
    QStringList missing = lost;
    for (const auto& made : files) {
        if (!workFolderThere ||
            (made.second.entry->isOpen() && !staging->namesEntry(made.first, *made.second.entry)))
            missing << made.first;
    }
    if (!workFolderThere || !lost.isEmpty() || (!missing.isEmpty() && taken == Taken::Numbered)) {
        qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(stagingName)
                            << "missing:" << missing;
        failed = names;
        close();
        return false;
    }
    // Each file of a set of photos stands on its own: one no longer there is left out alone.
    for (const QString& name : qAsConst(missing)) {
        qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(name)
                            << "left out: no longer the file made";
        drop(name);
        failed << name;
    }
    if (!settle(taken, failed) && taken == Taken::Numbered) {
        failed = names;
        close();
        return false;
    }
    names.clear();
    for (const auto& made : files)
        names << made.first;
    std::stable_partition(names.begin(), names.end(), [](const QString& name) { return !movedLast(name); });
    const bool moved = taken == Taken::Numbered ? moveIntoPlace(names, failed) : placeEach(names, failed);
    // What was not moved goes with the folder.
    close();
    // The names given reach the medium too, whatever could not be moved.
    const bool flushed = flushReceiving(*place, folder);
    return moved && flushed && failed.isEmpty();
}

bool StagedFiles::flushFolder(const QString& folder)
{
    OpenedEntry place = OpenedEntry::folder(folder, OpenedEntry::Reading::Optional);
    return flushReceiving(place, folder);
}

bool StagedFiles::flush(Made& made, const char* operation)
{
    // A writer's handle still open is closed here, and one it closed answers how that went: a file
    // system may tell of a failed write only then.
    for (const QPointer<QFile>& handle : made.handles) {
        if (!handle)
            continue;
        if (handle->isOpen())
            handle->close();
        if (handle->error() != QFileDevice::NoError) {
            qCWarning(lcExport).noquote() << QString::fromLatin1(operation) + QLatin1Char(':')
                                          << made.entry->name() + ":" << handle->errorString();
            return false;
        }
    }
    made.handles.clear();
    if (!made.entry->sync()) {
        qCWarning(lcExport).noquote() << QString::fromLatin1(operation) + QLatin1Char(':')
                                      << "not written to the medium:" << made.entry->errorString();
        return false;
    }
    return true;
}

bool StagedFiles::settle(Taken taken, QStringList& failed)
{
    // A file a writer was handed is flushed here, on the writer's thread. The copies complete already are
    // flushed a few at a time side by side, each taken back while it is still the file copied (not gone,
    // cut short or replaced since) and let go again: each flush waits for its own file alone, and flushes
    // of the medium that meet are made once, so a set of many copies does not wait once a copy.
    std::vector<std::pair<Made*, QString>> copies;
    QStringList unsettled;
    for (auto& made : files) {
        if (!made.second.entry->isOpen())
            copies.emplace_back(&made.second, made.first);
        else if (!flush(made.second, "StagedFiles::commit"))
            unsettled << made.first;
    }
    std::vector<char> settled(copies.size(), 0);
    QThreadPool flushing;
    flushing.setMaxThreadCount(kFlushesAtOnce);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        flushing.start([this, &copy = copies[i], &done = settled[i]] {
            // Nothing thrown leaves a thread of the commit's.
            try {
                OpenedEntry& entry = *copy.first->entry;
                const bool back = entry.takeBack(*staging, copy.second);
                if (!back)
                    qCWarning(lcExport).noquote()
                        << "StagedFiles::commit: not written to the medium:" << entry.errorString();
                done = back && flush(*copy.first, "StagedFiles::commit");
                if (back)
                    entry.letGo(stagingKind);
            } catch (...) {
                done = false;
            }
        });
    }
    flushing.waitForDone();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!settled[i])
            unsettled << copies[i].second;
    }
    // The files of one export stand or fall together; each photo stands on its own: one that did not reach
    // the medium is left out, the others placed.
    if (!unsettled.isEmpty() && taken == Taken::Numbered)
        return false;
    for (const QString& name : qAsConst(unsettled))
        drop(name);
    failed << unsettled;
    return unsettled.isEmpty();
}

bool StagedFiles::moveIntoPlace(const QStringList& names, QStringList& failed)
{
    // Each way of moving waits for its folder's lock once, whatever the number of files and tries.
    OpenedEntry::MoveLock intoPlace;
    OpenedEntry::MoveLock back;
    const auto movedWithoutLock = qScopeGuard([&] { warnMovedWithoutLock(intoPlace, folder); });
    for (int number = 1; number <= kNumbers; ++number) {
        QStringList targets;
        for (const QString& name : names) {
            const QString target = number == 1 ? name : ExportNames::numbered(name, baseName, number);
            // Taken, and no other name for it.
            if (target.isEmpty()) {
                qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(name)
                                    << qt_error_string(EEXIST);
                failed << names;
                return false;
            }
            targets << target;
        }
        // Every name free, or the next number. A name that cannot be looked at fails the export.
        bool free = true;
        for (const QString& target : qAsConst(targets)) {
            const Failure found = place->kindAt(target, Kind::File);
            if (found == Failure::Missing)
                continue;
            if (found != Failure::None && found != Failure::Link && found != Failure::WrongKind) {
                qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(target)
                                    << qt_error_string(errno);
                failed << names;
                return false;
            }
            free = false;
            break;
        }
        if (!free)
            continue;
        int moved = 0;
        while (moved < names.size() &&
               staging->moveNewAt(names.at(moved), *place, targets.at(moved), &intoPlace))
            ++moved;
        if (moved == names.size()) {
            if (number > 1)
                qCInfo(lcExport) << "StagedFiles: names taken, the export's files are numbered"
                                 << QDir(folder).filePath(targets.last());
            return true;
        }
        const int code = errno;
        // Another took a name meanwhile: what this export moved goes back, while it is still its own,
        // and the next number is tried.
        if (code == EEXIST) {
            bool movedBack = true;
            for (int i = moved - 1; i >= 0 && movedBack; --i) {
                movedBack = place->namesEntry(targets.at(i), *files.at(names.at(i)).entry) &&
                            place->moveNewAt(targets.at(i), *staging, names.at(i), &back);
            }
            if (movedBack)
                continue;
        }
        qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(targets.at(moved))
                            << qt_error_string(code);
        failed << names.mid(moved);
        return false;
    }
    qCWarning(lcExport) << "StagedFiles::commit" << folder << "every name taken:" << names;
    failed << names;
    return false;
}

bool StagedFiles::writeAll(QFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool StagedFiles::placeEach(const QStringList& names, QStringList& failed)
{
    OpenedEntry::MoveLock lock;
    bool placed = true;
    for (const QString& name : names) {
        if (staging->moveNewAt(name, *place, name, &lock))
            continue;
        const int code = errno;
        // The folder keeps what has the name; the file goes with the hidden folder.
        if (code == EEXIST) {
            qCInfo(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(name)
                             << "taken, left as the folder has it";
            continue;
        }
        qCWarning(lcExport) << "StagedFiles::commit" << QDir(folder).filePath(name) << qt_error_string(code);
        failed << name;
        placed = false;
    }
    warnMovedWithoutLock(lock, folder);
    return placed;
}

bool StagedFiles::copyFile(const QString& source, const QString& name)
{
    if (!staging)
        return false;
    if (holds(name)) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << QDir(folder).filePath(name)
                            << "is in the set already";
        return false;
    }
    QFile in;
    QString why;
    if (!OpenedEntry::openForReading(source, in, &why)) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << source << why;
        return false;
    }
    // A new file, so that it takes the user's default permissions rather than the source's.
    QFile out;
    if (!file(name, out, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        drop(name);
        return false;
    }
    // What was written of a copy that fails goes; the other files of the set stay.
    const auto failed = [&](const QString& what, const QString& reason) {
        qCWarning(lcExport) << "StagedFiles::copyFile" << what << reason;
        out.close();
        drop(name);
        return false;
    };
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0)
            return failed(source, in.errorString());
        if (read == 0)
            break;
        if (!writeAll(out, block.constData(), read))
            return failed(QDir(folder).filePath(name), out.errorString());
    }
    // A file system may tell of a failed write only at the close.
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(QDir(folder).filePath(name), out.errorString());
    // On its way to the medium, its flush waited for at the commit, not here where it would hold the job
    // once a photo. Its handle goes, and the commit knows the file again by what tells it from others; its
    // file system's kind is the set's, not asked again for each file (a round trip through a share).
    OpenedEntry& made = *files.at(name).entry;
    if (!made.startFlush())
        return failed(QDir(folder).filePath(name), made.errorString());
    made.letGo(stagingKind);
    return true;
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
        // The marker is closed at once: a FUSE file system keeps a folder whose file is open. A folder
        // without it is what an export killed while it made, judged or removed its folder leaves (the
        // marker comes after the lock, and goes before the folder): nothing of the user's is in it, and
        // an export that made it a moment ago finds it gone once it holds the lock, and takes another name.
        if (!madeByTheProgram(work))
            continue;
        // Never one of another user's or one others may enter where the file system keeps such modes:
        // only a folder judged the program's own.
        QString why;
        const Verdict verdict = OwnFolder::judge(work, &why);
        if (!OwnFolder::serves(verdict)) {
            if (verdict == Verdict::Unknown)
                qCWarning(lcExport).noquote() << "StagedFiles:" << why + QStringLiteral("; left alone");
            continue;
        }
        if (removeWork(place, name, work, held))
            qCInfo(lcExport) << "StagedFiles: unfinished export removed" << QDir(folder).filePath(name);
    }
}
