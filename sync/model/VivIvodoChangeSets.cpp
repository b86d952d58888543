// Change sets: the JSON bodies that carry the pending local edits of nodes, segments, segment
// details and photo records to the project server, and the check whether anything waits for upload.

#include "VivIvodo.h"

#include "BoundedJson.h"
#include "DbErrorLog.h"
#include "RecordLifeCycle.h"
#include "StoreLog.h"
#include "TimeText.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// Stored geometry text goes into a body as it stands, so it has to be JSON: one text that is not
// (a point of "nan" left by an older download) would make the whole body unreadable for the server,
// and so hold back every other change. Such a row is left out, and stays pending.
bool geometryIsJson(const char* operation, const char* what, const QString& code, const QVariant& geom)
{
    // Members::geometry() leaves out a NULL as well, so the row can be sent without it.
    if (geom.isNull())
        return true; // no member at all
    const QByteArray bytes = geom.toString().toUtf8();
    // The stream reads from bytes without copying, so bytes must outlive it.
    rapidjson::MemoryStream in(bytes.constData(), size_t(bytes.size()));
    // This handler accepts every event, so the syntax is tested and not the meaning: any
    // well-formed JSON value passes, whether or not it describes a geometry.
    rapidjson::BaseReaderHandler<> ignore;
    if (boundedjson::readEvents<rapidjson::kParseDefaultFlags>(in, ignore).ok())
        return true;
    qCWarning(lcStore).noquote() << operation << "left out" << what << code
                                 << "whose stored geometry is not JSON";
    return false;
}

// A JSON string literal, quotes included; every control character comes out escaped, so one
// odd character in a note cannot make the whole upload unreadable for the server.
QString jsonText(const QString& text)
{
    return QLatin1Char('"') + VivIvodo::strJsonEscape(text) + QLatin1Char('"');
}

// "yyyy-MM-dd HH:mm:ss" as stored -> "yyyyMMddHHmmss", the same digits; empty when the text
// does not match.
QString localDate(const QVariant& value)
{
    // Callers write the result with Members::text(), so a NULL or unmatched time is sent as an
    // empty string and the member is still there.
    return value.isNull() ? QString() : timetext::convert(value.toString(), timetext::stored, timetext::wire);
}

// Appends the members of one record to a text body, each but the first after a comma.
class Members
{
public:
    // Keeps a reference to the body, which must outlive it. The braces are the caller's job, and
    // each object needs its own instance, because the comma depends on whether this instance has
    // written a member yet.
    explicit Members(QString& body) : out(body) {}

    void text(const char* key, const QString& value) { raw(key, jsonText(value)); }
    // Only NULL is left out; an empty text is sent as "".
    void textIfNotNull(const char* key, const QVariant& value)
    {
        if (!value.isNull())
            text(key, value.toString());
    }
    void integer(const char* key, int value) { raw(key, QString::number(value)); }
    // Present when not NULL and not the column's default.
    void integerUnless(const char* key, const QVariant& value, int omitted)
    {
        // Text that is no number converts to 0. With 1 as the omitted value a stored 0 is sent,
        // since it differs from the default.
        if (!value.isNull() && value.toInt() != omitted)
            integer(key, value.toInt());
    }
    void geometry(const char* key, const QVariant& value)
    {
        // Written without quotes or escaping, so the text has to pass geometryIsJson() first.
        if (!value.isNull())
            raw(key, value.toString());
    }
    // The other members all end up here. The value must already be valid JSON, and the key is
    // written unescaped, so it has to be a plain literal.
    void raw(const char* key, const QString& value)
    {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += QLatin1Char('"') + QLatin1String(key) + QLatin1String("\":") + value;
    }

private:
    QString& out;
    bool first = true;
};

// Meant to be called after the reading loop: next() returns false both at the end and on an error,
// and the query's last error tells the two apart.
bool reportError(const char* operation, const QSqlQuery& query)
{
    if (!query.lastError().isValid())
        return true;
    logDbError(lcStore, operation, query);
    return false;
}

} // namespace

