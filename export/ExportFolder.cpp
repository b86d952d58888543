#include "ExportFolder.h"

#include "ExportLog.h"
#include "ExportNames.h"
#include "OpenedEntry.h"
#include "StagedFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_WIN
#include <direct.h>
#else
#include <sys/stat.h>
#endif

QString ExportFolder::localPath(const QString& folderName)
{
    if (folderName.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(folderName).toLocalFile();
    return folderName;
}

bool ExportFolder::exists(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

QString ExportFolder::destination(const QString& folder, bool createSubfolder,
                                  const QString& projectDescription, QString& destination)
{
    if (!exists(folder))
        return QStringLiteral("OUT_NOT_EXIST");
    const QFileInfo base(folder);
    if (!createSubfolder) {
        destination = base.absoluteFilePath();
        return QString();
    }
    const QString name = ExportNames::safeFileName(projectDescription);
    QString why = QStringLiteral("the description leaves no name");
    if (name.isEmpty() || !subDirectory(base.absoluteFilePath(), name, destination, why)) {
        qCWarning(lcExport) << "ExportFolder::destination"
                            << "no sub-folder for" << projectDescription << "in" << folder << ":" << why;
        return QStringLiteral("CREATE_SUBDIR");
    }
    return QString();
}

QString ExportFolder::photoFolder(const QString& destination, QString& photoFolder)
{
    QString why;
    if (!subDirectory(destination, ExportNames::photoFolderName(), photoFolder, why)) {
        qCWarning(lcExport) << "ExportFolder::photoFolder"
                            << "no photo folder in" << destination << ":" << why;
        return QStringLiteral("CREATE_SUBDIR");
    }
    return QString();
}

void ExportFolder::removeLeftovers(const QString& destination)
{
    StagedFiles::removeLeftovers(destination);
    // A photo job killed half way leaves its copies in the photo folder: the next export into the folder,
    // of whatever kind, takes them away, rather than hide them until the next photo export.
    StagedFiles::removeLeftovers(QDir(destination).filePath(ExportNames::photoFolderName()));
}

bool ExportFolder::subDirectory(const QString& parent, const QString& name, QString& path, QString& why)
{
    const QString wanted = QDir(parent).filePath(name);
    // Made, not looked for first: another export making it at the same moment makes it for this one too.
    // An existing entry is used as it is; a file of that name is no folder to write into.
#ifdef Q_OS_WIN
    const bool made =
        ::_wmkdir(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(wanted).utf16())) == 0;
#else
    const bool made = ::mkdir(QFile::encodeName(wanted).constData(), 0777) == 0;
#endif
    const int code = errno;
    if (!made && code != EEXIST) {
        why = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    const QFileInfo folder(wanted);
    if (!folder.isDir()) {
        // A link to nothing is taken for nothing, and refuses the folder with the system's reason.
        why = folder.exists() ? QStringLiteral("an entry of that name is no folder")
                              : QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    if (made) {
        // The new folder's own entry reaches the medium with the files the export then flushes into it.
        // A folder above that can be entered and written but not opened (a drop folder) cannot be
        // flushed: the folder made stands all the same.
        OpenedEntry above = OpenedEntry::folder(parent);
        if (!above.isOpen()) {
            qCWarning(lcExport) << "ExportFolder: the folder above" << wanted
                                << "cannot be flushed, as it cannot be opened:" << above.errorString();
        } else if (!above.sync()) {
            why = above.errorString();
            return false;
        }
    }
    path = folder.absoluteFilePath();
    return true;
}
