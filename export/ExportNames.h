#pragma once

#include <QDateTime>
#include <QString>

// The names an export gives to what it writes. File and folder names made from data (project
// descriptions, node, segment and photo codes) all pass through safeFileName, so that the names
// the attribute tables refer to and the files copied next to them always agree, and no name can
// leave its folder.
class ExportNames
{
public:
    // "cv-wo_yyyy-MM-dd_HH-mm-ss": the base name shared by every file of one export.
    static QString baseName(const QDateTime& when);

    // Every character other than a letter, a digit, ".", "_" or "-" becomes "_". An empty name,
    // "." and ".." are refused: the answer is then the empty text.
    static QString safeFileName(const QString& name);

    // "nodi" for a node photo (kind 0), "tratte" for a segment photo (kind 1), empty otherwise.
    static QString photoPrefix(int kind);
    // The file name of an exported photo: prefix + "_" + owner code + "_" + photo code + ".jpg",
    // made safe.
    static QString photoFileName(const QString& prefix, const QString& ownerCode, const QString& photoCode);
    // The same name as the attribute tables write it, relative to the shapefiles' folder.
    static QString photoReference(const QString& prefix, const QString& ownerCode, const QString& photoCode);

    // The folder of the photos beside the shapefiles.
    static QString photoFolderName() { return QStringLiteral("DCIM"); }

    // `fileName`, which begins with a base name, with "_" and `number` after that base name
    // ("cv-wo_2020-06-23_14-05-09_2_nodi.shp"): the names a second export of one kind in the same second
    // takes, so that it replaces nothing of the first's. Empty when `fileName` begins with no base name.
    static QString numbered(const QString& fileName, int number);
};