// Both outputs are overwritten when the select runs and left as they were when it does not. If
// reading breaks off midway, the body is still closed but lacks rows, so the return value decides
// whether it may be used.
bool VivIvodo::getModifiedNodes(int& count, QString& body)
{
    static const char* const operation = "VivIvodo::getModifiedNodes";
    StoreLocker locker(this, operation);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // Prepared once and executed again for each node, with only the code bound anew.
    QSqlQuery pipes(db);
    pipes.setForwardOnly(true);
    // A missing or zero id_master marks a row as pending; hasUpdates() counts nodes by the same
    // condition. The values are read below by position, so a change to the column list shifts the
    // indexes.
    const bool ran = rows.exec(QStringLiteral(
        "select code,nome,indirizzo,civico,dt_local,node_type,node_schema,lunghezza_cm,altezza_cm,"
        "profondita_cm,diameter_cm,obstructed,notes,source,geom,ziv_type,photo_ok,notes_on_map,aperto,"
        "utilizzab,stato,prop,dim_poz from nodes where id_master is null or id_master = 0"));
    // The result columns come in blocks that the loops below rely on: 0 side, 1 num_tubi, 2 to 10
    // occ_tubo, 11 to 19 diameter_mm, 20 notes, 21 to 29 saturo.
    pipes.prepare(QStringLiteral(
        "select side,num_tubi,occ_tubo_1,occ_tubo_2,occ_tubo_3,occ_tubo_4,occ_tubo_5,occ_tubo_6,occ_tubo_7,"
        "occ_tubo_8,occ_tubo_9,diameter_mm_1,diameter_mm_2,diameter_mm_3,diameter_mm_4,diameter_mm_5,"
        "diameter_mm_6,diameter_mm_7,diameter_mm_8,diameter_mm_9,notes,saturo1,saturo2,saturo3,saturo4,"
        "saturo5,saturo6,saturo7,saturo8,saturo9 from node_pipes where code = :1"));
    if (ran) {
        count = 0;
        body = QStringLiteral("{\"nodes\":[");
        while (rows.next()) {
            const QString code = rows.value(0).toString();
            // Tested before the comma and the count, so a row left out leaves no stray comma
            // behind and count equals the number of objects in the array.
            if (!geometryIsJson(operation, "node", code, rows.value(14)))
                continue;
            if (count > 0)
                body += QLatin1Char(',');
            ++count;
            body += QLatin1Char('{');
            Members m(body);
            m.text("code", code);
            m.textIfNotNull("nome", rows.value(1));
            m.textIfNotNull("adr", rows.value(2));
            m.textIfNotNull("civ", rows.value(3));
            m.text("dt_local", localDate(rows.value(4)));
            // From here on a number that is NULL and one that is 0 look the same in the body: both
            // are absent.
            m.integerUnless("tipo", rows.value(5), 0);
            m.integerUnless("sche", rows.value(6), 0);
            m.integerUnless("lun", rows.value(7), 0);
            m.integerUnless("alt", rows.value(8), 0);
            m.integerUnless("pro", rows.value(9), 0);
            m.integerUnless("dia", rows.value(10), 0);
            m.integerUnless("obs", rows.value(11), 0);
            m.textIfNotNull("note", rows.value(12));
            m.integerUnless("src", rows.value(13), 0);
            m.geometry("g", rows.value(14));
            m.integerUnless("timt", rows.value(15), 0);
            m.integerUnless("phok", rows.value(16), 0);
            m.integerUnless("notem", rows.value(17), 0);
            m.integerUnless("ap", rows.value(18), 0);
            m.integerUnless("ut", rows.value(19), 0);
            m.textIfNotNull("st", rows.value(20));
            m.integerUnless("prp", rows.value(21), 0);
            m.textIfNotNull("dp", rows.value(22));

            pipes.bindValue(QStringLiteral(":1"), code);
            // The first next() is part of the test, so a node without pipes gets no "pipes" member
            // at all. It also makes the first pipe current, which is why the loop below tests at
            // its end.
            if (pipes.exec() && pipes.next()) {
                // The comma is written by hand, since this member bypasses m; it is always right,
                // because "code" has been written before it.
                body += QLatin1String(",\"pipes\":[");
                bool firstPipe = true;
                do {
                    if (!firstPipe)
                        body += QLatin1Char(',');
                    firstPipe = false;
                    body += QLatin1Char('{');
                    Members p(body);
                    // Always present, with NULL sent as 0, so p has a first member whatever else
                    // is left out.
                    p.integer("side", pipes.value(0).toInt());
                    // One is the default here: a NULL or 1 is left out, while a stored 0 goes out
                    // as "ntub":0.
                    p.integerUnless("ntub", pipes.value(1), 1);
                    static const char* const occ[] = {"occ1", "occ2", "occ3", "occ4", "occ5",
                                                      "occ6", "occ7", "occ8", "occ9"};
                    static const char* const dia[] = {"dia1", "dia2", "dia3", "dia4", "dia5",
                                                      "dia6", "dia7", "dia8", "dia9"};
                    static const char* const sat[] = {"sat1", "sat2", "sat3", "sat4", "sat5",
                                                      "sat6", "sat7", "sat8", "sat9"};
                    // For i from 0 to 8 this reads columns 2 to 10, so occ9 comes from column 10.
                    // The numbers in the keys stay fixed, and a gap does not move the later ones
                    // up.
                    for (int i = 0; i < 9; ++i)
                        p.integerUnless(occ[i], pipes.value(2 + i), 0);
                    for (int i = 0; i < 9; ++i)
                        p.integerUnless(dia[i], pipes.value(11 + i), 0);
                    p.textIfNotNull("note", pipes.value(20));
                    for (int i = 0; i < 9; ++i)
                        p.integerUnless(sat[i], pipes.value(21 + i), 0);
                    body += QLatin1Char('}');
                } while (pipes.next());
                body += QLatin1Char(']');
            }
            body += QLatin1Char('}');
        }
        body += QLatin1String("]}");
    }
    bool ok = reportError(operation, rows);
    // The call stands before the && so that an error of the second query is logged even when the
    // first has failed too.
    ok = reportError(operation, pipes) && ok;
    return ok;
}

