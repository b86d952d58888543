#pragma once
// A folder of shapefiles chosen for a project or network-plan load: the path a typed text names, the
// check that the files a load needs are there, and the file on disk for a part's name. Names are
// compared without regard to case throughout.

#include <QString>
#include <QStringList>

class ShapefileFolder
{
public:
    // The path a typed folder names: a "file:" address becomes its local path, any other text stays.
    static QString localPath(const QString& typed);

    // The folder's own name (its last path component), or empty when it does not exist.
    static QString ownName(const QString& path);

    // "Ok", or "Cartella non esistente", "Cartella vuota", "File: <name> non trovato" for the first
    // required name missing. A name counts only when a regular file holds it: a link, even to a
    // regular file, is not followed, so it counts as missing.
    static QString checkProject(const QString& path);
    static QString checkNetworkPlan(const QString& path, int supplyType);

    // The route set of a project folder: "underground_route" when its ".shp" is there, else
    // "ebw_route". The check and the upload both take the set this names, so that the files sent
    // are the ones the check found.
    static QString routeBase(const QString& path);

    // The file on disk for a part's name, matched without regard to case (an exact match first), a
    // regular file before anything else of that name; empty when the folder holds none. What it
    // finds may still be no regular file, or stop being one before it is read.
    static QString find(const QString& path, const QString& name);

    // What a network-plan supply type asks for: the graph set for 0 and 1, the drawing set for 0
    // and 2; the file names in the order they are checked.
    static bool sendsGraph(int supplyType) { return supplyType == 0 || supplyType == 1; }
    static bool sendsDrawing(int supplyType) { return supplyType == 0 || supplyType == 2; }
    static QStringList networkPlanFiles(int supplyType);

private:
    // The entries' names (files and folders), as they stand; false when the folder does not exist.
    static bool entries(const QString& path, QStringList& names);
    static QString check(const QString& path, const QStringList& names, const QStringList& required);
};
