#pragma once

#include <QString>

// Where the files of an export go: the folder the user chose, checked, and the sub-folders an
// export makes in it. The answers are the export result codes: the empty text for success,
// "OUT_NOT_EXIST" or "CREATE_SUBDIR".
class ExportFolder
{
public:
    // A local path as it is, or a "file:" URL as the folder chooser gives it turned into a path.
    static QString localPath(const QString& folderName);
    // Whether `folder` is an existing directory.
    static bool exists(const QString& folder);

    // The absolute path of the folder that receives the files: `folder` itself, or with
    // `createSubfolder` its sub-folder named after the project (ExportNames::safeFileName, a name that
    // holds on every disk), made when missing. A sub-folder that cannot be made is logged with the
    // system's reason.
    static QString destination(const QString& folder, bool createSubfolder, const QString& projectDescription,
                               QString& destination);

    // The absolute path of the photo folder "DCIM" in `destination`, made when missing.
    static QString photoFolder(const QString& destination, QString& photoFolder);

    // Removes what exports killed half way left in `destination` and in its photo folder, when it has
    // one (none is made), as StagedFiles::removeLeftovers does.
    static void removeLeftovers(const QString& destination);

private:
    // The directory `name` in `parent`, made when there is no entry of that name (one that another
    // makes at the same moment serves as well), and flushed into `parent` where that can be opened;
    // false with the reason (the system's own when it cannot be made or flushed) otherwise.
    static bool subDirectory(const QString& parent, const QString& name, QString& path, QString& why);
};
