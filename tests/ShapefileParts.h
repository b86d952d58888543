#pragma once
// Small shapefile sets for the load tests, written with shapelib: each set a few points (the node
// set "ebw_location" and the house numbers) or two-point lines (routes, graph, drawing) with an
// integer and a text attribute, its features differing from set to set so that no two parts are
// alike. The parts are then given the names a test asks for, in whatever case.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <shapefil.h>

namespace testutils {

// Writes <folder>/<base>.shp, .shx and .dbf.
inline bool writeShapefileSet(const QString& folder, const QString& base)
{
    const QByteArray path = QDir(folder).filePath(base).toLocal8Bit();
    const bool points = base.contains("location") || base.contains("civici");
    SHPHandle shp = SHPCreate(path.constData(), points ? SHPT_POINT : SHPT_ARC);
    DBFHandle dbf = DBFCreate(path.constData());
    if (!shp || !dbf) {
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return false;
    }
    bool ok = DBFAddField(dbf, "id", FTInteger, 9, 0) == 0 && DBFAddField(dbf, "code", FTString, 20, 0) == 1;
    const int count = 2 + base.size() % 4;
    const double seed = base.size() * 1000.0;
    for (int i = 0; ok && i < count; ++i) {
        double x[2] = {390000 + seed + i * 10.5, 390000 + seed + i * 10.5 + 7.25};
        double y[2] = {4990000 + i * 3.75, 4990000 + i * 3.75 + 12.0};
        SHPObject* object =
            SHPCreateSimpleObject(points ? SHPT_POINT : SHPT_ARC, points ? 1 : 2, x, y, nullptr);
        const int row = SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        const QByteArray code = (base + "-" + QString::number(i)).toLatin1();
        ok = row == i && DBFWriteIntegerAttribute(dbf, row, 0, 100 + i) &&
             DBFWriteStringAttribute(dbf, row, 1, code.constData());
    }
    SHPClose(shp);
    DBFClose(dbf);
    return ok;
}

// Puts the named parts into folder ("EBW_LOCATION.SHP", "underground_route.dbf", ...), each the
// part of its set (the name in lower case) written by writeShapefileSet.
inline bool makeShapefileParts(const QString& folder, const QStringList& names)
{
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir().mkpath(folder))
        return false;
    for (const QString& name : names) {
        const QString lower = name.toLower();
        const QString base = QFileInfo(lower).completeBaseName();
        if (!QFile::exists(scratch.filePath(lower)) && !writeShapefileSet(scratch.path(), base))
            return false;
        if (!QFile::copy(scratch.filePath(lower), QDir(folder).filePath(name)))
            return false;
    }
    return true;
}

// The three parts of a set, in lower case.
inline QStringList shapefileSet(const QString& base)
{
    return {base + ".shp", base + ".shx", base + ".dbf"};
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testutils
