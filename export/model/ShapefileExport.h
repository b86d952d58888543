#pragma once

#include "ExportReading.h"

#include <QString>

class ShapefileLayer;
class StagedFiles;
class VivIvodo;

namespace kpx {
class Proj;
struct ProjDef;
} // namespace kpx

// Reads what a shapefile export holds and hands it to the layer writer, in this order: nodes,
// segments, node photos and segment photos, each layer in the chosen coordinate system.
class ShapefileExport
{
public:
    ShapefileExport(VivIvodo& model, QSqlDatabase& db, kpx::Proj& proj);

    // The export result code: the empty text, "OPEN_FAILED" or "DB". A system that the projection
    // service does not know answers "OPEN_FAILED" before any file is made; a layer that cannot be made,
    // written or flushed answers it and leaves no file of the export, not even the layers before it.
    QString run(const QString& path, int filtro, int epsg);

private:
    enum class Step
    {
        Done,      // the layer is complete
        ReadError, // the layer is complete with what could be read
        WriteError // a file could not be made or written: the export stops
    };

    // Each layer among `files`, its files named `stem` and their extensions.
    Step writeNodes(StagedFiles& files, const QString& stem, int filtro);
    Step writeSegments(StagedFiles& files, const QString& stem);
    Step writePhotos(StagedFiles& files, const QString& stem, const QString& table, const QString& keyColumn,
                     const QString& prefix);
    Step finish(ShapefileLayer& layer, bool read);
    // The node or segment's photo references in foto_1 ... foto_10, from field `first` on.
    static void writePhotoFields(ShapefileLayer& layer, int first, const QStringList& references);
    bool project(std::vector<double>& x, std::vector<double>& y);

    VivIvodo& model;
    QSqlDatabase& db;
    kpx::Proj& proj;
    exportreading::Lookups lookups;
    int epsg = 3857;
    QString wkt;
    kpx::ProjDef* source = nullptr;
    kpx::ProjDef* target = nullptr;
};
