/*
 * Turns a JSON reply into rows of one table, driven by a fixed description: a table's static
 * accessor pairs an insert statement with an ordered list of what to take from each row and how to
 * bind it. run() parses the reply first, then takes the store lock, opens a savepoint and hands
 * the rows to insertRows(), which executes one prepared statement per row. Every failure comes
 * back as false without releasing the savepoint, so the release at the end of run() is what keeps
 * the rows. The list order has to match the statement's placeholders, and a geometry fills five of
 * them in a row.
 */
#include "PositionalRowImport.h"

#include "BoundedJson.h"
#include "DBase.h"
#include "DbErrorLog.h"
#include "GeometryText.h"
#include "RecordLifeCycle.h"
#include "SqlSavepoint.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <algorithm>
#include <exception>
#include <geos/geom/Envelope.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/io/WKBConstants.h>
#include <geos/io/WKBWriter.h>
#include <geos/util/GEOSException.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Gives the name as it is written in the statements: 7 becomes ":7".
QString placeholderName(int placeholder)
{
    return QStringLiteral(":%1").arg(placeholder);
}

} // namespace

void bindJsonString(QSqlQuery& query, const rapidjson::Value& row, int placeholder, int element)
{
    // The element must exist, because RapidJSON only asserts the index; insertRows() checks the
    // row's length beforehand. The explicit length keeps text that contains a zero character
    // whole.
    const rapidjson::Value& v = row[rapidjson::SizeType(element)];
    query.bindValue(placeholderName(placeholder),
                    v.IsString() ? QVariant(QString::fromUtf8(v.GetString(), int(v.GetStringLength())))
                                 : QVariant(QVariant::String));
}

void bindJsonInt(QSqlQuery& query, const rapidjson::Value& row, int placeholder, int element)
{
    // IsInt() holds only for whole numbers that fit 32 bits, so 3000000000 and 5.0 are both bound
    // as NULL.
    const rapidjson::Value& v = row[rapidjson::SizeType(element)];
    query.bindValue(placeholderName(placeholder), v.IsInt() ? QVariant(v.GetInt()) : QVariant(QVariant::Int));
}

PositionalRowImport::PositionalRowImport(const char* name, const char* member, const char* sql,
                                         std::vector<Value> values)
    : name(name), member(member), sql(sql), values(std::move(values))
{
    // The highest element decides, not the count or the last entry: parcels() lists element 5
    // second and ends with element 4, which gives a length of 6. The member is read through this
    // because the parameter of the same name has been moved from.
    for (const Value& v : this->values)
        rowLength = std::max(rowLength, v.element + 1);
}

const PositionalRowImport& PositionalRowImport::networkPlanRoutes()
{
    // Seven values fill eleven placeholders: the geometry takes :6 to :10, so the text of element
    // 6 lands in :11, data_stato.
    static const PositionalRowImport import(
        "VivIvodo::pniInsertGrafo", "route",
        "insert into pni(pkid,tipo,gid,note,tipo_rete_,geom,xmin,ymin,xmax,ymax,data_stato)"
        " values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)",
        {{Integer, 0}, {Integer, 1}, {Text, 2}, {Text, 3}, {Integer, 4}, {Geometry, 5}, {Text, 6}});
    return import;
}

const PositionalRowImport& PositionalRowImport::networkPlanAreas()
{
    static const PositionalRowImport import(
        "VivIvodo::pniInsertArea", "area",
        "insert into pni_area(pkid,gid,geom,xmin,ymin,xmax,ymax) values(:1,:2,:3,:4,:5,:6,:7)",
        {{Integer, 0}, {Text, 1}, {Geometry, 2}});
    return import;
}