bool VivIvodo::getModifiedRoutes(int& count, QString& body)
{
    static const char* const operation = "VivIvodo::getModifiedRoutes";
    StoreLocker locker(this, operation);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // Without pending segments this still gives a complete body, {"routes":[]}, and a count of 0.
    if (rows.exec(QStringLiteral("select code,dt_local,node_a,node_b,geom from segments "
                                 "where id_master is null or id_master = 0"))) {
        count = 0;
        body = QStringLiteral("{\"routes\":[");
        while (rows.next()) {
            const QString code = rows.value(0).toString();
            // As with the nodes, the test comes before the comma and the count.
            if (!geometryIsJson(operation, "segment", code, rows.value(4)))
                continue;
            if (count > 0)
                body += QLatin1Char(',');
            ++count;
            body += QLatin1Char('{');
            Members m(body);
            m.text("code", code);
            m.text("dt_local", localDate(rows.value(1)));
            m.textIfNotNull("nodea", rows.value(2));
            m.textIfNotNull("nodeb", rows.value(3));
            m.geometry("g", rows.value(4));
            body += QLatin1Char('}');
        }
        body += QLatin1String("]}");
    }
    const bool ok = reportError(operation, rows);
    return ok;
}

// Built from Qt's JSON classes rather than as text, so escaping and commas are left to them and
// the result is UTF-8 bytes. No stored geometry is involved, so no pending row is left out and
// count is the number of rows read.
bool VivIvodo::getModifiedRouteDetails(int& count, QByteArray& body)
{
    static const char* const operation = "VivIvodo::getModifiedRouteDetails";
    StoreLocker locker(this, operation);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    QSqlQuery pipes(db);
    pipes.setForwardOnly(true);
    // Only the stored pipes below the surveyed count are read: a huge typed count costs
    // one query, not one query per possible pipe number.
    pipes.prepare(QStringLiteral("select pipe,diameter_cm,occupation from segment_pipes "
                                 "where code = :1 and pipe >= 0 and pipe < :2 order by pipe"));
    const bool ran = rows.exec(QStringLiteral(
        "select code,dt_local,nome,segment_type,numero_cav,diameter_cm,occupation,status,obstruction_cm,"
        "proprietario,posa_area,diam_testa,notes,source,notes_on_map,sondata,fk_pavi,utilizzab,fruibilit,"
        "fl_tecnologica from segment_details where id_master is null or id_master = 0"));
    if (ran) {
        count = 0;
        QJsonArray details;
        while (rows.next()) {
            ++count;
            QJsonObject d;
            const QString code = rows.value(0).toString();
            d.insert(QStringLiteral("code"), code);
            d.insert(QStringLiteral("dt_local"), localDate(rows.value(1)));
            // Unlike Members::textIfNotNull(), this drops an empty text as well as a NULL.
            const auto text = [&](const char* key, int column) {
                const QVariant v = rows.value(column);
                if (!v.isNull() && !v.toString().isEmpty())
                    d.insert(QLatin1String(key), v.toString());
            };
            // NULL converts to 0, so a number that is unset and one that is 0 are both left out.
            const auto number = [&](const char* key, int column) {
                const int v = rows.value(column).toInt();
                if (v != 0)
                    d.insert(QLatin1String(key), v);
            };
            text("nome", 2);
            number("t", 3);
            number("ncav", 4);
            number("diam", 5);
            number("occ", 6);
            number("stat", 7);
            number("obs", 8);
            number("prop", 9);
            number("posa", 10);
            number("testa", 11);
            text("note", 12);
            number("src", 13);
            number("notem", 14);
            number("so", 15);
            number("pv", 16);
            number("ut", 17);
            text("fr", 18);
            number("tecno", 19);

            // The typed count (numero_cav) limits which stored pipes are sent. With a count of 3
            // and stored pipes 0, 2 and 5, pipes 0 and 2 go out. A count of NULL, 0 or less gives
            // no "pipes" member, a positive one without stored pipes an empty array.
            const int cables = rows.value(4).toInt();
            if (cables > 0) {
                QJsonArray list;
                pipes.bindValue(QStringLiteral(":1"), code);
                pipes.bindValue(QStringLiteral(":2"), cables);
                if (pipes.exec()) {
                    // Each entry is [pipe, diameter_cm, occupation]. The pipe number is sent along
                    // because numbers that are not stored leave gaps in the list.
                    while (pipes.next())
                        list.append(QJsonArray{pipes.value(0).toInt(), pipes.value(1).toInt(),
                                               pipes.value(2).toInt()});
                }
                d.insert(QStringLiteral("pipes"), list);
            }
            // append() takes the object as it is now, so all its members have to be inserted
            // before this.
            details.append(d);
        }
        body = QJsonDocument(QJsonObject{{QStringLiteral("route_details"), details}})
                   .toJson(QJsonDocument::Compact);
    }
    bool ok = reportError(operation, rows);
    ok = reportError(operation, pipes) && ok;
    return ok;
}

