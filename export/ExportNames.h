#pragma once

#include <QDateTime>
#include <QString>
#include <limits>

// The names an export gives to what it writes. File and folder names made from data (project
// descriptions, node, segment and photo codes) all pass through safeFileName, so that the names
// the attribute tables refer to and the files copied next to them always agree, and no name can
// leave its folder.
class ExportNames
{
public:
    // "cv-wo_yyyy-MM-dd_HH-mm-ss": the base name shared by every file of one export.
    static QString baseName(const QDateTime& when);

    // Every character other than a letter, a digit, ".", "_" or "-" becomes "_", and the name is made
    // to hold on every disk (PortableName): no trailing dot, no device name, at most 255 bytes or
    // `maxBytes` where that is fewer, a cut name keeping `extension`. A name that leaves nothing ("",
    // ".", "..") is refused: the answer is then the empty text.
    static QString safeFileName(const QString& name, const QString& extension = QString(),
                                int maxBytes = std::numeric_limits<int>::max());

    // "nodi" for a node photo (kind 0), "tratte" for a segment photo (kind 1), empty otherwise.
    static QString photoPrefix(int kind);
    // The file name of an exported photo: prefix + "_" + owner code + "_" + photo code + ".jpg",
    // made safe; a long one is cut before its ".jpg", so that its reference below stays within the
    // 255 bytes of an attribute table's text.
    static QString photoFileName(const QString& prefix, const QString& ownerCode, const QString& photoCode);
    // The same name as the attribute tables write it, relative to the shapefiles' folder.
    static QString photoReference(const QString& prefix, const QString& ownerCode, const QString& photoCode);

    // The folder of the photos beside the shapefiles.
    static QString photoFolderName() { return QStringLiteral("DCIM"); }

    // `fileName`, which begins with `baseName`, the base name its export gave it, with "_" and `number`
    // after that base name ("cv-wo_2020-06-23_14-05-09_2_nodi.shp"): the names a second export of one
    // kind in the same second takes, so that it replaces nothing of the first's. Empty when `baseName` is
    // empty or `fileName` does not begin with it.
    static QString numbered(const QString& fileName, const QString& baseName, int number);
};
