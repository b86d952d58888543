/*
 * Lays out a survey by plain arithmetic, so a test can work out the code, pkid and position of a
 * node or segment from its column and row instead of querying for them. One public call opens a
 * second connection to the model's file, inserts everything in a single transaction, closes the
 * connection and only then has the model rebuild its index. Nodes, segments and photos are stored
 * as GeoJSON text; plan routes, the drawing and parcels as WKB. All but the photos also get a
 * bounding box in whole metres. The pkid formulas hold only while the node and segment tables
 * start empty.
 */
#pragma once
// A small survey project for the map tests, written straight into a fresh "main.db": a grid of nodes
// with segments between neighbours, node and segment photos, network-plan routes and drawings, and
// parcels. Coordinates are EPSG:3857 metres around kOrigin.

#include "ApplicationModel.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <cmath>
#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/LinearRing.h>
#include <geos/geom/MultiLineString.h>
#include <geos/geom/MultiPolygon.h>
#include <geos/geom/Polygon.h>
#include <geos/io/WKBWriter.h>
#include <memory>
#include <sstream>
#include <vector>

namespace testutils {

class MapFixture
{
public:
    static constexpr double kOriginX = 1262000.0;
    static constexpr double kOriginY = 5544000.0;
    static constexpr double kStep = 40.0; // metres between grid nodes
    // Changing this renumbers everything past the first row: with 20 columns, nodeId(3, 2) is 2 *
    // 20 + 3 + 1 = 44 and segmentId(3, 2) is 2 * 19 + 3 + 1 = 42.
    static constexpr int kColumns = 20;
    // At least 3, since the photos refer to nodes of row 1 and segments of row 2 by their codes.
    static constexpr int kRows = 15;

    // Node pkid of grid cell (column, row); pkids follow insertion order from 1.
    static int nodeId(int column, int row) { return row * kColumns + column + 1; }
    static QString nodeCode(int column, int row) { return QString("N_%1_%2").arg(column).arg(row); }
    // Not bounded to the grid: nodeX(kColumns) is 1262800, one step past the last node at 1262760,
    // which suits callers that want an area around the fixture.
    static double nodeX(int column) { return kOriginX + column * kStep; }
    static double nodeY(int row) { return kOriginY + row * kStep; }
    static int nodeCount() { return kColumns * kRows; }
    // A row of 20 nodes has 19 gaps, so 19 * 15 = 285. The two-part segment added after the grid
    // is not counted.
    static int segmentCount() { return (kColumns - 1) * kRows; }
    // The segment from (column, row) to (column + 1, row); pkids follow insertion order from 1.
    static int segmentId(int column, int row) { return row * (kColumns - 1) + column + 1; }

    // Writes the project into the model's open database and rebuilds the spatial index. Nodes of the
    // first row were downloaded from the server (id_master set); the others were made on the device.
    static bool build(VivIvodo* model, bool offline = true)
    {
        // A named connection of its own leaves the application's default connection untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "MAP_FIXTURE");
        db.setDatabaseName(model->getDbFilePath());
        bool ok = db.open() && fill(db, offline);
        if (!ok)
            qWarning() << "MapFixture:" << db.lastError().text();
        // Closing also drops the open transaction when fill() gave up halfway, so a failed build
        // leaves none of its rows behind.
        db.close();
        // removeDatabase() wants no live handle on the connection; this one is emptied first, and
        // the queries have already gone with fill()'s scope.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("MAP_FIXTURE");
        // Runs after the commit, because the model reads through another connection and would not
        // see uncommitted rows.
        if (ok)
            model->refreshSpatialIndex(0);
        return ok;
    }

private:
    // Logs the statement with its own error at the point of failure, so callers need only return
    // false.
    static bool exec(QSqlQuery& q)
    {
        if (q.exec())
            return true;
        qWarning() << "MapFixture:" << q.lastQuery() << q.lastError().text();
        return false;
    }

