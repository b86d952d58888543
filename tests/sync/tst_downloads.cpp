// The node, segment and segment-detail downloads against the test project server over real TLS, into a
// real database file: request addresses, the rows and pipes written, the geometry text of segments,
// all-or-nothing replies, local changes kept before the upload, and malformed replies.
#include "DownloadFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <geos/geom/Envelope.h>

using downloads::Fixture;
using downloads::LogCapture;

namespace {

// These are the five tables that the three downloads write. Cases that expect no change compare a
// snapshot of them before and after, so a table that one of these downloads starts to write
// belongs here too.
const QStringList recordTables{"nodes", "node_pipes", "segments", "segment_details", "segment_pipes"};

// A text that does not parse, or whose root is not an object, gives an empty object without a
// warning, so a typing slip in a case would send {}. QJsonObject also sorts its members, so cases
// where order, blanks or number spelling matter send raw bytes as "body" instead.
QJsonObject jsonObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// A stored value that is the current local time.
const QVariant now("<now>");

} // namespace

// The cases come mostly in pairs: a _data slot lists rows, and the slot of the same name plays
// each one against a new database. A case fills tables by plain SQL, sets the server's reply, runs
// a download and then reads back the rows, the spatial index and the log. The kind texts "nodes",
// "routes" and "details" choose the download, the endpoint and the reply member together.
class TstDownloads : public QObject
{
    Q_OBJECT

    Fixture f;

    // A kind other than "nodes" and "routes" falls through to the details, so a misspelt kind in a
    // data row would quietly test the wrong download. The default newdwn of 1 asks for the whole
    // project.
    bool download(const QString& kind, int newdwn = 1)
    {
        if (kind == "nodes")
            return f.services->downloadNodes(newdwn);
        if (kind == "routes")
            return f.services->downloadRoutes(newdwn);
        return f.services->downloadRouteDetails(newdwn);
    }

    // Names the reply member that holds the rows. It falls back to the details just as download
    // does, and the two must stay in step: a reply under the wrong member is refused, as
    // replyJudging shows.
    static QString member(const QString& kind)
    {
        return kind == "nodes" ? "nodes" : kind == "routes" ? "routes" : "route_details";
    }

    // Segments and details share the endpoint getRoutes and differ in the request only by
    // what=details. The reply set here is not tied to that parameter, so it suits cases that run
    // one kind of download.
    void replyRows(const QString& kind, const QJsonArray& rows)
    {
        const QString endpoint = kind == "nodes" ? "relNodes" : "getRoutes";
        f.server.setJson(endpoint, QJsonObject{{member(kind), rows}});
    }

    // Runs the statements in order and stops at the first that fails. QVERIFY2 returns from this
    // helper only: the case is marked as failed, but its own later lines still run and may report
    // further failures that merely follow from the missing rows.
    void execAll(const QStringList& statements)
    {
        for (const QString& sql : statements)
            QVERIFY2(f.exec(sql), qPrintable(sql));
    }

