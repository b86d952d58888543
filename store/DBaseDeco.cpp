// Lookup tables of DBase: replaced from the server's lists, checked for freshness, read.
#include "BoundedJson.h"
#include "DBase.h"

#include "DbErrorLog.h"
#include "KnownNames.h"
#include "SqlSavepoint.h"
#include "StoreLog.h"
#include "TimeText.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// An integral JSON number, else 0.
int jsonInt(const QJsonValue& v)
{
    // A missing key gives an undefined value, which is not a number either, so it also ends as 0.
    // The quoted text "7" gives 0 as well: nothing is parsed out of strings.
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range is checked before the cast, because casting a double that does not fit an int is
    // undefined in C++. So 3.5 gives 0 (its floor is 3), 2147483648 gives 0 (one above the largest
    // int), and 12.0 gives 12.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

// A JSON string, else an empty text.
QString jsonText(const QJsonValue& v)
{
    // QString("") is empty but not null. Qt binds a null QString as SQL NULL, so this keeps a
    // missing text stored as an empty one.
    return v.isString() ? v.toString() : QString("");
}

} // namespace

bool DBase::decoInsert(QString tableName, QDateTime serverDate, QString json)
{
    // SQL cannot bind a table name as a parameter, so the name is pasted into the statements
    // below. A name that KnownNames does not recognise must stop here, before any SQL is built.
    if (KnownNames::lookupTable(tableName).isEmpty()) {
        qCWarning(lcStore) << "DBase::decoInsert"
                           << "unknown lookup table" << tableName;
        return false;
    }
    QJsonDocument doc;
    if (!boundedjson::readDocument(json.toUtf8(), doc, lcStore, "DBase::decoInsert"))
        return false;
    if (!doc.isObject()) {
        qCWarning(lcStore) << "DBase::decoInsert"
                           << "reply is not a JSON object";
        return false;
    }
    const QJsonObject root = doc.object();
    if (!root.contains("deco")) {
        // Such a reply says nothing about the table: keep it as it is and record no date, so that
        // the next update asks for it again. The other tables of the update go on.
        qCWarning(lcStore) << "DBase::decoInsert"
                           << "reply without \"deco\" for" << tableName
                           << "- table kept, not marked up to date";
        return true;
    }
    if (!root.value("deco").isArray()) {
        qCWarning(lcStore) << "DBase::decoInsert"
                           << "\"deco\" is not an array";
        return false;
    }
    const QJsonArray rows = root.value("deco").toArray();

    QString insertSql;
    // The layout chosen with the SQL text decides which values the loop binds. The placeholders of
    // each statement and the bindValue calls of its case must be changed together.
    enum
    {
        Plain,
        RouteTypes,
        Regions,
        Provinces,
        Groups
    } layout = Plain;
    if (tableName == "REGIONI") {
        layout = Regions;
        insertSql = "REPLACE into REGIONI(pkid,code,deno,used) values(:1,:2,:3,:4)";
    } else if (tableName == "PROVINCE") {
        layout = Provinces;
        insertSql = "REPLACE into PROVINCE(pkid,code,deno,pkid_regi,sigla,used) values(:1,:2,:3,:4,:5,:6)";
    } else if (tableName == "GROUPS") {
        layout = Groups;
        insertSql = "REPLACE into GROUPS(groupid,descr) values(:1,:2)";
    } else if (tableName.toLower().startsWith("deco_route_types")) {
        // Matched by prefix and without regard to case, so each table whose name starts this way
        // gets the third column attr1. decoGet uses the same test to decide whether to read that
        // column.
        layout = RouteTypes;
        insertSql = QString("REPLACE into %1(pkid,descr,attr1) values(:1,:2,:3)").arg(tableName);
    } else {
        insertSql = QString("REPLACE into %1(pkid,descr) values(:1,:2)").arg(tableName);
    }

    StoreLocker lock(this, "DBase::decoInsert");
    // The table is replaced whole, with its date, or everything stays as it was.
    SqlSavepoint unit(db);
    QSqlQuery q(db);
    // The first step that fails leaves ok false, which skips the rows, the date and the release.
    // The insert is prepared once, after the delete has run, and the loop only binds new values to
    // it.
    bool ok = unit.isOpen() && q.prepare(QString("delete from %1").arg(tableName)) && q.exec() &&
              q.prepare(insertSql);
    // An empty "deco" array is valid input: the loop does not run, the table ends up empty and its
    // date is still recorded.
    for (int i = 0; ok && i < rows.size(); ++i) {
        if (!rows.at(i).isObject()) {
            qCWarning(lcStore) << "DBase::decoInsert"
                               << "row" << i << "is not a JSON object";
            ok = false;
            break;
        }
        const QJsonObject row = rows.at(i).toObject();
        // A row without "used" counts as used (1). If the key is there but is not a whole number,
        // for example true or "1", jsonInt makes it 0.
        const int used = row.contains("used") ? jsonInt(row.value("used")) : 1;
        switch (layout) {
        case Regions:
            q.bindValue(":1", jsonInt(row.value("id")));
            q.bindValue(":2", jsonText(row.value("code")));
            q.bindValue(":3", jsonText(row.value("descr")));
            q.bindValue(":4", used);
            break;
        case Provinces:
            q.bindValue(":1", jsonInt(row.value("id")));
            q.bindValue(":2", jsonText(row.value("code")));
            q.bindValue(":3", jsonText(row.value("descr")));
            q.bindValue(":4", jsonInt(row.value("regi")));
            q.bindValue(":5", jsonText(row.value("sigla")));
            q.bindValue(":6", used);
            break;
        case Groups:
            q.bindValue(":1", jsonText(row.value("groupid")));
            q.bindValue(":2", jsonText(row.value("descr")));
            break;
        case RouteTypes: {
            q.bindValue(":1", jsonInt(row.value("id")));
            q.bindValue(":2", jsonText(row.value("descr")));
            const QJsonValue attr1 = row.value("attr1");
            // Unlike descr, a missing attr1 is stored as SQL NULL: a QVariant built from the type
            // alone is null. decoGet turns that NULL back into an empty text.
            q.bindValue(":3", attr1.isString() ? QVariant(attr1.toString()) : QVariant(QVariant::String));
            break;
        }
        case Plain:
            q.bindValue(":1", jsonInt(row.value("id")));
            q.bindValue(":2", jsonText(row.value("descr")));
            break;
        }
        ok = q.exec();
    }
    // The date is written inside the same savepoint as the rows, so decoMustUpdate cannot find a
    // date for rows that were not stored.
    if (ok) {
        ok = q.prepare("REPLACE into deco_updates(tablename,dt_update) values(:1,:2)");
        if (ok) {
            q.bindValue(":1", tableName);
            q.bindValue(":2", timetext::write(serverDate, timetext::stored));
            ok = q.exec();
        }
    }
    // If the savepoint did not open, no statement ran and the query has no error of its own. The
    // reason is then taken from the savepoint.
    if (q.lastError().isValid())
        logDbError(lcStore, "DBase::decoInsert", q);
    else if (!unit.isOpen())
        logDbError(lcStore, "DBase::decoInsert", unit.lastErrorText());
    // Resets the statement so that it is no longer active on the connection when the savepoint is
    // released.
    q.finish();
    if (ok && !unit.release()) {
        logDbError(lcStore, "DBase::decoInsert", unit.lastErrorText());
        ok = false;
    }
    return ok;
}