// Answers from the database alone, without building a body. A node or segment left out of its
// change set for unreadable geometry still counts here, so this can be true while the body holds
// no entries.
bool VivIvodo::hasUpdates()
{
    // Initialized before the array below, which builds two of its statements from it. The photos
    // are counted by this condition, not by the id_master test that getModifiedPhotos() uses.
    static const char* const operation = "VivIvodo::hasUpdates";
    // A photo waits for the upload while its picture has not reached the server from this record.
    static const QString notSent = RecordLifeCycle::photoNotSentCondition();
    static const QString counts[] = {
        "select count(*) from nodes WHERE id_master is null or id_master = 0",
        "select count(*) from segments WHERE id_master is null or id_master = 0",
        "select count(*) from segment_details WHERE id_master is null or id_master = 0",
        "select count(*) from node_photos WHERE " + notSent,
        "select count(*) from segment_photos WHERE " + notSent,
        "select count(*) from net_reference WHERE has_updates > 0",
    };
    // Held over all the counts, so they are taken under one lock.
    StoreLocker locker(this, operation);
    bool pending = false;
    for (const QString& sql : counts) {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            reportError(operation, q);
            // Unknown is not "nothing to upload": the screens must not offer to replace the
            // database as if no change were waiting.
            pending = true;
            break;
        }
        // One waiting row is enough, so the remaining tables are not queried.
        if (q.value(0).toInt() > 0) {
            pending = true;
            break;
        }
    }
    return pending;
}

// ---------------------------------------------------------------- photo change set