    // The stored row's columns compared with the expected ones; "<now>" stands for the current time.
    void compareRow(const QString& table, const QString& code, const QVariantMap& expected)
    {
        // Looks at the columns named in expected and no others, so an empty map checks just that
        // the row is there. A column name missing from the table reads as NULL here, and a
        // misspelt one would therefore match an expected NULL.
        const QList<QVariantMap> rows = f.rows(QString("select * from %1 where code=?").arg(table), {code});
        // Exactly one row: a download that added its row beside the stored one, instead of
        // replacing it, fails here.
        QCOMPARE(rows.size(), 1);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QVariant actual = rows.first().value(it.key());
            // The marker has to be handled before the plain comparison, which would set the text
            // "<now>" against a real time.
            if (it.value() == now) {
                const QDateTime stamp = QDateTime::fromString(actual.toString(), "yyyy-MM-dd HH:mm:ss");
                // Two minutes leave room for a slow run and still catch a wrong zone: in Italian
                // time a stamp written in UTC would be 3600 or 7200 seconds off.
                QVERIFY2(stamp.isValid() && qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 120,
                         qPrintable(it.key() + " = " + actual.toString()));
                continue;
            }
            // NULL is compared apart from the text, because a NULL also reads as an empty text.
            // This is what lets a case tell notes stored as "" from stato stored as NULL.
            // Comparing as text lets an expected 101 match whatever number type the database hands
            // back.
            QVERIFY2(actual.isNull() == it.value().isNull() && actual.toString() == it.value().toString(),
                     qPrintable(QString("%1.%2 = %3, expected %4")
                                    .arg(table, it.key(), actual.isNull() ? "NULL" : actual.toString(),
                                         it.value().isNull() ? "NULL" : it.value().toString())));
        }
    }

    // Renders each stored side as one line, ordered by side, so that a case can compare whole
    // lists and a failure shows the full content. The diameter, occupation and saturation columns
    // are numbered 1 to 9, and a NULL among them prints as nothing, so an expected 0 also proves
    // that a 0 is stored.
    QStringList nodePipes(const QString& code)
    {
        QStringList out;
        for (const QVariantMap& r : f.rows("select * from node_pipes where code=? order by side", {code})) {
            QStringList dia, occ, sat;
            for (int i = 1; i <= 9; ++i) {
                dia << r.value(QString("diameter_mm_%1").arg(i)).toString();
                occ << r.value(QString("occ_tubo_%1").arg(i)).toString();
                sat << r.value(QString("saturo%1").arg(i)).toString();
            }
            // The last four texts go in through a single arg call, which fills them in one pass: a
            // "%" sign inside a note is not taken for another placeholder.
            out << QString("side %1: %2 tubes, dia %3, occ %4, sat %5, %6")
                       .arg(r.value("side").toInt())
                       .arg(r.value("num_tubi").toInt())
                       .arg(dia.join('/'), occ.join('/'), sat.join('/'),
                            r.value("notes").isNull() ? "NULL" : r.value("notes").toString());
        }
        return out;
    }

    // The key 77 is the one detailRows gives to its stored pipe. "kept" therefore means that the
    // download updated that row in place, and "new" that a row was inserted, which the other
    // columns alone could not tell.
    QStringList segmentPipes(const QString& code)
    {
        QStringList out;
        for (const QVariantMap& r : f.rows("select * from segment_pipes where code=? order by pipe", {code}))
            out << QString("pipe %1: %2 cm, %3%, pkid %4")
                       .arg(r.value("pipe").toInt())
                       .arg(r.value("diameter_cm").toInt())
                       .arg(r.value("occupation").toInt())
                       .arg(r.value("pkid").toInt() == 77 ? "kept" : "new");
        return out;
    }

    // Searches one layer, 0 for nodes and 1 for segments, with a box wide enough to hold the
    // coordinates used here. The ids are sorted because the search promises no order and they are
    // compared with pkids, which sorts too.
    std::vector<int> indexed(int layer)
    {
        std::vector<int> ids;
        f.model->index().search(layer, geos::geom::Envelope(-1e12, 1e12, -1e12, 1e12), ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // "table" or "table where condition".
    std::vector<int> pkids(const QString& tableAndCondition)
    {
        // The argument is pasted between "from" and "order by", which is why a condition may
        // follow the table name. The result is what the index should hold for that table.
        std::vector<int> ids;
        for (const QVariantMap& r :
             f.rows(QString("select pkid from %1 order by pkid").arg(tableAndCondition)))
            ids.push_back(r.value("pkid").toInt());
        return ids;
    }

private slots:
    void initTestCase()
    {
        // Italian time, whose clock skips 02:00 to 03:00 on 31 March 2024.
        qputenv("TZ", "Europe/Rome");
        // The fixture starts after the zone is set, so that times converted from here on follow
        // Italian clock changes whatever the zone of the machine that runs the test.
        QVERIFY(f.start());
    }
    // QtTest calls this before each data row as well as before each plain case, so a row cannot
    // lean on what an earlier one stored.
    void init() { QVERIFY(f.freshDatabase()); }
    void cleanupTestCase() { f.stop(); }

    // The addresses are compared as whole texts, so the order of the parameters counts as well as
    // their values. A download of the whole project, newdwn 1, asks from 19700101000000; an
    // update, newdwn 0, asks from the stored dt_sync written as 14 digits.
    void requestAddresses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("newdwn");
        QTest::addColumn<QString>("dtSync");
        QTest::addColumn<int>("workMode");
        QTest::addColumn<QString>("address");

        QTest::newRow("nodes of the whole project")
            << "nodes" << 1 << "" << 0 << "/tessa/API/relNodes?pkid=57&dt_update=19700101000000&newdwn=1";
        QTest::newRow("nodes changed since the last synchronisation")
            << "nodes" << 0 << "2024-01-15 10:20:30" << 0
            << "/tessa/API/relNodes?pkid=57&dt_update=20240115102030&newdwn=0";
        // The time 02:30 does not exist on this day in Italy. Passing it through a local time
        // would shift it by an hour, so the digits have to reach the address as they were stored.
        QTest::newRow("a reference time the clock change skips")
            << "nodes" << 0 << "2024-03-31 02:30:00" << 0
            << "/tessa/API/relNodes?pkid=57&dt_update=20240331023000&newdwn=0";
        // An unreadable time does not stop the download: dt_update is sent empty and the request
        // still has to succeed.
        QTest::newRow("an unreadable reference time asks without a lower bound")
            << "nodes" << 0 << "31/03/2024" << 0 << "/tessa/API/relNodes?pkid=57&dt_update=&newdwn=0";
        QTest::newRow("segments") << "routes" << 0 << "2024-01-15 10:20:30" << 3
                                  << "/tessa/services/vindo/getRoutes?pkid=57&dt_update=20240115102030"
                                     "&workmode=3&newdwn=0&version=1";
        // The same endpoint as for the segments, told apart by what=details, which stands before
        // workmode.
        QTest::newRow("segment details") << "details" << 1 << "" << 2
                                         << "/tessa/services/vindo/getRoutes?pkid=57&dt_update=19700101000000"
                                            "&what=details&workmode=2&newdwn=1&version=1";
    }
    void requestAddresses()
    {
        QFETCH(QString, kind);
        QFETCH(int, newdwn);
        QFETCH(QString, dtSync);
        QFETCH(int, workMode);
        QFETCH(QString, address);

        // Both the reference time and the work mode go into the address, so they are set before
        // the download starts.
        QVERIFY(f.model->setMetadata("dt_sync", dtSync));
        f.model->currentWorkMode = workMode;
        QVERIFY(download(kind, newdwn));
        // A list of one address also proves that the download made a single request.
        QCOMPARE(f.requests(), QStringList{address});
    }

    // Each row gives the SQL to run first, one node as the server sends it, the columns expected
    // in nodes and the sides expected in node_pipes. Together the rows fix what is stored for
    // members that are absent, of another type or out of range.
    void nodeRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QStringList>("pipes");

        const QString none = QString(); // NULL
        // The box is the point rounded outwards to whole numbers: x 845000.25 gives xmin 845000
        // and xmax 845001, y 5565000.5 gives 5565000 and 5565001. The side names only its tubes 1
        // and 9, so the seven between are stored as 0. The node's num_tubi is 1 although that side
        // has 2 tubes.
        QTest::newRow("every member")
            << QStringList()
            << jsonObject(
                   R"j({"code": "ab_N1", "pkid": 101, "dt_master": "20240110120000", "dt_local": "20240110115000",
                       "g": "POINT(845000.25 5565000.5)", "tipo": 3, "sche": 2, "lun": 120, "alt": 80, "pro": 90,
                       "dia": 60, "obs": 1, "note": "nota", "nome": "Pozzetto 1", "adr": "Via Roma", "civ": "12b",
                       "src": 2, "timt": 1, "phok": 1, "notem": 1, "ap": 2, "ut": 1, "st": "rotto", "prp": 3,
                       "dp": "60x60", "active": 1,
                       "pipes": [{"side": 1, "ntub": 2, "dia1": 110, "dia9": 50, "occ1": 1, "occ9": 2, "sat1": 1,
                                  "sat9": 1, "note": "lato strada"}]})j")
            << QVariantMap{{"geom", "{\"type\":\"Point\",\"coordinates\":[845000.250000,5565000.500000]}"},
                           {"xmin", 845000},
                           {"ymin", 5565000},
                           {"xmax", 845001},
                           {"ymax", 5565001},
                           {"id_master", 101},
                           {"dt_master", "2024-01-10 12:00:00"},
                           {"dt_local", "2024-01-10 11:50:00"},
                           {"created", 0},
                           {"source", 2},
                           {"node_type", 3},
                           {"node_schema", 2},
                           {"lunghezza_cm", 120},
                           {"altezza_cm", 80},
                           {"profondita_cm", 90},
                           {"diameter_cm", 60},
                           {"obstructed", 1},
                           {"notes", "nota"},
                           {"nome", "Pozzetto 1"},
                           {"indirizzo", "Via Roma"},
                           {"civico", "12b"},
                           {"ziv_type", 1},
                           {"photo_ok", 1},
                           {"notes_on_map", 1},
                           {"aperto", 2},
                           {"utilizzab", 1},
                           {"stato", "rotto"},
                           {"prop", 3},
                           {"dim_poz", "60x60"},
                           {"num_tubi", 1}}
            << QStringList{"side 1: 2 tubes, dia 110/0/0/0/0/0/0/0/50, occ 1/0/0/0/0/0/0/0/2, "
                           "sat 1/0/0/0/0/0/0/0/1, lato strada"};
        // Without a pkid the node gets id_master 0 and counts as created here, with the current
        // time in both time columns. Absent texts differ by column: notes, nome, indirizzo and
        // civico become empty, stato and dim_poz NULL. The box of 0 0 has no size, since rounding
        // outwards leaves a whole number as it is.
        QTest::newRow("only a code: a node the server does not know, at 0 0")
            << QStringList() << jsonObject(R"j({"code": "ab_N1"})j")
            << QVariantMap{{"geom", "{\"type\":\"Point\",\"coordinates\":[0.000000,0.000000]}"},
                           {"xmin", 0},
                           {"xmax", 0},
                           {"id_master", 0},
                           {"created", 1},
                           {"dt_master", now},
                           {"dt_local", now},
                           {"source", 0},
                           {"node_type", 0},
                           {"notes", ""},
                           {"nome", ""},
                           {"indirizzo", ""},
                           {"civico", ""},
                           {"stato", none},
                           {"dim_poz", none}}
            << QStringList();
        // Runs of blanks count as one separator and the height 7 is dropped. Rounding outwards
        // goes by value and not towards zero: -20.5 gives ymin -21 and ymax -20.
        QTest::newRow("a point with its blanks doubled and a height")
            << QStringList()
            << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "g": "POINT Z (  10.5   -20.5  7 )"})j")
            << QVariantMap{{"geom", "{\"type\":\"Point\",\"coordinates\":[10.500000,-20.500000]}"},
                           {"xmin", 10},
                           {"ymin", -21},
                           {"xmax", 11},
                           {"ymax", -20}}
            << QStringList();
        // A point that lacks a number does not cost the node its row; it is stored at 0 0. A point
        // with a nan or an infinite number is treated otherwise: rowsThatCannotBeStoredAreLeftOut
        // expects that node to be left out.
        QTest::newRow("a point with one number stays at 0 0")
            << QStringList() << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "g": "POINT (10)"})j")
            << QVariantMap{{"geom", "{\"type\":\"Point\",\"coordinates\":[0.000000,0.000000]}"}}
            << QStringList();
        // No conversion is tried: the text "101" is not taken as a pkid, so the node counts as
        // created here, and 1.5 is not cut to 1 for an integer column. A pipes member that is an
        // object instead of an array adds no side.
        QTest::newRow("members of another type read as absent")
            << QStringList()
            << jsonObject(R"j({"code": "ab_N1", "pkid": "101", "tipo": "3", "lun": 1.5, "note": 7, "src": "2",
                              "g": [1, 2], "st": null, "pipes": {"side": 1}})j")
            << QVariantMap{{"id_master", 0}, {"created", 1}, {"node_type", 0}, {"lunghezza_cm", 0},
                           {"notes", ""},    {"source", 0},  {"stato", none},  {"xmax", 0}}
            << QStringList();
        // An empty side object is still a side: it is stored as side 0 with 1 tube, not 0. The
        // empty column map leaves compareRow to check only that the node is there.
        QTest::newRow("a pipe side without members")
            << QStringList() << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "pipes": [{}]})j")
            << QVariantMap()
            << QStringList{"side 0: 1 tubes, dia 0/0/0/0/0/0/0/0/0, occ 0/0/0/0/0/0/0/0/0, "
                           "sat 0/0/0/0/0/0/0/0/0, NULL"};
        // The stored side belongs to the code before the node itself exists. A null in place of
        // the array must not be read as "no sides", which would lose it.
        QTest::newRow("null pipes keep the stored sides")
            << QStringList{"insert into node_pipes(code,side,num_tubi,notes) values('ab_N1',2,3,'prima')"}
            << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "pipes": null})j") << QVariantMap()
            << QStringList{"side 2: 3 tubes, dia 0/0/0/0/0/0/0/0/0, occ 0/0/0/0/0/0/0/0/0, "
                           "sat 0/0/0/0/0/0/0/0/0, prima"};
        // On 31 March the clock skips 02:30, and on 27 October it passes 02:30 twice. Both times
        // must be stored with the digits received, which a detour through a local time could not
        // promise.
        QTest::newRow("server times in the hours of the clock changes")
            << QStringList() << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "dt_master": "20240331023000",
                              "dt_local": "20241027023000"})j")
            << QVariantMap{{"dt_master", "2024-03-31 02:30:00"}, {"dt_local", "2024-10-27 02:30:00"}}
            << QStringList();
        // The first text has another format and the second a month 13. Neither is replaced by the
        // current time, unlike the times of the node that has only a code; created stays 0 because
        // the pkid 5 is there.
        QTest::newRow("server times that are not times are stored as NULL")
            << QStringList()
            << jsonObject(
                   R"j({"code": "ab_N1", "pkid": 5, "dt_master": "2024-01-10", "dt_local": "20241310120000"})j")
            << QVariantMap{{"dt_master", none}, {"dt_local", none}, {"created", 0}} << QStringList();
        // The source column says where a row stands: 0 as the server sent it, 1 made here, 2
        // changed here, 3 deleted here. A -1 is not stored as such. This node, new to the table,
        // gets 1, while the details in detailRows, whose code is already stored, get 2.
        QTest::newRow("a negative source takes the change rule")
            << QStringList() << jsonObject(R"j({"code": "ab_N1", "pkid": 5, "src": -1})j")
            << QVariantMap{{"source", 1}} << QStringList();
    }
    void nodeRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QJsonObject, node);
        QFETCH(QVariantMap, columns);
        QFETCH(QStringList, pipes);

        // The statements run first, so that a case can show what the download does to rows already
        // stored under the same code.
        execAll(before);
        replyRows("nodes", QJsonArray{node});
        QVERIFY(f.services->downloadNodes(1));
        compareRow("nodes", "ab_N1", columns);
        QCOMPARE(nodePipes("ab_N1"), pipes);
    }

    // The server's WKT points, read the same for a node and for a photo record.
    void wktPointsReadAlike_data()
    {
        // The expected text has six decimals whatever the server wrote, and a height is dropped.
        // Tabs and line breaks separate numbers just as blanks do.
        QTest::addColumn<QString>("g");
        QTest::addColumn<QString>("stored");

        const QString point = "{\"type\":\"Point\",\"coordinates\":[%1,%2]}";
        QTest::newRow("one blank") << "POINT (10 20)" << point.arg("10.000000", "20.000000");
        QTest::newRow("two blanks") << "POINT (10  20)" << point.arg("10.000000", "20.000000");
        QTest::newRow("a tab and blanks at the ends, with a height")
            << "POINT Z ( 10.5\t-20.5 7 )" << point.arg("10.500000", "-20.500000");
        QTest::newRow("a line break") << "POINT(10\r\n20)" << point.arg("10.000000", "20.000000");
        QTest::newRow("one number stays at 0 0") << "POINT (10)" << point.arg("0.000000", "0.000000");
    }
    void wktPointsReadAlike()
    {
        QFETCH(QString, g);
        QFETCH(QString, stored);

        // One text g goes into both replies and both stored points are compared with the same
        // expected text, so a change to the reading of only one of the two kinds shows up here.
        f.server.setJson("relNodes",
                         QJsonObject{{"nodes", QJsonArray{QJsonObject{{"code", "ab_N1"}, {"g", g}}}}});
        f.server.setJson("relPhotos",
                         QJsonObject{{"photos", QJsonArray{QJsonObject{
                                                    {"code", "ab_P1"}, {"ncode", "ab_N1"}, {"g", g}}}}});
        QVERIFY(f.services->downloadNodes(1));
        QVERIFY(f.services->downloadPhotos("node_photos", 1));
        QCOMPARE(f.scalar("select geom from nodes where code='ab_N1'").toString(), stored);
        QCOMPARE(f.scalar("select geom from node_photos where code='ab_P1'").toString(), stored);
    }

    void nodesReplaceAndIndexOncePerReply()
    {
        // A stored node that the fixture's project sends again, with a side the reply does not list.
        QVERIFY(f.exec("insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master,source,nome)"
                       " values('ab_N1',1,'{\"type\":\"Point\",\"coordinates\":[5.000000,5.000000]}',5,5,5,5,"
                       "90,2,'vecchio')"));
        QVERIFY(f.exec("insert into node_pipes(code,side,num_tubi) values('ab_N1',3,4)"));
        // Rows inserted by plain SQL are unknown to the spatial index until it is refreshed. The
        // check below makes sure that the old row is indexed, as otherwise its removal later on
        // would prove nothing.
        f.model->refreshSpatialIndex(0);
        const std::vector<int> before = pkids("nodes");
        QCOMPARE(indexed(0), before);

        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        // Cleared beforehand, so that the flag found set afterwards must come from this download.
        // No reply is set in this case: the server answers with the project the fixture gives it,
        // which holds ab_N1 and ab_N2.
        f.model->nodesNeedReload = false;
        QVERIFY(f.services->downloadNodes(1));
        // Two nodes arrive but the map is told once, after the reply and not after each row.
        QCOMPARE(reload.count(), 1);
        QVERIFY(f.model->nodesNeedReload);

        compareRow("nodes", "ab_N1", {{"nome", "Pozzetto 1"}, {"id_master", 101}, {"source", 0}});
        QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 2);
        const std::vector<int> after = pkids("nodes");
        // The replaced node has a new pkid. The index is keyed by pkid, so the old key has to
        // leave it and the new one enter, which the next comparison checks.
        QVERIFY(std::find(after.begin(), after.end(), before.front()) == after.end()); // a new row
        QCOMPARE(indexed(0), after);
        // Each node at its own place.
        std::vector<int> ids;
        // Envelope takes x, x, y, y, so this box is the single point 845040 5565030. Finding ab_N2
        // alone shows that the keys are tied to the right places and not merely present.
        f.model->index().search(0, geos::geom::Envelope(845040, 845040, 5565030, 5565030), ids);
        QCOMPARE(ids, std::vector<int>{f.scalar("select pkid from nodes where code='ab_N2'").toInt()});
        QCOMPARE(nodePipes("ab_N1").size(), 2); // side 1 from the reply, side 3 as it was
        QVERIFY(nodePipes("ab_N1").last().startsWith("side 3: 4 tubes"));
    }

    void codeRepeatedInOneReply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nodes") << "nodes";
        QTest::newRow("segments") << "routes";
    }
    void codeRepeatedInOneReply()
    {
        // Into empty tables: the second row of a code replaces the first, in the table and the index.
        QFETCH(QString, kind);
        const bool nodes = kind == "nodes";
        QJsonArray rows;
        // Row 1 has pkid 101 and starts at 10 10, row 2 has pkid 102 and starts at 20 20. After
        // the download id_master must be 102 and xmin 20, under a single key in the index.
        for (int i = 1; i <= 2; ++i)
            rows.append(QJsonObject{
                {"code", nodes ? "ab_N1" : "ab_S1"},
                {"pkid", 100 + i},
                {"g", nodes
                          ? QJsonValue(QString("POINT(%1 %1)").arg(i * 10))
                          : QJsonValue(QJsonObject{
                                {"type", "MultiLineString"},
                                {"coordinates", QJsonArray{QJsonArray{QJsonArray{i * 10, i * 10},
                                                                      QJsonArray{i * 10 + 1, i * 10}}}}})}});
        replyRows(kind, rows);
        QVERIFY(download(kind));
        const QString table = nodes ? "nodes" : "segments";
        compareRow(table, nodes ? "ab_N1" : "ab_S1", {{"id_master", 102}, {"xmin", 20}});
        QCOMPARE(indexed(nodes ? 0 : 1), pkids(table));
        std::vector<int> ids;
        // A search at the one point 10 10, where the first row began. An index entry left behind
        // by the replaced row would be found here even though the table looks right.
        f.model->index().search(nodes ? 0 : 1, geos::geom::Envelope(10, 10, 10, 10), ids);
        QVERIFY(ids.empty()); // the first row's place is gone with it
    }

    // The refused row is the second or third, or hangs on one, so that rows before it have already
    // been written when the failure comes. A refusal of the first row could not show that earlier
    // writes are undone.
    void replyIsWrittenWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refuse"); // a trigger's table and condition

        QTest::newRow("the third node") << "nodes"
                                        << "nodes when new.code = 'ab_N3'";
        // Node i of the reply has the one side i, so the condition on side 2 strikes while the
        // second node is being written.
        QTest::newRow("a pipe side of the second node") << "nodes"
                                                        << "node_pipes when new.side = 2";
        QTest::newRow("the second segment") << "routes"
                                            << "segments when new.code = 'ab_S2'";
        // The code ab_S1 already has its details, while ab_S2 and ab_S3 are new and get a row
        // added by the segment download. The failure thus comes in a table that the reply does not
        // mention.
        QTest::newRow("the details row a new segment gets") << "routes"
                                                            << "segment_details when new.code = 'ab_S3'";
        QTest::newRow("the second details") << "details"
                                            << "segment_details when new.code = 'ab_S2'";
        QTest::newRow("a pipe of the third details") << "details"
                                                     << "segment_pipes when new.code = 'ab_S3'";
    }
    // The refuse text is pasted after "before insert on", so it must be a table name followed by a
    // "when" condition. The trigger aborts the matching insert, which stands in for a database
    // error in the middle of a reply.
    void replyIsWrittenWholeOrNotAtAll()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refuse);

        // What was there before: a node, a segment with its details and a pipe, all indexed.
        execAll({"insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master)"
                 " values('ab_N1',1,'{\"type\":\"Point\",\"coordinates\":[1.000000,1.000000]}',1,1,1,1,7)",
                 "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S1',"
                 "'{\"type\":\"MultiLineString\",\"coordinates\":[[[1,1],[2,2]]]}',1,1,2,2,8)",
                 "insert into segment_details(code,id_master,nome) values('ab_S1',9,'prima')",
                 "insert into segment_pipes(code,pipe,diameter_cm) values('ab_S1',0,40)",
                 "create trigger refuse before insert on " + refuse +
                     " begin select raise(abort, 'refused'); end"});
        f.model->refreshSpatialIndex(0);
        QJsonArray rows;
        // One set of rows serves the three kinds, as each download passes over members it does not
        // use. A node's pipes are objects, a segment's are arrays of pipe, diameter and
        // occupation. The member ncav has to be above 0, because with 0 the pipes are not written
        // and the last case would never reach its trigger.
        for (int i = 1; i <= 3; ++i) {
            const QString code = QString(kind == "nodes" ? "ab_N%1" : "ab_S%1").arg(i);
            rows.append(QJsonObject{
                {"code", code},
                {"pkid", 100 + i},
                {"g",
                 kind == "nodes"
                     ? QJsonValue(QString("POINT(%1 %1)").arg(i * 10))
                     : QJsonValue(QJsonObject{
                           {"type", "MultiLineString"},
                           {"coordinates", QJsonArray{QJsonArray{QJsonArray{i, i}, QJsonArray{i + 1, i}}}}})},
                {"ncav", 2},
                {"pipes", kind == "nodes" ? QJsonArray{QJsonObject{{"side", i}}}
                                          : QJsonArray{QJsonArray{0, 50, 10}, QJsonArray{1, 40, 0}}}});
        }
        replyRows(kind, rows);
        // Taken after the set-up and the trigger, so that any difference found later is the
        // download's own.
        const QStringList before = f.snapshot(recordTables);
        const std::vector<int> nodesIndexed = indexed(0);
        const std::vector<int> segmentsIndexed = indexed(1);
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);

        LogCapture log;
        QVERIFY(!download(kind));
        // The word "refused" is the trigger's message. It proves that the download failed at the
        // intended insert and not earlier, for instance because the reply was not accepted.
        QVERIFY2(log.all().contains("Db error:") && log.all().contains("refused"), qPrintable(log.all()));
        // The tables and both index layers must be as they were, and no reload may be announced:
        // an index updated row by row would otherwise keep keys of rows that were rolled back.
        QCOMPARE(f.snapshot(recordTables), before);
        QCOMPARE(indexed(0), nodesIndexed);
        QCOMPARE(indexed(1), segmentsIndexed);
        QCOMPARE(reload.count(), 0);
        QVERIFY(f.model->storeFree());
    }

    void localChangesKeptBeforeTheUpload_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("before the upload") << true;
        QTest::newRow("after the upload") << false;
    }
    // The same stored rows and the same replies are played twice. With keep set, a row changed or
    // deleted here survives the server's version; without it, the server's version replaces it
    // too.
    void localChangesKeptBeforeTheUpload()
    {
        QFETCH(bool, keep);

        const QString point = "'{\"type\":\"Point\",\"coordinates\":[1.000000,1.000000]}'";
        const QString line = "'{\"type\":\"MultiLineString\",\"coordinates\":[[[1,1],[2,2]]]}'";
        // For nodes and details the source column marks a local change: 2 is changed, 3 is
        // deleted, 0 is the server's. Segments are inserted without one, and there the missing
        // id_master marks the line redrawn here. The details of ab_S2 also lack an id_master, yet
        // count as no local change: they look like the row a segment download adds, with
        // numero_cav -1.
        execAll({
            // Nodes: changed here, deleted here (a tombstone), and as the server sent them.
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master,source,nome) "
            "values('ab_N1',1," +
                point + ",1,1,1,1,null,2,'cambiato')",
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master,source,nome) "
            "values('ab_N2',1," +
                point + ",1,1,1,1,null,3,'cancellato')",
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master,source,nome) "
            "values('ab_N3',1," +
                point + ",1,1,1,1,103,0,'vecchio')",
            // Segments: a line redrawn here, and one as the server sent it.
            "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S1'," + line +
                ",1,1,2,2,null)",
            "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S2'," + line +
                ",1,1,2,2,202)",
            // Details: a tombstone, the row the segment download adds, changed here with a pipe, as sent.
            "insert into segment_details(code,id_master,source,nome,dt_master) "
            "values('ab_S1',null,3,'cancellato',"
            "'2024-01-01 00:00:00')",
            "insert into segment_details(code,dt_local,numero_cav) values('ab_S2',datetime('now'),-1)",
            "insert into segment_details(code,id_master,source,nome,numero_cav) "
            "values('ab_S3',null,2,'cambiato',1)",
            "insert into segment_pipes(code,pipe,diameter_cm,occupation) values('ab_S3',0,40,10)",
            "insert into segment_details(code,id_master,source,nome) values('ab_S4',304,0,'vecchio')",
        });
        f.model->refreshSpatialIndex(0);
        // Whole rows are kept, pkid included. A kept row must therefore be the very same one:
        // deleting it and inserting an equal copy would fail the comparison.
        const QList<QVariantMap> nodesBefore = f.rows("select * from nodes order by code");
        const QList<QVariantMap> segmentsBefore = f.rows("select * from segments order by code");
        const QList<QVariantMap> detailsBefore = f.rows("select * from segment_details order by code");

        QJsonArray nodes, routes, details;
        for (int i = 1; i <= 3; ++i)
            nodes.append(QJsonObject{{"code", QString("ab_N%1").arg(i)},
                                     {"pkid", 100 + i},
                                     {"g", "POINT(50 50)"},
                                     {"nome", "dal server"}});
        for (int i = 1; i <= 2; ++i)
            routes.append(QJsonObject{
                {"code", QString("ab_S%1").arg(i)},
                {"pkid", 200 + i},
                {"g", QJsonObject{
                          {"type", "MultiLineString"},
                          {"coordinates", QJsonArray{QJsonArray{QJsonArray{50, 50}, QJsonArray{60, 60}}}}}}});
        for (int i = 1; i <= 4; ++i)
            details.append(QJsonObject{{"code", QString("ab_S%1").arg(i)},
                                       {"pkid", 300 + i},
                                       {"nome", "dal server"},
                                       {"ncav", 1},
                                       {"pipes", QJsonArray{QJsonArray{0, 99, 99}}}});
        f.server.setJson("relNodes", QJsonObject{{"nodes", nodes}});
        // Segments and details are both asked from getRoutes, so each reply is tied to a
        // parameter. The details request carries version=1 as well and so fits both; the case
        // relies on the what=details reply being given to it.
        f.server.setJson("getRoutes", QJsonObject{{"routes", routes}}, QJsonObject{{"version", "1"}});
        f.server.setJson("getRoutes", QJsonObject{{"route_details", details}},
                         QJsonObject{{"what", "details"}});

        // Set in both data rows, true or false, so that neither depends on the value left from the
        // other.
        f.services->setKeepLocalChanges(keep);
        LogCapture log;
        QVERIFY(f.services->downloadNodes(0));
        QVERIFY(f.services->downloadRoutes(0));
        QVERIFY(f.services->downloadRouteDetails(0));

        // ab_N2 and the details of ab_S1 are tombstones. They must be kept too: taking the
        // server's row would bring back something deleted here before the server has heard of it.
        const QStringList keptNodes = keep ? QStringList{"ab_N1", "ab_N2"} : QStringList();
        const QStringList keptSegments = keep ? QStringList{"ab_S1"} : QStringList();
        const QStringList keptDetails = keep ? QStringList{"ab_S1", "ab_S3"} : QStringList();
        for (const QVariantMap& row : nodesBefore) {
            const QString code = row.value("code").toString();
            if (keptNodes.contains(code)) {
                // If the row is gone, value(0) gives an empty map, which fails the comparison
                // instead of reading past the end of the list.
                QCOMPARE(f.rows("select * from nodes where code=?", {code}).value(0), row);
                QVERIFY2(log.contains("DizServices::downloadNodes kept the local change of node " + code),
                         qPrintable(log.all()));
            } else {
                compareRow("nodes", code, {{"nome", "dal server"}, {"source", 0}});
            }
        }
        // The last digit of the code gives the expected key: ab_S2 was sent with pkid 200 + 2 =
        // 202. That is also its stored key, so it is xmin, 1 before and 50 after, that shows the
        // replacement.
        for (const QVariantMap& row : segmentsBefore) {
            const QString code = row.value("code").toString();
            if (keptSegments.contains(code))
                QCOMPARE(f.rows("select * from segments where code=?", {code}).value(0), row);
            else
                compareRow("segments", code, {{"xmin", 50}, {"id_master", 200 + code.right(1).toInt()}});
        }
        // For ab_S4 the server sends 300 + 4 = 304, the key already stored, so here the name going
        // from "vecchio" to "dal server" is the proof.
        for (const QVariantMap& row : detailsBefore) {
            const QString code = row.value("code").toString();
            if (keptDetails.contains(code))
                QCOMPARE(f.rows("select * from segment_details where code=?", {code}).value(0), row);
            else
                compareRow("segment_details", code,
                           {{"nome", "dal server"}, {"id_master", 300 + code.right(1).toInt()}});
        }
        // The kept details keep their pipes; the others take the server's.
        QCOMPARE(f.scalar("select diameter_cm from segment_pipes where code='ab_S3'").toInt(),
                 keep ? 40 : 99);
        QCOMPARE(f.scalar("select diameter_cm from segment_pipes where code='ab_S4'").toInt(), 99);
        // The index follows the rows as they are now; tombstones are not drawn.
        QCOMPARE(indexed(0), pkids("nodes where source != 3"));
        // Segments need no condition: the line of ab_S1 stays in the index even while its kept
        // details are a tombstone.
        QCOMPARE(indexed(1), pkids("segments"));
    }

    // The replies are raw bytes, since the stored geometry text depends on the member order and
    // number spelling received. The box lists xmin, ymin, xmax, ymax, rounded outwards to whole
    // numbers.
    void segmentRows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("geom"); // empty: the segment is left out
        QTest::addColumn<QVariantList>("box");
        QTest::addColumn<QString>("left"); // why it was left out

        // The blanks go but "coordinates" stays ahead of "type", which a detour through
        // QJsonObject would have swapped. In the box, 10.5 gives 10 and 40.25 gives 41.
        QTest::newRow("g with blanks is stored compact, members in the order received")
            << QByteArray(R"j({ "routes" : [ { "code" : "ab_S1", "pkid" : 201, "nodea" : "ab_N8",
                 "g" : { "coordinates" : [ [ [ 10.5 , 20 ] , [ 30 , 40.25 ] ] ] ,
                         "type" : "MultiLineString" } } ] })j")
            << R"j({"coordinates":[[[10.5,20],[30,40.25]]],"type":"MultiLineString"})j"
            << QVariantList{10, 20, 30, 41} << QString();
        // A number written with an exponent or a fraction stays a fraction, so 1e2 becomes 100.0
        // and 2.50 becomes 2.5, while the integer 5 stays 5. The y values run from 0.1 to 2.5,
        // which gives 0 and 3 in the box.
        QTest::newRow("numbers in their shortest form")
            << QByteArray(R"j({"routes": [{"code": "ab_S1", "pkid": 201, "g": {"type": "MultiLineString",
                 "coordinates": [[[1e2, 0.1], [5, 2.50], [-7.0, 1.000000000000001]]]}}]})j")
            << R"j({"type":"MultiLineString","coordinates":[[[100.0,0.1],[5,2.5],[-7.0,1.000000000000001]]]})j"
            << QVariantList{-7, 0, 100, 3} << QString();
        // The line is made from the stored positions of ab_N1 and ab_N2, so the nodes have to be
        // in the database before the segments arrive. This text is written with six decimals and a
        // blank after "coordinates":, unlike a g taken from the reply.
        QTest::newRow("without g, the line between its end nodes")
            << QByteArray(
                   R"j({"routes": [{"code": "ab_S1", "pkid": 201, "nodea": "ab_N1", "nodeb": "ab_N2"}]})j")
            << R"j({"type":"MultiLineString","coordinates": [[[10.000000,20.000000],[30.500000,40.000000]]]})j"
            << QVariantList{10, 20, 31, 40} << QString();
        QTest::newRow("a null g, the same")
            << QByteArray(
                   R"j({"routes": [{"code": "ab_S1", "pkid": 201, "nodea": "ab_N1", "nodeb": "ab_N2", "g": null}]})j")
            << R"j({"type":"MultiLineString","coordinates": [[[10.000000,20.000000],[30.500000,40.000000]]]})j"
            << QVariantList{10, 20, 31, 40} << QString();
        // No node ab_N9 is stored, so there is no second end to draw to. The download still
        // succeeds, and the segment stored before under this code stays.
        QTest::newRow("without g and with an end node missing, left out")
            << QByteArray(
                   R"j({"routes": [{"code": "ab_S1", "pkid": 201, "nodea": "ab_N1", "nodeb": "ab_N9"}]})j")
            << "" << QVariantList() << "an end node is missing";
        QTest::newRow("without g and with an end node stored at nan, left out")
            << QByteArray(
                   R"j({"routes": [{"code": "ab_S1", "pkid": 201, "nodea": "ab_N1", "nodeb": "ab_N7"}]})j")
            << "" << QVariantList() << "an end node has no finite position";
        // The geometry column receives the JSON string with its quotes. No coordinates can be read
        // from it, so the box is 0 0 0 0, but the segment is stored and not left out.
        QTest::newRow("a g that is a WKT text is kept as its JSON text")
            << QByteArray(R"j({"routes": [{"code": "ab_S1", "pkid": 201, "g": "LINESTRING(1 2,3 4)"}]})j")
            << R"j("LINESTRING(1 2,3 4)")j" << QVariantList{0, 0, 0, 0} << QString();
    }
    void segmentRows()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, geom);
        QFETCH(QVariantList, box);
        QFETCH(QString, left);

        // Two nodes, one more at a position an older download stored from "nan", and a segment stored
        // under the code before, with its details: both indexed.
        execAll({"insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master) values('ab_N1',1,"
                 "'{\"type\":\"Point\",\"coordinates\":[10.000000,20.000000]}',10,20,10,20,1)",
                 "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master) values('ab_N2',1,"
                 "'{\"type\":\"Point\",\"coordinates\":[30.500000,40.000000]}',30,40,31,40,2)",
                 "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master) values('ab_N7',1,"
                 "'{\"type\":\"Point\",\"coordinates\":[nan,nan]}',0,0,0,0,3)",
                 "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S1',"
                 "'{\"type\":\"MultiLineString\",\"coordinates\":[[[1,1],[2,2]]]}',1,1,2,2,8)",
                 "insert into segment_details(code,id_master,nome) values('ab_S1',9,'prima')"});
        f.model->refreshSpatialIndex(0);
        const QStringList details = f.snapshot({"segment_details"});
        // Sent as a body and not as JSON, so that the download sees exactly the bytes of the data
        // row.
        f.server.setReply("getRoutes", QJsonObject{{"body", QString::fromUtf8(reply)}});

        LogCapture log;
        // A segment that is left out does not fail the reply; only the log and the untouched row
        // tell of it.
        QVERIFY(f.services->downloadRoutes(1));
        if (geom.isEmpty()) {
            QVERIFY2(log.contains("DizServices::downloadRoutes left out segment ab_S1 without a geometry: " +
                                  left),
                     qPrintable(log.all()));
            compareRow("segments", "ab_S1", {{"id_master", 8}}); // as it was
        } else {
            compareRow("segments", "ab_S1",
                       {{"geom", geom},
                        {"xmin", box[0]},
                        {"ymin", box[1]},
                        {"xmax", box[2]},
                        {"ymax", box[3]},
                        {"id_master", 201},
                        {"dt_master", QVariant()}, // a server row without its time
                        {"created", 0}});
        }
        QCOMPARE(f.snapshot({"segment_details"}), details); // the stored details stay
        QCOMPARE(indexed(1), pkids("segments"));
    }

    // The tables are empty here, so the segment is new and gets a details row of its own. That row
    // has numero_cav -1 and neither id_master nor dt_master, which marks it as not yet filled by
    // the server. The end nodes are not stored: their codes are kept as text, and g gives the
    // line.
    void newSegmentGetsItsDetailsRow()
    {
        f.server.setJson("getRoutes", jsonObject(R"j({"routes": [{"code": "ab_S1", "pkid": 201,
            "dt_master": "20240110120000", "dt_local": "20240110115000", "nodea": "ab_N1", "nodeb": "ab_N2",
            "g": {"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]]]}, "active": 1}]})j"));
        QVERIFY(f.services->downloadRoutes(1));
        compareRow("segments", "ab_S1",
                   {{"node_a", "ab_N1"},
                    {"node_b", "ab_N2"},
                    {"dt_master", "2024-01-10 12:00:00"},
                    {"dt_local", "2024-01-10 11:50:00"}});
        compareRow("segment_details", "ab_S1",
                   {{"numero_cav", -1}, {"source", 0}, {"id_master", QVariant()}, {"dt_master", QVariant()}});
        QCOMPARE(indexed(1), pkids("segments"));
    }

    // Before each row, pipe 0 of ab_S1 is stored with 40 cm and 10% under the key 77. A list that
    // still shows it so means that the download left the pipes alone.
    void detailRows_data()
    {
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QStringList>("pipes");

        // A pipe is an array of its number, its diameter and its occupation, and the order in the
        // reply does not matter. Pipe 0 goes from 40 cm to 110 cm within its stored row, while
        // pipe 1 is inserted.
        QTest::newRow("every member")
            << jsonObject(R"j({"code": "ab_S1", "pkid": 301, "dt_master": "20240110120000",
                 "dt_local": "20240110115000", "ch": "h1", "t": 2, "diam": 110, "occ": 50, "stat": 3, "obs": 120,
                 "note": "nota", "prop": 1, "posa": 2, "testa": 80, "ncav": 2, "nome": "Tratta 1", "src": 2,
                 "notem": 1, "pv": 4, "so": 2, "ut": 1, "fr": "libera", "nco": 3, "tecno": 1, "active": 1,
                 "pipes": [[1, 40, 0], [0, 110, 50]]})j")
            << QVariantMap{{"id_master", 301},
                           {"dt_master", "2024-01-10 12:00:00"},
                           {"dt_local", "2024-01-10 11:50:00"},
                           {"change_hash", "h1"},
                           {"segment_type", 2},
                           {"diameter_cm", 110},
                           {"occupation", 50},
                           {"status", 3},
                           {"obstruction_cm", 120},
                           {"notes", "nota"},
                           {"proprietario", 1},
                           {"posa_area", 2},
                           {"diam_testa", 80},
                           {"numero_cav", 2},
                           {"nome", "Tratta 1"},
                           {"source", 2},
                           {"notes_on_map", 1},
                           {"fk_pavi", 4},
                           {"sondata", 2},
                           {"utilizzab", 1},
                           {"fruibilit", "libera"},
                           {"numero_cav_orig", 3},
                           {"fl_tecnologica", 1}}
            << QStringList{"pipe 0: 110 cm, 50%, pkid kept", "pipe 1: 40 cm, 0%, pkid new"};
        // The details are replaced and not merged: the stored notes 'n' become empty and fruibilit
        // 'x' becomes NULL, because the reply has neither member. The pipes are untouched, since
        // an absent ncav reads as 0.
        QTest::newRow("only a code")
            << jsonObject(R"j({"code": "ab_S1"})j")
            << QVariantMap{{"id_master", 0},    {"dt_master", now}, {"dt_local", now},
                           {"change_hash", ""}, {"notes", ""},      {"nome", ""},
                           {"numero_cav", 0},   {"source", 0},      {"fruibilit", QVariant()}}
            << QStringList{"pipe 0: 40 cm, 10%, pkid kept"};
        // The pipes count only when ncav is above 0, so the two sent here are ignored and nothing
        // is deleted either.
        QTest::newRow("no pipes while ncav is 0")
            << jsonObject(R"j({"code": "ab_S1", "pkid": 301, "ncav": 0, "pipes": [[1, 40, 0], [2, 50, 0]]})j")
            << QVariantMap{{"numero_cav", 0}} << QStringList{"pipe 0: 40 cm, 10%, pkid kept"};
        // Fewer pipes than ncav promises is no error: the two that came are written, numero_cav
        // stays 3 as sent, and the stored pipe 0, which the reply does not mention, remains.
        QTest::newRow("ncav 3 and two pipes write those two")
            << jsonObject(R"j({"code": "ab_S1", "pkid": 301, "ncav": 3, "pipes": [[1, 40, 5], [2, 50, 6]]})j")
            << QVariantMap{{"numero_cav", 3}}
            << QStringList{"pipe 0: 40 cm, 10%, pkid kept", "pipe 1: 40 cm, 5%, pkid new",
                           "pipe 2: 50 cm, 6%, pkid new"};
        QTest::newRow("a negative source takes the change rule")
            << jsonObject(R"j({"code": "ab_S1", "pkid": 301, "src": -1})j") << QVariantMap{{"source", 2}}
            << QStringList{"pipe 0: 40 cm, 10%, pkid kept"};
    }
    void detailRows()
    {
        QFETCH(QJsonObject, detail);
        QFETCH(QVariantMap, columns);
        QFETCH(QStringList, pipes);

        // The stored details of the segment, with a pipe, are replaced.
        execAll(
            {"insert into segment_details(code,id_master,nome,notes,fruibilit) "
             "values('ab_S1',9,'prima','n','x')",
             "insert into segment_pipes(pkid,code,pipe,diameter_cm,occupation) values(77,'ab_S1',0,40,10)"});
        const int oldPkid = f.scalar("select pkid from segment_details").toInt();
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        f.server.setJson("getRoutes", QJsonObject{{"route_details", QJsonArray{detail}}});
        QVERIFY(f.services->downloadRouteDetails(1));
        QCOMPARE(reload.count(), 1);
        compareRow("segment_details", "ab_S1", columns);
        // The details row has a new key after the download, whereas its pipes are matched by
        // number and updated in place, as the "kept" in the expected lists shows.
        QVERIFY(f.scalar("select pkid from segment_details").toInt() != oldPkid);
        QCOMPARE(segmentPipes("ab_S1"), pipes);
    }

    // A row whose content cannot be stored is left out with a log line: the rows beside it are stored,
    // the local row of its code stays as it was, and the reply succeeds.
    void rowsThatCannotBeStoredAreLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bad"); // the row between two good ones
        QTest::addColumn<QString>("logged");

        // The JSON itself is valid, because the position is a text. "nan" is read as a number that
        // is not finite, and the node is refused on that ground, not put at 0 0 like a point with
        // a number missing.
        QTest::newRow("a node at nan")
            << "nodes" << QByteArray(R"j({"code": "ab_N1", "pkid": 101, "g": "POINT(nan nan)"})j")
            << "DizServices::downloadNodes left out node ab_N1 whose position is not a finite point";
        QTest::newRow("a node at infinity")
            << "nodes" << QByteArray(R"j({"code": "ab_N1", "g": "POINT Z (10 -inf 0)"})j")
            << "DizServices::downloadNodes left out node ab_N1 whose position is not a finite point";
        // The first side is fine, yet the whole node is left out and that side is not written.
        // Storing half of a node's sides would hide that the rest was unreadable.
        QTest::newRow("a pipe side that is not an object")
            << "nodes" << QByteArray(R"j({"code": "ab_N1", "g": "POINT(1 2)", "pipes": [{"side": 1}, 4]})j")
            << "DizServices::downloadNodes left out node ab_N1 with a pipe side that is not an object";
        QTest::newRow("a node without a code") << "nodes" << QByteArray(R"j({"pkid": 2, "g": "POINT(1 2)"})j")
                                               << "DizServices::downloadNodes left out a node without a code";
        QTest::newRow("a node that is not an object")
            << "nodes" << QByteArray("7")
            << "DizServices::downloadNodes left out a node that is not an object";
        // A code that is a number is not turned into a text; it counts as no code at all. An empty
        // code, as in the details case below, counts the same.
        QTest::newRow("a segment code of another type")
            << "routes" << QByteArray(R"j({"code": 5, "g": {}})j")
            << "DizServices::downloadRoutes left out a segment without a code";
        QTest::newRow("a segment that is not an object")
            << "routes" << QByteArray(R"j("ab_S1")j")
            << "DizServices::downloadRoutes left out a segment that is not an object";
        QTest::newRow("details without a code")
            << "details" << QByteArray(R"j({"code": "", "nome": "x"})j")
            << "DizServices::downloadRouteDetails left out segment details without a code";
        QTest::newRow("details that are not an object")
            << "details" << QByteArray("[]")
            << "DizServices::downloadRouteDetails left out segment details that are not an object";
        // The ncav of 2 is needed for the pipes to be read at all. One pipe of two numbers costs
        // the whole details row, so the stored pipe 0 keeps its 40 cm even though the first pipe
        // in the reply is well formed.
        QTest::newRow("a segment pipe of two numbers")
            << "details" << QByteArray(R"j({"code": "ab_S1", "ncav": 2, "pipes": [[0, 40, 1], [1, 40]]})j")
            << "DizServices::downloadRouteDetails left out the details of segment ab_S1 with a pipe that "
               "is not three integers";
    }
    void rowsThatCannotBeStoredAreLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bad);
        QFETCH(QString, logged);

        execAll({"insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master) values('ab_N1',1,"
                 "'{\"type\":\"Point\",\"coordinates\":[1.000000,1.000000]}',1,1,1,1,7)",
                 "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S1',"
                 "'{\"type\":\"MultiLineString\",\"coordinates\":[[[1,1],[2,2]]]}',1,1,2,2,8)",
                 "insert into segment_details(code,id_master) values('ab_S1',9)",
                 "insert into segment_pipes(code,pipe,diameter_cm) values('ab_S1',0,40)"});
        f.model->refreshSpatialIndex(0);
        const QStringList before = f.snapshot(recordTables);
        // Two good rows around the bad one.
        const bool nodes = kind == "nodes";
        // The table whose id_master is checked for the good rows. For the details it is
        // segment_details and not segments, although the codes look the same.
        const QString table = nodes ? "nodes" : kind == "routes" ? "segments" : "segment_details";
        QByteArrayList rows;
        // The row number is pasted after 10 or 20, so row 3 has pkid 103 or 203. The second
        // template serves segments and details alike, each download taking the members it knows.
        for (int i = 3; i <= 4; ++i)
            rows << QString(nodes ? R"j({"code": "ab_N%1", "pkid": 10%1, "g": "POINT(%1 %1)"})j"
                                  : R"j({"code": "ab_S%1", "pkid": 20%1, "ncav": 1, "pipes": [[0, 50, 1]],
                                       "g": {"type": "MultiLineString", "coordinates": [[[%1, %1], [5, 5]]]}})j")
                        .arg(i)
                        .toUtf8();
        // The bad row is pasted between the good ones as text, so it arrives exactly as written.
        // Its place in the middle shows that reading goes on after it.
        f.server.setReply(
            nodes ? "relNodes" : "getRoutes",
            QJsonObject{{"body", QString::fromUtf8("{\"" + member(kind).toUtf8() + "\": [" + rows[0] + ", " +
                                                   bad + ", " + rows[1] + "]}")}});

        LogCapture log;
        QVERIFY(download(kind));
        QVERIFY2(log.contains(logged), qPrintable(log.all()));
        // The good rows are stored, and nothing else changed.
        QStringList after = f.snapshot(recordTables);
        for (int i = 3; i <= 4; ++i) {
            const QString code = QString(nodes ? "ab_N%1" : "ab_S%1").arg(i);
            QCOMPARE(f.scalar(QString("select id_master from %1 where code=?").arg(table), {code}).toInt(),
                     (nodes ? 100 : 200) + i);
            // Drops the snapshot lines that carry the good row's code, including those for its
            // pipes or the details row it brought along. The word boundary at the end keeps ab_N3
            // from also matching a longer code such as ab_N31. After both passes, only what was
            // there before may remain.
            after = after.filter(QRegularExpression("^(?!.*\\bcode=" + code + "\\b)"));
        }
        QCOMPARE(after, before);
        QCOMPARE(indexed(0), pkids("nodes"));
        QCOMPARE(indexed(1), pkids("segments"));
        QVERIFY(f.model->storeFree());
    }

    // An empty list is a valid answer and succeeds. A reply that is not JSON, has no array under
    // the expected member or did not arrive in full fails as a whole. An empty logged text means
    // that the log is not checked, not that it must be empty.
    void replyJudging_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged");

        // The first helper sends its text untouched, which the broken replies need; the second
        // parses it first and so can carry only a valid object.
        auto body = [](const char* text) { return QJsonObject{{"body", text}}; };
        auto json = [](const char* text) { return QJsonObject{{"json", jsonObject(text)}}; };
        QTest::newRow("no nodes") << "nodes" << json(R"j({"nodes": []})j") << true << "";
        QTest::newRow("no segments, other members")
            << "routes" << json(R"j({"a": 1, "routes": [], "b": [2]})j") << true << "";
        QTest::newRow("no details") << "details" << json(R"j({"route_details": []})j") << true << "";
        QTest::newRow("an HTML page")
            << "nodes"
            << QJsonObject{{"body", "<html><body>Manutenzione</body></html>"}, {"content_type", "text/html"}}
            << false << "ERROR JSON parsing on DizServices::downloadNodes: Invalid value. at 0";
        // The position is a byte offset from 0. The text ends after 57 bytes, where a comma or a
        // closing brace should follow "ab_N2". The complete first node does not save the reply:
        // nothing of it is stored.
        QTest::newRow("a reply that breaks off")
            << "nodes" << body(R"j({"nodes": [{"code": "ab_N1", "pkid": 1}, {"code": "ab_N2")j") << false
            << "ERROR JSON parsing on DizServices::downloadNodes: Missing a comma or '}' after an object "
               "member. "
               "at 57";
        // The valid object fills offsets 0 to 13 and a blank follows, so the second root value is
        // met at 15. A reply is not accepted just because it begins well.
        QTest::newRow("something after the reply") << "routes" << body(R"j({"routes": []} {})j") << false
                                                   << "ERROR JSON parsing on DizServices::downloadRoutes: "
                                                      "The document root must not be followed by other "
                                                      "values. at 15";
        QTest::newRow("without the member") << "nodes" << json(R"j({"node": []})j") << false << "";
        QTest::newRow("the member an object")
            << "routes" << json(R"j({"routes": {"code": "ab_S1"}})j") << false << "";
        QTest::newRow("not an object") << "details" << body(R"j([{"code": "ab_S1"}])j") << false << "";
        // The body would be a valid empty list, so it is the status 500 alone that makes the
        // download fail.
        QTest::newRow("a server error")
            << "nodes" << QJsonObject{{"status", 500}, {"json", jsonObject(R"j({"nodes": []})j")}} << false
            << "";
        // The JSON is a good one here too; the failure must come from the transfer that ends too
        // early.
        QTest::newRow("a transfer that breaks off")
            << "routes" << QJsonObject{{"json", jsonObject(R"j({"routes": []})j")}, {"truncate", true}}
            << false << "";
    }
    void replyJudging()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(QString, logged);

        execAll({"insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax,id_master) values('ab_N1',1,"
                 "'{\"type\":\"Point\",\"coordinates\":[1.000000,1.000000]}',1,1,1,1,7)",
                 "insert into segments(code,geom,xmin,ymin,xmax,ymax,id_master) values('ab_S1',"
                 "'{\"type\":\"MultiLineString\",\"coordinates\":[[[1,1],[2,2]]]}',1,1,2,2,8)",
                 "insert into segment_details(code,id_master) values('ab_S1',9)"});
        const QStringList before = f.snapshot(recordTables);
        f.server.setReply(kind == "nodes" ? "relNodes" : "getRoutes", reply);

        LogCapture log;
        QCOMPARE(download(kind), ok);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.all()));
        // Also checked for the replies that succeed: an empty list means that nothing has changed,
        // and it must not clear the stored rows.
        QCOMPARE(f.snapshot(recordTables), before);
        QVERIFY(f.model->storeFree());
    }
};

// Makes a main with a QCoreApplication, so the test needs no display. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDownloads)
#include "tst_downloads.moc"
