/*
 * Exports the survey as four shapefile layers: nodes, segments, node photos and segment photos.
 * run() settles the coordinate system first, then has each layer written into a staging folder and
 * commits the set at the end. The layer methods share one pattern: create the layer with its
 * fields, read the rows, project the geometry, add the shape, set its attributes by field index
 * and end in finish(). A read error keeps the layer with the rows that could be read and makes the
 * result "DB", while a write error ends the export.
 */
#include "ShapefileExport.h"

#include "DbErrorLog.h"
#include "ExportNames.h"
#include "Proj.h"
#include "ShapefileLayer.h"
#include "StagedFiles.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <vector>

namespace {

// Lookups keeps this pointer, so the text has to live as long as the exporter, which a literal
// does.
const char* const kOperation = "VivIvodo::exportDataSHP";

using Field = ShapefileLayer::Field;
using FieldType = ShapefileLayer::FieldType;

// Field names in the dBASE table of a shapefile hold at most ten characters, which is why several
// names in the layers below are cut short, such as "node_schem".
Field text(const char* name)
{
    return Field{name, FieldType::Text, 255, 0};
}

Field integer(const char* name)
{
    return Field{name, FieldType::Integer, 9, 0};
}

Field decimal(const char* name)
{
    return Field{name, FieldType::Decimal, 7, 2};
}

// The ten names go with the ten fields that writePhotoFields() fills. Changing their number also
// moves the index of the "source" field that follows them in the node and segment layers.
const char* const kPhotoFields[] = {"foto_1", "foto_2", "foto_3", "foto_4", "foto_5",
                                    "foto_6", "foto_7", "foto_8", "foto_9", "foto_10"};

void addPhotoFields(QVector<Field>& fields)
{
    for (const char* name : kPhotoFields)
        fields << text(name);
}

// The layer queries leave out source 3, so the empty text is for values outside 0 to 3.
QString sourceText(int source)
{
    switch (source) {
    case 0:
        return QStringLiteral("PROGETTO");
    case 1:
        return QStringLiteral("NEW");
    case 2:
        return QStringLiteral("EDIT");
    default:
        return QString();
    }
}

// A NULL column arrives as 0 and, like every code but 1 and 2, gives an empty text.
QString zivText(int zivType)
{
    if (zivType == 1)
        return QStringLiteral("Pozzetto ZIV");
    if (zivType == 2)
        return QStringLiteral("Cameretta ZIV");
    return QString();
}

// Whether a photo point was read at all: a point left at the origin was not.
bool placed(const GPoint3d& p)
{
    // Compares the squared distance from the origin with about 2.2e-16, so a point closer than
    // roughly 1.5e-8 units counts as not read.
    return p.x * p.x + p.y * p.y > std::numeric_limits<double>::epsilon();
}

} // namespace

// The model, the database and the projection service are held by reference and must outlive the
// exporter.
ShapefileExport::ShapefileExport(VivIvodo& model, QSqlDatabase& db, kpx::Proj& proj)
    : model(model), db(db), proj(proj), lookups(db, kOperation)
{
}

// The path carries no extension; its last part becomes the start of every layer's name. "DB" still
// leaves the four layers in place, with the rows that could be read, whereas "OPEN_FAILED" means
// that the set was not committed.
QString ShapefileExport::run(const QString& path, int filtro, int chosenEpsg)
{
    epsg = chosenEpsg;
    // The lookups throw for an unknown system, so they come before the staging folder is opened
    // and a failure leaves nothing to clear away. The layer methods then rely on wkt, source and
    // target being set.
    try {
        wkt = kpx::Proj::getWKT(epsg);
        source = proj.getProjection(3857);
        target = proj.getProjection(epsg);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << kOperation << "coordinate system not supported:" << epsg << e.what();
        return QStringLiteral("OPEN_FAILED");
    }
    // The layers are one set, written into a hidden folder beside their place and moved to their names
    // together once every layer is complete.
    const QFileInfo place(path);
    const QString name = place.fileName();
    StagedFiles staged(place.absolutePath(), name);
    if (!staged.open())
        return QStringLiteral("OPEN_FAILED");
    // The order matches the cases of the switch below. For a path ending in "survey" the stems are
    // "survey_nodi", "survey_tratte", "survey_nodi_foto" and "survey_tratte_foto".
    const QString suffixes[] = {QStringLiteral("_nodi"), QStringLiteral("_tratte"),
                                QStringLiteral("_nodi_foto"), QStringLiteral("_tratte_foto")};
    bool read = true;
    for (int layer = 0; layer < 4; ++layer) {
        const QString stem = name + suffixes[layer];
        Step step = Step::Done;
        switch (layer) {
        case 0:
            step = writeNodes(staged, stem, filtro);
            break;
        case 1:
            step = writeSegments(staged, stem);
            break;
        case 2:
            step = writePhotos(staged, stem, QStringLiteral("node_photos"), QStringLiteral("code_node"),
                               ExportNames::photoPrefix(0));
            break;
        default:
            step = writePhotos(staged, stem, QStringLiteral("segment_photos"), QStringLiteral("code_segment"),
                               ExportNames::photoPrefix(1));
            break;
        }
        // The export stops here and leaves none of its files: the layers finished before go with the
        // broken one.
        if (step == Step::WriteError)
            return QStringLiteral("OPEN_FAILED");
        // Complete: the commit moves the layer whole or fails.
        staged.keep(stem);
        // A layer with a read error is kept as well and the loop goes on; only the final code
        // remembers it.
        read = read && step == Step::Done;
    }
    if (!staged.commit())
        return QStringLiteral("OPEN_FAILED");
    return read ? QString() : QStringLiteral("DB");
}