bool DBase::decoMustUpdate(QString tableName, QDateTime serverDate)
{
    StoreLocker lock(this, "DBase::decoMustUpdate");
    // Doubt counts as "update needed": no stored date, an unreadable one, an invalid serverDate or
    // a failed query all leave this true.
    bool result = true;
    QSqlQuery q(db);
    if (q.prepare("SELECT dt_update FROM deco_updates where tablename=:1")) {
        q.bindValue(":1", tableName);
        if (q.exec()) {
            while (q.next()) {
                // Compared digit for digit, as the server sent them, not as moments of the local
                // clock.
                QDate date;
                QTime time;
                // The test is for equality, not for newer or older. A server date earlier than the
                // stored one therefore also asks for an update.
                if (serverDate.isValid() &&
                    timetext::read(q.value(0).toString(), timetext::stored, date, time) &&
                    date == serverDate.date() && time == serverDate.time()) {
                    result = false;
                    break;
                }
            }
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "DBase::decoMustUpdate", q);
    return result;
}

QVariantList DBase::decoGet(QString tableName)
{
    QVariantList list;
    if (KnownNames::descrLookupTable(tableName).isEmpty()) {
        qCWarning(lcStore) << "DBase::decoGet"
                           << "unknown lookup table" << tableName;
        return list;
    }
    const bool withAttr = tableName.toLower().startsWith("deco_route_types");
    const QString sql = withAttr ? QString("select pkid,descr,attr1 from %1 order by descr").arg(tableName)
                                 : QString("select pkid,descr from %1 order by descr").arg(tableName);
    StoreLocker lock(this, "DBase::decoGet");
    QSqlQuery q(db);
    // A failed query returns the rows read so far, usually none. The caller cannot tell this from
    // an empty table; only the log shows it.
    if (q.prepare(sql) && q.exec()) {
        while (q.next()) {
            QVariantMap row;
            row.insert("pkid", q.value(0).toInt());
            row.insert("descr", q.value(1).toString());
            // The key "attr1" is in each row, with an empty text for tables that lack the column,
            // so readers can use one row shape for all tables.
            row.insert("attr1", withAttr && !q.value(2).isNull() ? q.value(2).toString() : QString(""));
            list.append(row);
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "DBase::decoGet", q);
    return list;
}

QString DBase::decoValue(QString tableName, int pkid, QString defaultText, bool lock)
{
    if (KnownNames::descrLookupTable(tableName).isEmpty()) {
        qCWarning(lcStore) << "DBase::decoValue"
                           << "unknown lookup table" << tableName;
        return defaultText;
    }
    // The store mutex is not recursive: a caller that already holds it through lockDb must pass
    // lock as false, or it would wait for itself. The optional stays empty then and unlocks
    // nothing at the end.
    std::optional<StoreLocker> store;
    if (lock)
        store.emplace(this, "DBase::decoValue");
    QString value;
    {
        // The gate is taken even when lock is false, since each statement on the connection needs
        // it. It is re-entrant, so taking it again after lockDb does not block. The inner scope
        // destroys the query before the gate and the store mutex are given back.
        DbGateLocker locker(gate);
        QSqlQuery q(db);
        if (q.prepare(QString("select descr from %1 where pkid=:1").arg(tableName))) {
            q.bindValue(":1", pkid);
            if (q.exec()) {
                while (q.next())
                    value = q.value(0).toString();
            }
        }
        if (q.lastError().isValid())
            logDbError(lcStore, "DBase::decoValue", q);
    }
    // A row with an empty descr is treated like a missing row or a failed query: the caller gets
    // its default text.
    return value.isEmpty() ? defaultText : value;
}
