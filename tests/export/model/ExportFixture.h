#pragma once
// A small survey project for the export and statistics tests, on the data model of the shared model fixture:
// texts with "&", "<" and accented letters, a node with twelve photos, a segment of more than 4,000
// vertices, segments without geometry, a segment of two parts, and rows marked deleted.
//
// Points are given in longitude and latitude and stored in EPSG:3857 through the spherical Mercator
// formulas, so the tests know the exported degrees without asking the program's projection service.

#include "ModelFixture.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <vector>

namespace exportfixture {

constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;

inline GPoint3d mercator(double lon, double lat)
{
    return GPoint3d(kEarthRadius * lon * kPi / 180.0,
                    kEarthRadius * std::log(std::tan(kPi / 4 + lat * kPi / 360.0)), 0);
}

inline QString pointJson(double lon, double lat)
{
    return mercator(lon, lat).toGeoJson();
}

// A MultiLineString of EPSG:3857 vertices from longitude/latitude parts.
inline QString linesJson(const QVector<QVector<QPointF>>& parts)
{
    QStringList lines;
    for (const QVector<QPointF>& part : parts) {
        QStringList points;
        for (const QPointF& p : part) {
            const GPoint3d m = mercator(p.x(), p.y());
            points << QString("[%1,%2]").arg(m.x, 0, 'f', 6).arg(m.y, 0, 'f', 6);
        }
        lines << "[" + points.join(",") + "]";
    }
    return "{\"type\":\"MultiLineString\",\"coordinates\":[" + lines.join(",") + "]}";
}

// Longitude and latitude of the fixture's nodes.
inline const QMap<QString, QPointF>& nodes()
{
    static const QMap<QString, QPointF> points{{"N1", {12.496366, 41.902782}},
                                               {"N2", {12.497366, 41.902782}},
                                               {"N3", {12.498366, 41.903282}},
                                               {"N4", {12.490000, 41.900000}}};
    return points;
}

// Segment S2: a bow from N2 to N3 through 4,500 vertices.
inline QVector<QPointF> bow()
{
    QVector<QPointF> points;
    const QPointF a = nodes()["N2"];
    const QPointF b = nodes()["N3"];
    const int n = 4500;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double lift = 0.002 * std::sin(t * kPi);
        points << QPointF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t + lift);
    }
    return points;
}

// The functions below fill any fixture that runs statements with exec(sql, values), as the shared model
// fixture does.
template <class Fixture>
bool addNode(Fixture& f, const QString& code, int type, int source, int zivType, const QString& nome,
             const QString& notes, const QVariant& geom)
{
    return f.exec(
        "insert into nodes(code,nome,indirizzo,civico,dt_local,node_type,ziv_type,node_schema,lunghezza_cm,"
        "altezza_cm,profondita_cm,diameter_cm,obstructed,notes,source,geom,aperto,utilizzab,stato,prop) "
        "values(?,?,?,?,?,?,?,2,120,80,95,40,1,?,?,?,1,2,'buono',2)",
        {code, nome, "Via Po \"1\"", "3/A", "2020-06-23 14:05:09", type, zivType, notes, source, geom});
}

template <class Fixture>
bool addSegment(Fixture& f, const QString& code, const QString& a, const QString& b, const QVariant& geom,
                int type, int status, int prop, int posa, int source, int cables = -1, int occupation = 0,
                int obstruction = 0, int diamTesta = 0)
{
    return f.exec("insert into segments(code,node_a,node_b,geom) values(?,?,?,?)", {code, a, b, geom}) &&
           f.exec("insert into "
                  "segment_details(code,nome,dt_local,segment_type,numero_cav,diameter_cm,occupation,"
                  "status,obstruction_cm,proprietario,posa_area,diam_testa,notes,source,fk_pavi,sondata,"
                  "utilizzab,"
                  "fruibilit,fl_tecnologica) values(?,?,'2020-06-24 "
                  "08:00:00',?,?,63,?,?,?,?,?,?,?,?,1,1,2,'alta',?)",
                  {code, "Tratta " + code, type, cables, occupation, status, obstruction, prop, posa,
                   diamTesta, "Note di " + code + " & <più>", source, code == "S1" ? 1 : 0});
}

template <class Fixture>
bool addPhoto(Fixture& f, const QString& table, const QString& owner, const QString& code,
              const QString& geom, double angle)
{
    const QString ownerColumn = table == "node_photos" ? "code_node" : "code_segment";
    return f.exec(
        QString("insert into %1(code,%2,geom,dt_exec,angleCalc,photo_path) values(?,?,?,'2020-06-23',?,?)")
            .arg(table, ownerColumn),
        {code, owner, geom, angle, "/tmp/" + code + ".jpg"});
}

