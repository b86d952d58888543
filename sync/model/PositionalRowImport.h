#pragma once
// The import of a reply whose rows are JSON arrays read by position, one of them a WKT geometry that
// is stored as WKB with its integer box: the network-plan layers and the parcels. A layer is imported
// whole or not at all: a row that cannot be stored (or read) undoes the rows before it.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <rapidjson/document.h>
#include <vector>

class DBase;

namespace geos {
namespace geom {
class GeometryFactory;
}
} // namespace geos

// Binds the row's element as text, or as a NULL text when it is null (or not a string).
void bindJsonString(QSqlQuery& query, const rapidjson::Value& row, int placeholder, int element);
// Binds the row's element as an integer, or as a NULL integer when it is null (or not an integer).
void bindJsonInt(QSqlQuery& query, const rapidjson::Value& row, int placeholder, int element);

class PositionalRowImport
{
public:
    enum Kind
    {
        Integer,       // an integer; null (or another type) reads as 0
        Text,          // bindJsonString
        IntegerOrNull, // bindJsonInt
        Geometry       // WKT, bound as WKB and then the four box values: five placeholders
    };
    struct Value
    {
        Kind kind;
        int element; // position in the row
    };

    // The statement's placeholders :1, :2, ... are bound from the values in order.
    PositionalRowImport(const char* name, const char* member, const char* sql, std::vector<Value> values);

    static const PositionalRowImport& networkPlanRoutes();
    static const PositionalRowImport& networkPlanAreas();
    static const PositionalRowImport& networkPlanHouseNumbers();
    static const PositionalRowImport& networkPlanDrawings();
    static const PositionalRowImport& parcels();

    // Parses the reply, then, holding the store, inserts every row of the member's array in one
    // transaction. True when they were all stored, or when the reply has no such array.
    bool run(const QString& reply, DBase& store, const QSqlDatabase& db,
             const geos::geom::GeometryFactory& factory) const;

private:
    bool insertRows(const rapidjson::Value& rows, const QSqlDatabase& db,
                    const geos::geom::GeometryFactory& factory) const;

    const char* name;
    const char* member;
    const char* sql;
    std::vector<Value> values;
    int rowLength = 0; // the elements a row must have
};