namespace {

// A number member: fixed notation with nine decimals; left out when NULL, 0 or not finite (JSON
// has no form for an infinity).
void photoNumber(Members& m, const char* key, const QVariant& value)
{
    if (value.isNull())
        return;
    const double number = value.toDouble();
    // Catches text that is no number too, since it converts to 0.
    if (number == 0 || !std::isfinite(number))
        return;
    // The decimal separator is a point whatever the locale, as JSON requires: 12.5 becomes
    // 12.500000000. The zero test came before the rounding, so 0.0000000004 is still sent, as
    // 0.000000000.
    m.raw(key, QString::number(number, 'f', 9));
}

// The execution day: stored as a date only it is sent as that day at 00:00:00.
QString photoExecDate(const QVariant& value)
{
    // The day-only format is tried first; an empty result means that the text did not match it,
    // and the full timestamp format gets its turn. A NULL ends up as an empty string.
    if (!value.isNull()) {
        const QString day = timetext::convert(value.toString(), timetext::storedDay, timetext::wire);
        if (!day.isEmpty())
            return day;
    }
    return localDate(value);
}

// The stored point as it stands when it is a JSON object; anything else would break the body, so
// it goes as null.
QString photoGeometry(const QVariant& value)
{
    // A NULL gives an empty text here, which does not parse either. The object test also turns
    // away an array, which would parse.
    const QString text = value.toString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (value.isNull() || error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("null");
    // The stored text is returned instead of the parsed document, so the digits of the coordinates
    // stay as they were written.
    return text;
}

} // namespace

// Sends the records that describe the photos, including the stored path, but not the pictures. A
// bad point does not hold a record back as it does for nodes, because photoGeometry() replaces it
// with null.
bool VivIvodo::getModifiedPhotos(QString table, int& count, QString& json)
{
    static const char* const operation = "VivIvodo::getModifiedPhotos";
    StoreLocker locker(this, operation);
    QString owner;
    // Table and column names cannot be bound as parameters and are put into the statement as text,
    // so only these two tables are let through. Each has its own column for the owning element's
    // code.
    if (table == QLatin1String("node_photos"))
        owner = QStringLiteral("code_node");
    else if (table == QLatin1String("segment_photos"))
        owner = QStringLiteral("code_segment");
    // An empty owner means that neither name matched; count and json are left untouched.
    if (owner.isEmpty()) {
        qCWarning(lcStore) << operation << "unknown table" << table;
        return false;
    }
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (rows.exec(QStringLiteral("select code,dt_local,dt_exec,%1,h_accuracy,a_x,a_y,a_z,azimuth,altitude,"
                                 "v_accuracy,geom,m_x,m_y,m_z,angleCalc,photo_path from %2 "
                                 "where id_master is null or id_master = 0")
                      .arg(owner, table))) {
        count = 0;
        json = QStringLiteral("{\"photos\":[");
        while (rows.next()) {
            if (count > 0)
                json += QLatin1Char(',');
            // No row is skipped in this loop, so the comma test and the count need no check before
            // them.
            ++count;
            json += QLatin1Char('{');
            Members m(json);
            m.text("code", rows.value(0).toString());
            m.text("dt_local", localDate(rows.value(1)));
            m.text("dt_exec", photoExecDate(rows.value(2)));
            m.textIfNotNull("ncode", rows.value(3));
            static const char* const readings[] = {"hacc", "a_x", "a_y", "a_z", "azi", "alt", "vacc"};
            // Columns 4 to 10 in the order of the select: i = 0 reads h_accuracy into "hacc", i =
            // 6 reads v_accuracy into "vacc".
            for (int i = 0; i < 7; ++i)
                photoNumber(m, readings[i], rows.value(4 + i));
            // Always present, and written raw because both a JSON object and a bare null must
            // stand without quotes.
            m.raw("g", photoGeometry(rows.value(11)));
            static const char* const magnetic[] = {"m_x", "m_y", "m_z", "a_c"};
            // Columns 12 to 15; the last of them, angleCalc, goes out as "a_c".
            for (int i = 0; i < 4; ++i)
                photoNumber(m, magnetic[i], rows.value(12 + i));
            m.textIfNotNull("p_path", rows.value(16));
            json += QLatin1Char('}');
        }
        json += QLatin1String("]}");
    }
    // Covers a select that did not run as well as a read that broke off, so json is complete only
    // when this is true.
    return reportError(operation, rows);
}