// Converts the coordinates in place from EPSG:3857, the system of the stored geometry, to the
// chosen one. When that is 3857 too, the values are already right and no call is made. False means
// that the caller has to leave the shape out.
bool ShapefileExport::project(std::vector<double>& x, std::vector<double>& y)
{
    if (epsg == 3857)
        return true;
    return proj.project(source, target, x.data(), y.data(), nullptr, int(x.size()));
}

// Closes the layer whatever happened while reading. A failed close outranks a read error, because
// it makes run() give up the whole set. The row loops leave without a note when a shape cannot be
// added, so this close is also where such a failure has to show.
ShapefileExport::Step ShapefileExport::finish(ShapefileLayer& layer, bool read)
{
    if (!layer.close())
        return Step::WriteError;
    return read ? Step::Done : Step::ReadError;
}

// Fills exactly ten fields from first on. Three references fill foto_1 to foto_3 and set foto_4 to
// foto_10 to null; an eleventh reference is dropped.
void ShapefileExport::writePhotoFields(ShapefileLayer& layer, int first, const QStringList& references)
{
    for (int i = 0; i < 10; ++i) {
        if (i < references.size())
            layer.setText(first + i, references.at(i).trimmed());
        else
            layer.setNull(first + i);
    }
}

// Writes one point for each node. A node whose point cannot be read or projected is logged and
// skipped, and the step ends as ReadError. With filtro 1 only the two node types named in the
// condition are exported.
ShapefileExport::Step ShapefileExport::writeNodes(StagedFiles& files, const QString& stem, int filtro)
{
    // The attributes are set by position: these thirteen fields are 0 to 12, the photos take 13 to
    // 22 and "source" is 23. A field added here moves all the indexes after it.
    QVector<Field> fields{text("code"),          text("nome"),          text("indirizzo"),
                          text("civico"),        text("dt_local"),      text("node_type"),
                          text("ziv_type"),      integer("node_schem"), integer("lunghezza_"),
                          integer("altezza_cm"), integer("profondita"), integer("obstructed"),
                          text("notes")};
    addPhotoFields(fields);
    fields << text("source");
    ShapefileLayer layer;
    if (!layer.create(files, stem, ShapefileLayer::ShapeType::Point, fields, wkt))
        return Step::WriteError;

    bool read = true;
    // All photo references are read in one query before the loop, so that no node needs a query of
    // its own.
    const QHash<QString, QStringList> photos =
        exportreading::photoReferences(db, QStringLiteral("node_photos"), QStringLiteral("code_node"),
                                       ExportNames::photoPrefix(0), kOperation, read);
    QString sql = QStringLiteral(
        "SELECT "
        "pkid,code,nome,indirizzo,civico,dt_local,id_master,node_type,ziv_type,node_schema,lunghezza_cm,"
        "altezza_cm,profondita_cm,diameter_cm,obstructed,notes,source,geom,aperto,utilizzab,stato,prop,dim_"
        "poz "
        "FROM nodes where source != 3");
    if (filtro == 1)
        sql +=
            QStringLiteral(" and node_type in (%1,%2)").arg(SurveyCodes::NodePfs).arg(SurveyCodes::NodePfp);
    QSqlQuery q(db);
    // The rows are read once from first to last, so there is no need to keep those already passed.
    q.setForwardOnly(true);
    const bool ran = q.exec(sql);
    std::vector<double> x(1);
    std::vector<double> y(1);
    while (ran && q.next() && layer.ok()) {
        const QString code = q.value(1).toString();
        GPoint3d p;
        if (!exportreading::readPoint(q.value(17), p)) {
            qCWarning(lcStore) << kOperation << "node without a readable point left out:" << code;
            read = false;
            continue;
        }
        x[0] = p.x;
        y[0] = p.y;
        if (!project(x, y)) {
            qCWarning(lcStore) << kOperation << "node point cannot be projected, left out:" << code;
            read = false;
            continue;
        }
        // The setters take no record number, so the shape has to be added first and its attributes
        // set after it. The checks that skip a node come before this point, so a skipped node
        // leaves no record behind.
        if (!layer.addPoint(x[0], y[0]))
            break;
        layer.setText(0, code);
        layer.setText(1, q.value(2).toString());
        layer.setText(2, q.value(3).toString());
        layer.setText(3, q.value(4).toString());
        layer.setText(4, q.value(5).toString());
        layer.setText(5, lookups.describe(QStringLiteral("deco_node_types"), q.value(7).toInt()));
        layer.setText(6, zivText(q.value(8).toInt()));
        layer.setInteger(7, q.value(9).toLongLong());
        layer.setInteger(8, q.value(10).toLongLong());
        layer.setInteger(9, q.value(11).toLongLong());
        layer.setInteger(10, q.value(12).toLongLong());
        layer.setInteger(11, q.value(14).toLongLong());
        layer.setText(12, q.value(15).toString());
        // A node without photos gets an empty list here and so ten null fields.
        writePhotoFields(layer, 13, photos.value(code));
        layer.setText(23, sourceText(q.value(16).toInt()));
    }
    // next() also returns false on an error, so the last error tells a complete read from one that
    // broke off.
    if (!ran || q.lastError().isValid()) {
        logDbError(lcStore, kOperation, q);
        read = false;
    }
    return finish(layer, read);
}