const PositionalRowImport& PositionalRowImport::networkPlanHouseNumbers()
{
    // With the geometry second, each later element e goes to placeholder e + 5: element 9 to :14
    // (ebw_numero), element 15 to :20 (ebw_totale) and element 21 to :26 (tot_ui). Those three
    // keep a missing number as NULL instead of 0.
    static const PositionalRowImport import(
        "VivIvodo::pniInsertCivici", "civici",
        "insert into pni_civici(pkid,geom,xmin,ymin,xmax,ymax,name,ebw_frazio,ebw_comune,ebw_fis_na,"
        "ebw_codice,ebw_tipolo,ebw_region,ebw_numero,ebw_indiri,ebw_partic,type,ebw_provin,address_nu,"
        "ebw_totale,nome,cognome,telefono,mail,note,tot_ui) values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,"
        ":13,:14,:15,:16,:17,:18,:19,:20,:21,:22,:23,:24,:25,:26)",
        {{Integer, 0}, {Geometry, 1}, {Text, 2},  {Text, 3},           {Text, 4},  {Text, 5},
         {Text, 6},    {Text, 7},     {Text, 8},  {IntegerOrNull, 9},  {Text, 10}, {Text, 11},
         {Text, 12},   {Text, 13},    {Text, 14}, {IntegerOrNull, 15}, {Text, 16}, {Text, 17},
         {Text, 18},   {Text, 19},    {Text, 20}, {IntegerOrNull, 21}});
    return import;
}

const PositionalRowImport& PositionalRowImport::networkPlanDrawings()
{
    static const PositionalRowImport import(
        "VivIvodo::pniInsertPlanimetria", "planimetria",
        "insert into pni_planimetria(pkid,geom,xmin,ymin,xmax,ymax,type,descriptio)"
        " values(:1,:2,:3,:4,:5,:6,:7,:8)",
        {{Integer, 0}, {Geometry, 1}, {Text, 2}, {Text, 3}});
    return import;
}

const PositionalRowImport& PositionalRowImport::parcels()
{
    // The list follows the column order, not the order in the row: element 5, the geometry, is
    // bound to :2 to :6, and elements 1 to 4 follow in :7 to :10.
    static const PositionalRowImport import(
        "VivIvodo::insertParcels", "parcels",
        "insert into parcels(pkid,geom,xmin,ymin,xmax,ymax,comune,sezione,foglio,numero)"
        " values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10)",
        {{Integer, 0}, {Geometry, 5}, {Text, 1}, {Text, 2}, {Text, 3}, {Text, 4}});
    return import;
}

bool PositionalRowImport::run(const QString& reply, DBase& store, const QSqlDatabase& db,
                              const geos::geom::GeometryFactory& factory) const
{
    // Nothing may leave here: an import runs on a job step's thread.
    try {
        // The reply is read before the store is taken.
        const QByteArray bytes = reply.toUtf8();
        // The document owns the values that rows points into, so it has to live until the inserts
        // are done.
        rapidjson::Document doc;
        const boundedjson::Outcome parsed = boundedjson::read<rapidjson::kParseFullPrecisionFlag>(
            doc, bytes.constData(), size_t(bytes.size()));
        if (!parsed.ok()) {
            boundedjson::logError(lcStore, name, parsed);
            return false;
        }
        // Stays null when the reply is no object or has no array under the member; the savepoint
        // is then opened and released with nothing inserted.
        const rapidjson::Value* rows = nullptr;
        if (doc.IsObject()) {
            const auto found = doc.FindMember(member);
            if (found != doc.MemberEnd() && found->value.IsArray())
                rows = &found->value;
        }
        // Declared before the savepoint so that it is destroyed after it: the savepoint ends while
        // the store is still held, on every way out.
        DBase::StoreLocker lock(&store, QString::fromLatin1(name));
        SqlSavepoint transaction(db);
        if (!transaction.isOpen()) {
            logDbError(lcStore, name, transaction.lastErrorText(), 2);
            return false;
        }
        // The insert query is local to insertRows(), so its statement is gone before the savepoint
        // is released.
        if (rows && !insertRows(*rows, db, factory))
            return false;
        if (!transaction.release()) {
            logDbError(lcStore, name, transaction.lastErrorText(), 2);
            return false;
        }
        // When a handler runs, the savepoint and the lock have already been destroyed by the
        // unwinding, so only the log entry is left to do.
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStore) << name << "failed:" << e.what();
        return false;
    }
}