// The whole fixture project on the model's database, in one transaction: one flush of the database rather
// than one a row, which on a busy disk would be the larger part of a test's time.
template <class Fixture> bool fill(Fixture& f)
{
    const QPointF n1 = nodes()["N1"];
    const QPointF n2 = nodes()["N2"];
    const QPointF n3 = nodes()["N3"];
    bool ok =
        f.exec("begin") &&
        f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode,status,has_updates,editmode) "
               "values(12,'PRJ12','Rilievo & <Città> nord','2020-01-01 00:00:00',1,0,0,0)");
    const QList<QPair<QString, QVariantList>> lookups{{"deco_node_types", {15, "PFP & <pozzetto>"}},
                                                      {"deco_node_types", {16, "PFS"}},
                                                      {"deco_node_types", {3, "Pozzetto"}},
                                                      {"deco_route_types", {4, "Tipo quattro"}},
                                                      {"deco_route_types", {10, "Aerea"}},
                                                      {"deco_route_types", {11, "Rete interrata"}},
                                                      {"deco_route_status", {0, "Da compilare"}},
                                                      {"deco_route_status", {1, "Pervia"}},
                                                      {"deco_route_status", {2, "Parzialmente pervia"}},
                                                      {"deco_route_prop", {1, "PUBBLICA"}},
                                                      {"deco_route_prop", {2, "ZIV"}},
                                                      {"deco_route_posa", {2, "Su palo"}},
                                                      {"DECO_ROUTE_PAVI", {1, "Asfalto"}}};
    for (const auto& l : lookups)
        ok = ok && f.exec(QString("insert into %1(pkid,descr) values(?,?)").arg(l.first), l.second);

    ok = ok && addNode(f, "N1", 15, 0, 1, "Città & <Nord>", QString("nota") + QChar(0x1) + " è qui",
                       pointJson(n1.x(), n1.y()));
    ok = ok && addNode(f, "N2", 3, 1, 2, "Secondo", QString(), pointJson(n2.x(), n2.y()));
    ok = ok && addNode(f, "N3", 16, 2, 3, "Terzo", "ok", pointJson(n3.x(), n3.y()));
    ok = ok && addNode(f, "N4", 15, 3, 1, "Cancellato", QString(), pointJson(12.49, 41.9));

    ok = ok && addSegment(f, "S1", "N1", "N2", linesJson({{n1, n2}}), 11, 1, 1, 0, 0, 3, 60, 2050, 32);
    ok = ok && addSegment(f, "S2", "N2", "N3", linesJson({bow()}), 11, 2, 1, 0, 1);
    ok = ok && addSegment(f, "S3", "N1", "N3", QVariant(QVariant::String), 10, 1, 1, 2, 2);
    ok = ok && addSegment(f, "S4", "N9", "N3", QVariant(QVariant::String), 10, 0, 1, 0, 0);
    ok = ok && addSegment(f, "S5", "N1", "N3",
                          linesJson({{n1, {12.4970, 41.9030}}, {{12.4975, 41.9031}, n3}}), 10, 0, 2, 0, 0);
    ok = ok && addSegment(f, "S6", "N2", "N1", linesJson({{n2, n1}}), 4, 0, 2, 0, 0, 0);
    ok = ok && addSegment(f, "S7", "N1", "N2", linesJson({{n1, n2}}), 11, 1, 1, 0, 3);
    ok = ok && f.exec("insert into segment_pipes(code,pipe,diameter_cm,occupation) values('S1',0,10,50)");
    ok = ok && f.exec("insert into segment_pipes(code,pipe,diameter_cm,occupation) values('S1',1,12,0)");

    for (int i = 1; i <= 12; ++i)
        ok = ok &&
             addPhoto(f, "node_photos", "N1", QString("P%1").arg(i), pointJson(n1.x() + i * 1e-5, n1.y()), i);
    ok = ok && addPhoto(f, "node_photos", "N3", "P13", "{\"type\":\"Point\",\"coordinates\":[0,0]}", 0);
    ok = ok && addPhoto(f, "segment_photos", "S1", "F7", pointJson(12.4968, 41.9028), 45.5);
    return f.exec(ok ? "commit" : "rollback") && ok;
}

// The formats that write files of their own, by name.
struct FileFormat
{
    const char* name;
    int format;
};
inline const std::vector<FileFormat>& fileFormats()
{
    static const std::vector<FileFormat> formats{{"KML", 0}, {"shapefiles", 1}, {"passability workbook", 3}};
    return formats;
}

// The files of a format's export, by the part of their names after the export's base name.
inline QStringList expectedParts(int format)
{
    if (format == 0)
        return {".kml"};
    if (format == 3)
        return {"_certperv.xlsx"};
    QStringList parts;
    for (const char* layer : {"_nodi", "_tratte", "_nodi_foto", "_tratte_foto"}) {
        for (const char* extension : {".cpg", ".dbf", ".prj", ".shp", ".shx"})
            parts << QString(layer) + extension;
    }
    parts.sort();
    return parts;
}

// An export's base name at the start of a file name; a second export within the same second takes a
// number after it.
inline const QRegularExpression& baseName()
{
    static const QRegularExpression base("^cv-wo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_\\d+)?(?=[._])");
    return base;
}

} // namespace exportfixture