// Writes one arc for each segment that has a line. A segment without a geometry is skipped
// quietly, while a malformed or unprojectable one, or a failed query for the photos or pipes, ends
// the step as ReadError.
ShapefileExport::Step ShapefileExport::writeSegments(StagedFiles& files, const QString& stem)
{
    // Fourteen fields, 0 to 13, come before the photos, which take 14 to 23; "source" is 24.
    QVector<Field> fields{text("code"),         text("nome"),        text("dt_local"),   text("segment_ty"),
                          text("status"),       text("proprietar"),  text("rete_tecno"), text("posa_area"),
                          text("pavimentaz"),   integer("num_tubi"), text("diam_tubi"),  text("occupaz"),
                          decimal("lunghezza"), text("notes")};
    addPhotoFields(fields);
    fields << text("source");
    ShapefileLayer layer;
    if (!layer.create(files, stem, ShapefileLayer::ShapeType::Arc, fields, wkt))
        return Step::WriteError;

    bool read = true;
    // The photos and the pipes report into separate flags that are joined afterwards, so the
    // success of one query cannot cover the failure of the other.
    bool photosRead = true;
    const QHash<QString, QStringList> photos =
        exportreading::photoReferences(db, QStringLiteral("segment_photos"), QStringLiteral("code_segment"),
                                       ExportNames::photoPrefix(1), kOperation, photosRead);
    const QHash<QString, QHash<int, exportreading::Pipe>> pipes =
        exportreading::segmentPipes(db, kOperation, read);
    read = read && photosRead;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ran = q.exec(QStringLiteral(
        "SELECT "
        "a.pkid,a.code,b.nome,b.dt_local,b.segment_type,b.numero_cav,b.diameter_cm,b.occupation,b.status,"
        "b.obstruction_cm,b.proprietario,b.posa_area,b.diam_testa,b.notes,b.source,a.geom,b.fk_pavi,b."
        "sondata,"
        "b.utilizzab,b.fruibilit,b.fl_tecnologica FROM segments a, segment_details b where a.code=b.code and "
        "b.source != 3"));
    exportreading::Lines lines;
    std::vector<double> x;
    std::vector<double> y;
    const int textWidth = 255;
    while (ran && q.next() && layer.ok()) {
        const QString code = q.value(1).toString();
        const exportreading::Shape shape =
            exportreading::segmentLines(model, code, q.value(15), lines, kOperation);
        if (shape != exportreading::Shape::Found) {
            // A segment without any line is left out; one whose line cannot be read is an error.
            read = read && shape != exportreading::Shape::Malformed;
            continue;
        }
        // Buffers sized to the line, however many vertices it has.
        x.clear();
        // The vertices of all the lines go into one pair of buffers, so a segment of several lines
        // becomes a single arc. The buffers are copies: projecting them leaves lines in EPSG:3857,
        // as the length below needs it.
        y.clear();
        for (const QVector<GPoint3d>& line : lines) {
            for (const GPoint3d& p : line) {
                x.push_back(p.x);
                y.push_back(p.y);
            }
        }
        if (!project(x, y)) {
            qCWarning(lcStore) << kOperation << "segment line cannot be projected, left out:" << code;
            read = false;
            continue;
        }
        if (!layer.addArc(x.data(), y.data(), int(x.size())))
            break;
        // A NULL or negative count becomes 0, which leaves both pipe texts empty.
        const int tubes = qMax(0, q.value(5).toInt());
        QString diameters;
        QString occupations;
        // Pipes are numbered from 0, and a number without a row counts as diameter 0 and
        // occupation 0, so that every position stays filled. With three tubes, pipe 0 of diameter
        // 50 and occupation 1, and pipe 2 of diameter 40 and occupation 0, the texts are "50;0;40"
        // and "1;0;0". The loop goes on until both texts are past the width, since one may grow
        // faster than the other.
        const QHash<int, exportreading::Pipe> segmentPipes = pipes.value(code);
        // Past the field's width the texts would only be cut.
        for (int i = 0; i < tubes && (diameters.size() <= textWidth || occupations.size() <= textWidth);
             ++i) {
            const exportreading::Pipe pipe = segmentPipes.value(i);
            if (i > 0) {
                diameters += QLatin1Char(';');
                occupations += QLatin1Char(';');
            }
            diameters += QString::number(pipe.diameter);
            occupations += QString::number(pipe.occupation);
        }
        // The length is the straight distance between the first and the last vertex, not the
        // length along the line. It is measured in EPSG:32632 metres whatever system was chosen,
        // so it does not change with the export's coordinates.
        double length = 0;
        exportreading::straightLengthIn32632(proj, lines, length);
        layer.setText(0, code);
        layer.setText(1, q.value(2).toString());
        layer.setText(2, q.value(3).toString());
        layer.setText(3, lookups.describe(QStringLiteral("deco_route_types"), q.value(4).toInt()));
        layer.setText(4, lookups.describe(QStringLiteral("deco_route_status"), q.value(8).toInt()));
        layer.setText(5, lookups.describe(QStringLiteral("deco_route_prop"), q.value(10).toInt()));
        layer.setText(6, q.value(20).toInt() != 0 ? QStringLiteral("SI") : QStringLiteral("NO"));
        layer.setText(7, lookups.describe(QStringLiteral("deco_route_posa"), q.value(11).toInt()));
        layer.setText(8, lookups.describe(QStringLiteral("deco_route_pavi"), q.value(16).toInt()));
        layer.setInteger(9, tubes);
        layer.setText(10, diameters);
        layer.setText(11, occupations);
        layer.setDecimal(12, length);
        layer.setText(13, q.value(13).toString());
        writePhotoFields(layer, 14, photos.value(code));
        layer.setText(24, sourceText(q.value(14).toInt()));
    }
    if (!ran || q.lastError().isValid()) {
        logDbError(lcStore, kOperation, q);
        read = false;
    }
    return finish(layer, read);
}

