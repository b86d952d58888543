#include "ExportFolder.h"

#include "ExportLog.h"
#include "ExportNames.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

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
    if (name.isEmpty() || !subDirectory(base.absoluteFilePath(), name, destination)) {
        qCWarning(lcExport) << "ExportFolder::destination"
                            << "no sub-folder for" << projectDescription << "in" << folder;
        return QStringLiteral("CREATE_SUBDIR");
    }
    return QString();
}

QString ExportFolder::photoFolder(const QString& destination, QString& photoFolder)
{
    if (!subDirectory(destination, ExportNames::photoFolderName(), photoFolder)) {
        qCWarning(lcExport) << "ExportFolder::photoFolder"
                            << "no photo folder in" << destination;
        return QStringLiteral("CREATE_SUBDIR");
    }
    return QString();
}

bool ExportFolder::subDirectory(const QString& parent, const QString& name, QString& path)
{
    QDir dir(parent);
    const QFileInfo entry(dir.filePath(name));
    // An existing entry is used as it is; a file of that name is no folder to write into.
    if (!entry.exists() && !dir.mkdir(name))
        return false;
    const QFileInfo made(dir.filePath(name));
    if (!made.isDir())
        return false;
    path = made.absoluteFilePath();
    return true;
}
