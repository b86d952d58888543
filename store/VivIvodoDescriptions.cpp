// Descriptions of a picked map feature: a title line and a note.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GeometryText.h"
#include "Proj.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <geos/geom/Geometry.h>
#include <geos/util/GEOSException.h>

namespace {

// Runs the description's statement for the pkid; true when a row is positioned.
bool fetchRow(QSqlQuery& q, const char* caller, const char* sql, int pkid)
{
    q.setForwardOnly(true);
    if (q.prepare(QLatin1String(sql))) {
        // Binding by position works although the statements name their placeholder :1, as Qt
        // numbers placeholders in order of appearance.
        q.bindValue(0, pkid);
        if (q.exec() && q.next())
            return true;
    }
    // A pkid without a row returns false with no log line; only a database error is logged. In
    // both cases the callers return at once and leave title and note as they were.
    if (q.lastError().isValid())
        logDbError(lcStore, QStringLiteral("%1()").arg(QLatin1String(caller)), q);
    return false;
}

void setNote(QString& note, const QVariant& text)
{
    // A null or empty text clears the note, so the text of a feature picked earlier does not stay
    // on display.
    if (!text.isNull() && !text.toString().isEmpty())
        note = text.toString();
    else
        note.clear();
}

} // namespace

QString VivIvodo::lengthText(double metres)
{
    // Metres are rounded up first, and the rounded value picks the unit: 99.2 gives 100 and reads
    // "100 m", while 100.2 gives 101 and reads "0.1 km".
    const double l = std::ceil(metres);
    if (l > 100)
        return QStringLiteral("%1 km").arg(
            QString::number(std::floor(l / 1000.0 * 100.0 + 0.5) / 100.0, 'g', 6));
    return QStringLiteral("%1 m").arg(QString::number(std::floor(l * 100.0 + 0.5) / 100.0, 'g', 6));
}

void VivIvodo::mapGetDescriptionNodes(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionNodes";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    if (!fetchRow(q, caller, "select node_type,notes,code from nodes where pkid=:1", pkid))
        return;
    const int type = q.value(0).toInt();
    const QVariant notes = q.value(1);
    const QString code = q.value(2).toString();
    // The values are copied out before finish, which drops the row and ends the select before
    // decoValue is called.
    q.finish();
    title = QStringLiteral("%1 - Tipo: %2").arg(code, decoValue("deco_node_types", type, "N.D.", false));
    setNote(note, notes);
}

void VivIvodo::mapGetDescriptionRoutes(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionRoutes";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    // The pkid belongs to segments, while type, notes and owner sit in segment_details; the two
    // are joined by code. A segment without a details row therefore gets no description.
    if (!fetchRow(q, caller,
                  "select b.segment_type,b.notes,b.proprietario,b.code from segment_details b,segments a "
                  "where a.pkid=:1 and a.code=b.code",
                  pkid))
        return;
    const int type = q.value(0).toInt();
    const QVariant notes = q.value(1);
    const int owner = q.value(2).toInt();
    const QString code = q.value(3).toString();
    q.finish();

    // The length stays empty when the route is not found, cannot be converted or cannot be parsed.
    // The title is still built then, with empty brackets after the code.
    QString length;
    QString line;
    if (getRouteForCheck(code, line, false)) {
        QString wkt;
        // The line is reprojected from 3857 to 32632 before it is measured. Web Mercator stretches
        // lengths away from the equator, by about 1.4 times at 45 degrees of latitude, whereas UTM
        // lengths are close to true metres.
        if (convGeoJsonMultilinestring2Wkt(line, wkt, &proj, proj.getProjection(3857),
                                           proj.getProjection(32632))) {
            try {
                length = lengthText(geometrytext::readWkt(*geomFactory, wkt.toStdString())->getLength());
            } catch (const geos::util::GEOSException& e) {
                // Unreadable geometry text costs only the length; the exception must not leave the
                // method, as the rest of the title does not depend on it.
                qCWarning(lcStore) << caller << e.what();
            }
        }
    }
    // All four texts go into a single arg call, which replaces the markers in one pass, so a
    // percent sign followed by a digit inside a code is not taken for a marker.
    title = QStringLiteral("%1 (%2) - %3 - %4")
                .arg(code, length, decoValue("deco_route_types", type, "N.D.", false),
                     decoValue("deco_route_prop", owner, "N.D.", false));
    if (!notes.isNull() && !notes.toString().isEmpty())
        note += notes.toString();
    else
        note.clear();
}

void VivIvodo::mapGetDescriptionPNIRoutes(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionPNIRoutes";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    if (!fetchRow(q, caller, "select tipo,note,tipo_rete_ from pni where pkid=:1", pkid))
        return;
    const int type = q.value(0).toInt();
    const QVariant notes = q.value(1);
    const int network = q.value(2).toInt();
    q.finish();
    // The pkid itself opens the title, as the statement reads no code for these rows.
    title = QStringLiteral("%1 - Tipo: %2 - Rete: %3")
                .arg(QString::number(pkid), decoValue("deco_pni_types", type, "N.D.", false),
                     decoValue("deco_pni_rete", network, "N.D.", false));
    setNote(note, notes);
}

void VivIvodo::mapGetDescriptionPNIPlanimetria(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionPNIPlanimetria";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    if (!fetchRow(q, caller, "select type,descriptio from pni_planimetria where pkid=:1", pkid))
        return;
    title = q.value(0).toString();
    const QVariant description = q.value(1);
    // The text "0" counts as no description: type "A" with "0" gives "A", and with "B" gives "A -
    // B".
    if (!description.isNull() && description.toString() != "0")
        title += " - " + description.toString();
    note.clear();
}

void VivIvodo::mapGetDescriptionPhotoNodes(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionPhotoNodes";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    // The pkid is that of one photo. The inner select counts the photos that share its node code,
    // this one included, so a photo with a code reports at least 1.
    if (!fetchRow(q, caller,
                  "select a.code_node, (select count(*) from node_photos b where a.code_node=b.code_node) "
                  "from node_photos a where a.pkid=:1",
                  pkid))
        return;
    title = QStringLiteral("Nodo: %1 (%2 foto)").arg(q.value(0).toString()).arg(q.value(1).toInt());
    note.clear();
}

void VivIvodo::mapGetDescriptionPhotoRoutes(int pkid, QString& title, QString& note)
{
    const char* const caller = "VivIvodo::mapGetDescriptionPhotoRoutes";
    StoreLocker lock(this, caller);
    QSqlQuery q(db);
    // Counts as for node photos, but over segment_photos and by code_segment.
    if (!fetchRow(q, caller,
                  "select a.code_segment, (select count(*) from segment_photos b where "
                  "a.code_segment=b.code_segment) "
                  "from segment_photos a where a.pkid=:1",
                  pkid))
        return;
    title = QStringLiteral("Tratta: %1 (%2 foto)").arg(q.value(0).toString()).arg(q.value(1).toInt());
    note.clear();
}