// Expects the caller to hold the store and an open savepoint, since it stops at the first bad row
// and leaves the earlier ones to be undone. An empty array succeeds. Each row binds every
// placeholder again, so no value carries over from the row before.
bool PositionalRowImport::insertRows(const rapidjson::Value& rows, const QSqlDatabase& db,
                                     const geos::geom::GeometryFactory& factory) const
{
    QSqlQuery insert(db);
    if (!insert.prepare(QLatin1String(sql))) {
        logDbError(lcStore, name, insert, 2);
        return false;
    }
    // Two dimensions, little-endian, no SRID: a Z value in the WKT is not stored.
    geos::io::WKBWriter wkbWriter(2, geos::io::WKBConstants::wkbNDR, false);
    int index = 0;
    for (const rapidjson::Value& row : rows.GetArray()) {
        ++index;
        // Has to come before any element is accessed. Longer rows are accepted and their extra
        // elements ignored.
        if (!row.IsArray() || int(row.Size()) < rowLength) {
            qCWarning(lcStore) << name << "row" << index << "is not an array of" << rowLength << "values";
            return false;
        }
        // Counted apart from the values, because a geometry moves it on by five.
        int placeholder = 1;
        for (const Value& value : values) {
            const rapidjson::Value& element = row[rapidjson::SizeType(value.element)];
            switch (value.kind) {
            case Integer:
                insert.bindValue(placeholderName(placeholder++), element.IsInt() ? element.GetInt() : 0);
                break;
            case Text:
                bindJsonString(insert, row, placeholder++, value.element);
                break;
            case IntegerOrNull:
                bindJsonInt(insert, row, placeholder++, value.element);
                break;
            case Geometry: {
                if (!element.IsString()) {
                    qCWarning(lcStore) << name << "row" << index << "has no WKT geometry";
                    return false;
                }
                // Checked on the raw text, before the parser gets to see the nesting.
                if (!geometrytext::wktNestingAllowed(element.GetString(), element.GetStringLength())) {
                    qCWarning(lcStore) << name << "row" << index << "has a geometry nested deeper than"
                                       << geometrytext::maxWktNesting << "levels";
                    return false;
                }
                std::unique_ptr<geos::geom::Geometry> geometry;
                // Caught here rather than in run() so that the log can name the row.
                try {
                    geometry = geometrytext::readWkt(
                        factory, std::string(element.GetString(), element.GetStringLength()));
                } catch (const geos::util::GEOSException& e) {
                    qCWarning(lcStore)
                        << name << "row" << index << "has a geometry that does not read:" << e.what();
                    return false;
                }
                // An empty geometry has no extent from which a box could be made.
                if (!geometry || geometry->isEmpty()) {
                    qCWarning(lcStore) << name << "row" << index << "has an empty geometry";
                    return false;
                }
                // The envelope belongs to the geometry and is valid only as long as it lives.
                const geos::geom::Envelope* envelope = geometry->getEnvelopeInternal();
                const RecordLifeCycle::IntBox box = RecordLifeCycle::rectBox(
                    envelope->getMinX(), envelope->getMinY(), envelope->getMaxX(), envelope->getMaxY());
                if (!box.valid) {
                    qCWarning(lcStore) << name << "row" << index << "has coordinates out of range";
                    return false;
                }
                std::ostringstream wkb;
                wkbWriter.write(*geometry, wkb);
                const std::string bytes = wkb.str();
                // WKB contains zero bytes, so the length is passed along; QByteArray makes its own
                // copy of the buffer.
                insert.bindValue(placeholderName(placeholder++), QByteArray(bytes.data(), int(bytes.size())));
                // The same order as the columns xmin, ymin, xmax, ymax, which follow geom in all
                // the statements.
                insert.bindValue(placeholderName(placeholder++), box.xmin);
                insert.bindValue(placeholderName(placeholder++), box.ymin);
                insert.bindValue(placeholderName(placeholder++), box.xmax);
                insert.bindValue(placeholderName(placeholder++), box.ymax);
                break;
            }
            }
        }
        if (!insert.exec()) {
            logDbError(lcStore, name, insert, 2);
            return false;
        }
    }
    return true;
}