    static QByteArray wkb(const geos::geom::Geometry& g)
    {
        geos::io::WKBWriter writer;
        std::ostringstream out;
        writer.write(g, out);
        const std::string bytes = out.str();
        // The length is passed explicitly because WKB contains zero bytes, at which a plain C
        // string would end.
        return QByteArray(bytes.data(), int(bytes.size()));
    }

    static QString lineJson(double x1, double y1, double x2, double y2)
    {
        // Fixed notation with three decimals writes 1262040 as 1262040.000, to the millimetre and
        // without an exponent.
        return QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4]]]}")
            .arg(x1, 0, 'f', 3)
            .arg(y1, 0, 'f', 3)
            .arg(x2, 0, 'f', 3)
            .arg(y2, 0, 'f', 3);
    }

    static QString pointJson(double x, double y)
    {
        return QString("{\"type\":\"Point\",\"coordinates\":[%1,%2]}").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3);
    }

    // Executes whatever statement q has prepared, after binding its box; the other placeholders
    // must be bound before the call. Minimums round down and maximums up, so the whole-number box
    // always contains the geometry: 10.4 to 12.1 becomes 10 to 13.
    static bool insertBox(QSqlQuery& q, double xmin, double ymin, double xmax, double ymax)
    {
        q.bindValue(":xmin", int(std::floor(xmin)));
        q.bindValue(":ymin", int(std::floor(ymin)));
        q.bindValue(":xmax", int(std::ceil(xmax)));
        q.bindValue(":ymax", int(std::ceil(ymax)));
        return exec(q);
    }

    static bool fill(QSqlDatabase& db, bool offline)
    {
        // Declared ahead of the geometries so that it outlives them, as they keep referring to it.
        auto factory = geos::geom::GeometryFactory::create();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("insert into net_reference (pkid, code, descr, dt_load, workmode, status, editmode) "
                  "values (77, 'PRJ77', 'Rilievo di prova', '2024-01-31 10:00:00', 0, 0, 0)");
        if (!exec(q))
            return false;
        // Emptied first so that the row inserted next, with the offline flag, is the only one.
        q.prepare("delete from sync_metadata");
        exec(q);
        q.prepare("insert into sync_metadata (mapsOffline) values (:off)");
        q.bindValue(":off", offline ? "Y" : "N");
        if (!exec(q))
            return false;

        q.prepare(
            "insert into nodes (code, node_type, geom, xmin, ymin, xmax, ymax, id_master, source, created, "
            "notes, notes_on_map, nome, dt_local, dt_master) values (:code, :type, :geom, :xmin, :ymin, "
            ":xmax, :ymax, :idm, :src, :created, :notes, :nom, :nome, '2024-01-31 10:00:00', "
            "'2024-01-31 10:00:00')");
        // Rows outside, columns inside: nodeId() counts on this insertion order.
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const double x = nodeX(column), y = nodeY(row);
                const bool server = row == 0;
                q.bindValue(":code", nodeCode(column, row));
                // The sum runs from 0 to 33, so all types from 0 to 13 occur.
                q.bindValue(":type", (column + row) % 14);
                q.bindValue(":geom", pointJson(x, y));
                // The typed null variant is stored as SQL NULL: a node made on the device has no
                // server id yet.
                q.bindValue(":idm", server ? QVariant(1000 + column) : QVariant(QVariant::Int));
                q.bindValue(":src", server ? 0 : 1);
                q.bindValue(":created", server ? 0 : 1);
                q.bindValue(":notes", column % 5 == 0 ? QString("nota %1").arg(column) : QString());
                // Columns 0 and 10 are multiples of 5 too, so a node flagged here also has a note
                // to show.
                q.bindValue(":nom", column % 10 == 0 ? 1 : 0);
                q.bindValue(":nome", QString::number(column));
                if (!insertBox(q, x, y, x, y))
                    return false;
            }
        }

        // A second query, so that both prepared statements stay usable while the loop writes a
        // segment and its detail row in turn, joined by their code.
        QSqlQuery d(db);
        d.prepare("insert into segment_details (code, numero_cav, segment_type, status, source) "
                  "values (:code, -1, :type, :status, :src)");
        q.prepare(
            "insert into segments (code, node_a, node_b, geom, xmin, ymin, xmax, ymax, id_master, created, "
            "dt_local) values (:code, :a, :b, :geom, :xmin, :ymin, :xmax, :ymax, :idm, :created, "
            "'2024-01-31 10:00:00')");
        for (int row = 0; row < kRows; ++row) {
            // Stops one short, as the last node of a row has no neighbour to its right.
            for (int column = 0; column + 1 < kColumns; ++column) {
                const QString code = QString("S_%1_%2").arg(column).arg(row);
                const double x1 = nodeX(column), x2 = nodeX(column + 1), y = nodeY(row);
                const bool server = row == 0;
                q.bindValue(":code", code);
                q.bindValue(":a", nodeCode(column, row));
                q.bindValue(":b", nodeCode(column + 1, row));
                q.bindValue(":geom", lineJson(x1, y, x2, y));
                q.bindValue(":idm", server ? QVariant(2000 + column) : QVariant(QVariant::Int));
                q.bindValue(":created", server ? 0 : 1);
                if (!insertBox(q, x1, y, x2, y))
                    return false;
                d.bindValue(":code", code);
                d.bindValue(":type", column % 15);
                d.bindValue(":status", row % 5);
                d.bindValue(":src", server ? 0 : 1);
                if (!exec(d))
                    return false;
            }
        }
        // A segment of two parts, the last one: pkid segmentCount() + 1.
        q.bindValue(":code", "S_MULTI");
        // Belongs to no grid node, so both ends are NULL. Its two parts run from x 1262000 to
        // 1262120, at y 5543900 and 5543880.
        q.bindValue(":a", QVariant(QVariant::String));
        q.bindValue(":b", QVariant(QVariant::String));
        q.bindValue(":geom", QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%2]],"
                                     "[[%1,%4],[%3,%4]]]}")
                                 .arg(nodeX(0), 0, 'f', 1)
                                 .arg(nodeY(0) - 100, 0, 'f', 1)
                                 .arg(nodeX(3), 0, 'f', 1)
                                 .arg(nodeY(0) - 120, 0, 'f', 1));
        q.bindValue(":idm", QVariant(QVariant::Int));
        q.bindValue(":created", 1);
        if (!insertBox(q, nodeX(0), nodeY(0) - 120, nodeX(3), nodeY(0) - 100))
            return false;
        d.bindValue(":code", "S_MULTI");
        d.bindValue(":type", 1);
        d.bindValue(":status", 0);
        d.bindValue(":src", 1);
        if (!exec(d))
            return false;

        // Photos: one per node of the second row, one per segment of the third.
        for (const char* table : {"node_photos", "segment_photos"}) {
            const bool nodes = QString(table) == "node_photos";
            q.prepare(
                QString("insert into %1 (code, %2, geom, dt_exec, azimuth, angleCalc, photo_path, id_master) "
                        "values (:code, :owner, :geom, '2024-01-31 10:00:00', :az, :az, '', 0)")
                    .arg(table, nodes ? "code_node" : "code_segment"));
            // Both tables get 19 photos, for columns 0 to 18.
            for (int column = 0; column + 1 < kColumns; ++column) {
                // Node photos sit 3 m right of and above their node, segment photos 3 m above the
                // middle of theirs, so no photo coincides with its owner.
                const double x = nodes ? nodeX(column) + 3 : nodeX(column) + kStep / 2;
                const double y = nodes ? nodeY(1) + 3 : nodeY(2) + 3;
                q.bindValue(":code", QString("P%1_%2").arg(nodes ? "N" : "S").arg(column));
                q.bindValue(":owner", nodes ? nodeCode(column, 1) : QString("S_%1_2").arg(column));
                q.bindValue(":geom", pointJson(x, y));
                // Steps through the eight compass directions, 0 to 315 degrees; the one value
                // fills both azimuth and angleCalc.
                q.bindValue(":az", 45.0 * (column % 8));
                if (!exec(q))
                    return false;
            }
        }

        // Network-plan routes along the rows, shifted a little, and one drawing.
        q.prepare("insert into pni (pkid, tipo, gid, note, tipo_rete_, geom, xmin, ymin, xmax, ymax) "
                  "values (:pkid, :tipo, :gid, '', :rete, :geom, :xmin, :ymin, :xmax, :ymax)");
        // Every second row gives 8 routes, pkid 500 to 514, each 12 m above its row so that it
        // does not cover the segments.
        for (int row = 0; row < kRows; row += 2) {
            const double y = nodeY(row) + 12;
            std::vector<geos::geom::Coordinate> coords{{nodeX(0), y}, {nodeX(kColumns - 1), y}};
            auto line = factory->createLineString(
                std::make_unique<geos::geom::CoordinateArraySequence>(std::move(coords)));
            std::vector<std::unique_ptr<geos::geom::LineString>> parts;
            parts.push_back(std::move(line));
            auto multi = factory->createMultiLineString(std::move(parts));
            q.bindValue(":pkid", 500 + row);
            q.bindValue(":tipo", row % 4);
            q.bindValue(":gid", QString("G%1").arg(row));
            q.bindValue(":rete", row % 3);
            q.bindValue(":geom", wkb(*multi));
            // The box comes from the numbers again, since the coordinate vector has been moved
            // from.
            if (!insertBox(q, nodeX(0), y, nodeX(kColumns - 1), y))
                return false;
        }
        {
            const double y = nodeY(kRows - 1) + 20;
            std::vector<geos::geom::Coordinate> coords{{nodeX(0), y}, {nodeX(5), y + 30}};
            std::vector<std::unique_ptr<geos::geom::LineString>> parts;
            parts.push_back(factory->createLineString(
                std::make_unique<geos::geom::CoordinateArraySequence>(std::move(coords))));
            auto multi = factory->createMultiLineString(std::move(parts));
            q.prepare("insert into pni_planimetria (pkid, type, descriptio, geom, xmin, ymin, xmax, ymax) "
                      "values (900, 'muro', 'Muro di cinta', :geom, :xmin, :ymin, :xmax, :ymax)");
            q.bindValue(":geom", wkb(*multi));
            if (!insertBox(q, nodeX(0), y, nodeX(5), y + 30))
                return false;
        }

        // Parcels: a row of squares under the grid.
        q.prepare("insert into parcels (pkid, comune, sezione, foglio, numero, geom, xmin, ymin, xmax, ymax) "
                  "values (:pkid, 'A944', '', '12', :numero, :geom, :xmin, :ymin, :xmax, :ymax)");
        for (int i = 0; i < 6; ++i) {
            // Squares of 100 m start every 120 m, leaving gaps of 20 m. Their top edge is at
            // nodeY(0) - 100, so the upper part of S_MULTI runs along the first parcel's edge and
            // the lower part crosses its inside.
            const double x0 = nodeX(i * 3), y0 = nodeY(0) - 200, side = 100;
            // The first corner is repeated at the end because GEOS refuses a ring that is not
            // closed.
            std::vector<geos::geom::Coordinate> ring{
                {x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
            auto shell = factory->createLinearRing(
                std::make_unique<geos::geom::CoordinateArraySequence>(std::move(ring)));
            std::vector<std::unique_ptr<geos::geom::Polygon>> polys;
            polys.push_back(factory->createPolygon(std::move(shell)));
            auto multi = factory->createMultiPolygon(std::move(polys));
            q.bindValue(":pkid", 700 + i);
            q.bindValue(":numero", QString::number(100 + i));
            q.bindValue(":geom", wkb(*multi));
            if (!insertBox(q, x0, y0, x0 + side, y0 + side))
                return false;
        }
        // Nothing above is kept unless this succeeds, so its result is the result of the whole
        // fill.
        return db.commit();
    }
};

} // namespace testutils