// Serves both photo layers. The table and column names are put into the SQL text because names
// cannot be bound as values; run() passes fixed literals for them. In the segment layer the field
// "nodo" holds the code of the segment.
ShapefileExport::Step ShapefileExport::writePhotos(StagedFiles& files, const QString& stem,
                                                   const QString& table, const QString& keyColumn,
                                                   const QString& prefix)
{
    const QVector<Field> fields{text("code"), text("nodo"), text("foto"), decimal("angolo")};
    ShapefileLayer layer;
    if (!layer.create(files, stem, ShapefileLayer::ShapeType::Point, fields, wkt))
        return Step::WriteError;

    bool read = true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ran =
        q.exec(QStringLiteral("SELECT pkid,code,%1,photo_path,geom,angleCalc FROM %2 where geom is not null")
                   .arg(keyColumn, table));
    std::vector<double> x(1);
    std::vector<double> y(1);
    while (ran && q.next() && layer.ok()) {
        GPoint3d p;
        // The result is not checked here: a text without coordinates leaves p at the origin, and
        // placed() then drops the photo. Such a photo is neither logged nor counted as a read
        // error, unlike one that cannot be projected.
        exportreading::readPoint(q.value(4), p);
        if (!placed(p))
            continue;
        x[0] = p.x;
        y[0] = p.y;
        const QString code = q.value(1).toString();
        if (!project(x, y)) {
            qCWarning(lcStore) << kOperation << "photo point cannot be projected, left out:" << code;
            read = false;
            continue;
        }
        if (!layer.addPoint(x[0], y[0]))
            break;
        const QString owner = q.value(2).toString();
        layer.setText(0, code);
        layer.setText(1, owner);
        // The reference is built from the prefix, the owner's code and the photo's own code.
        layer.setText(2, ExportNames::photoReference(prefix, owner, code));
        layer.setDecimal(3, q.value(5).toDouble());
    }
    if (!ran || q.lastError().isValid()) {
        logDbError(lcStore, kOperation, q);
        read = false;
    }
    return finish(layer, read);
}
