// The network-plan check, layer downloads and head against the test project server over real TLS, and
// the positional-row importers of the plan's layers and of the parcels on a real database file: what
// is emptied and loaded when, the rows and their WKB read back with GEOS's C reader, and imports that
// fail whole with the store left free.
#include "DownloadFixture.h"

#include <QJsonDocument>
#include <QtTest>
#include <geos_c.h>

using downloads::Fixture;
using downloads::LogCapture;

namespace {

// The layers come first and the head last: planOf reads the first four as layers and writes the
// head apart, so a new layer goes before pni_head and the 4 there grows with it.
const QStringList planTables{"pni", "pni_area", "pni_civici", "pni_planimetria", "pni_head"};

// The layers' pkids and the head, as "pni 9001; pni_area 9101; ...; pni_head 9/57/20240101090000".
QString planOf(Fixture& f)
{
    // Empty tables show as "-", so a test compares the whole plan as one string. The parts are
    // split by "; " in the order of planTables, which insertHead relies on to cut out the fifth.
    QStringList parts;
    for (const QString& table : planTables.mid(0, 4)) {
        QStringList ids;
        // Sorted by pkid, so the text does not depend on the order in which the database returns
        // rows.
        for (const QVariantMap& r : f.rows(QString("select pkid from %1 order by pkid").arg(table)))
            ids << r.value("pkid").toString();
        parts << table + " " + (ids.isEmpty() ? "-" : ids.join(','));
    }
    QStringList heads;
    for (const QVariantMap& r : f.rows("select * from pni_head order by pkid"))
        heads << QString("%1/%2/%3")
                     .arg(r.value("pkid").toString(), r.value("pkid_reference").toString(),
                          r.value("dt_load").toString());
    parts << "pni_head " + (heads.isEmpty() ? "-" : heads.join(','));
    return parts.join("; ");
}

// A WKB blob as WKT, read by GEOS's C API.
QString wktOf(const QByteArray& wkb)
{
    // The reader, the writer and the geometry belong to this context and are destroyed before it
    // is finished.
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(context);
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(context);
    // Trimming drops trailing zeros, so the text can be compared with short forms such as
    // "845000.5".
    GEOSWKTWriter_setTrim_r(context, writer, 1);
    // Stays in place when the reader returns null, so a bad blob shows up as a failed comparison
    // rather than a crash.
    QString text = "unreadable";
    if (GEOSGeometry* g = GEOSWKBReader_read_r(
            context, reader, reinterpret_cast<const unsigned char*>(wkb.constData()), size_t(wkb.size()))) {
        // GEOS allocates this string; fromLatin1 copies it before GEOSFree_r gives it back.
        char* wkt = GEOSWKTWriter_write_r(context, writer, g);
        text = QString::fromLatin1(wkt);
        GEOSFree_r(context, wkt);
        GEOSGeom_destroy_r(context, g);
    }
    GEOSWKTWriter_destroy_r(context, writer);
    GEOSWKBReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return text;
}

// Seven values by position: pkid, tipo, gid, note, tipo_rete_, the WKT and data_stato. The j in
// the raw string's delimiter is needed because the WKT ends in )" which would close a plain R"(
// string early.
const char* const routeRow =
    R"j([9001, 1, "G1", "nota", 2, "LINESTRING(845000.5 5565000, 845100 5565100.2)", "d"])j";

} // namespace

class TstNetworkPlan : public QObject
{
    Q_OBJECT

    Fixture f;

    // QVERIFY2 returns from this helper alone: a failing statement marks the test as failed, but
    // the caller runs on.
    void execAll(const QStringList& statements)
    {
        for (const QString& sql : statements)
            QVERIFY2(f.exec(sql), qPrintable(sql));
    }

    // The names are also the reply's member names, so importRows can build its JSON from them. A
    // name not matched above the last line goes to the parcels.
    bool import(const QString& importer, const QString& reply)
    {
        if (importer == "route")
            return f.model->pniInsertGrafo(reply);
        if (importer == "area")
            return f.model->pniInsertArea(reply);
        if (importer == "civici")
            return f.model->pniInsertCivici(reply);
        if (importer == "planimetria")
            return f.model->pniInsertPlanimetria(reply);
        return f.model->insertParcels(reply);
    }

    // "route" is stored in pni and "parcels" under its own name; the others take the prefix, as
    // "civici" becomes pni_civici.
    static QString tableOf(const QString& importer)
    {
        return importer == "route" ? "pni" : importer == "parcels" ? "parcels" : "pni_" + importer;
    }

    // The rows a stored plan of another load leaves: one per layer, and its head.
    static QStringList storedPlan(int pkid, int project, const QString& loadDate)
    {
        // The order of the statements matters: the callers cut the list with mid(0, 2) for a
        // download that broke off after two layers, and mid(0, 4) for layers without a head. The
        // pkids 1 to 4 differ from the server's 9001 to 9301, so planOf tells old rows from loaded
        // ones.
        return {"insert into pni(pkid,geom,xmin,ymin,xmax,ymax) values(1,x'00',0,0,0,0)",
                "insert into pni_area(pkid,geom) values(2,x'00')",
                "insert into pni_civici(pkid,geom) values(3,x'00')",
                "insert into pni_planimetria(pkid,geom) values(4,x'00')",
                QString("insert into pni_head(pkid,pkid_reference,dt_load) values(%1,%2,'%3')")
                    .arg(pkid)
                    .arg(project)
                    .arg(loadDate)};
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // one case are not there for the next.
    void init() { QVERIFY(f.freshDatabase()); }
    void cleanupTestCase() { f.stop(); }

    void checkAndDownload_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QJsonObject>("check"); // the check's reply; empty: the fixture's plan 9
        // What the check leaves in headPkid(): the plan to download, or 0 when there is nothing to
        // download, whether the stored plan is current or the server has none.
        QTest::addColumn<int>("headPkid");
        QTest::addColumn<QString>("plan");

        const QString loaded = "pni 9001; pni_area 9101; pni_civici 9201; pni_planimetria 9301; "
                               "pni_head 9/57/20240101090000";
        // The same head as in the loaded plan but with the old layer pkids, which shows that the
        // layers were not written again.
        const QString stored =
            "pni 1; pni_area 2; pni_civici 3; pni_planimetria 4; pni_head 9/57/20240101090000";
        const QString empty = "pni -; pni_area -; pni_civici -; pni_planimetria -; pni_head -";
        // A valid JSON reply without a "pni" member. The object around it is not empty, so
        // checkAndDownload does set it as the server's reply.
        const QJsonObject noPlan{{"json", QJsonObject()}};

        QTest::newRow("no plan stored: the server's is loaded")
            << QStringList() << QJsonObject() << 9 << loaded;
        QTest::newRow("the same plan stored: nothing is asked or written")
            << storedPlan(9, 57, "20240101090000") << QJsonObject() << 0 << stored;
        // The pkid and the project agree with the server's; the load date alone makes the plan
        // stale.
        QTest::newRow("another load of the plan: emptied and loaded")
            << storedPlan(9, 57, "20231201000000") << QJsonObject() << 9 << loaded;
        // Here the load date agrees, while the plan's pkid and its project differ.
        QTest::newRow("another project's plan: emptied and loaded")
            << storedPlan(8, 58, "20240101090000") << QJsonObject() << 9 << loaded;
        // Two layers without a head do not count as a stored plan. Had they stayed, the result
        // would show pkids 1 and 2 beside 9001 and 9101.
        QTest::newRow("a download that broke off: emptied and made again")
            << QStringList(storedPlan(9, 57, "20240101090000").mid(0, 2)) << QJsonObject() << 9 << loaded;
        QTest::newRow("no plan on the server: the stored one goes")
            << storedPlan(9, 57, "20240101090000") << noPlan << 0 << empty;
        // The emptying does not depend on a head being there: four layers without one are removed
        // too.
        QTest::newRow("no plan on the server, layers left by a broken download go")
            << QStringList(storedPlan(9, 57, "20240101090000").mid(0, 4)) << noPlan << 0 << empty;
        QTest::newRow("no plan anywhere") << QStringList() << noPlan << 0 << empty;
        // A blank body is told apart from {}: both succeed with headPkid 0, but the blank one
        // empties nothing. The expected text is the stored plan with its last word, the head,
        // replaced by the one with the older load date.
        QTest::newRow("an empty check reply leaves the stored plan")
            << storedPlan(9, 57, "20231201000000") << QJsonObject{{"body", " "}} << 0
            << stored.left(stored.lastIndexOf(' ')) + " 9/57/20231201000000";
    }
    void checkAndDownload()
    {
        QFETCH(QStringList, before);
        QFETCH(QJsonObject, check);
        QFETCH(int, headPkid);
        QFETCH(QString, plan);

        execAll(before);
        // An empty object means that the server keeps the reply it has for plan 9.
        if (!check.isEmpty())
            f.server.setReply("pniHead", check);

        // The steps of a synchronisation: the check, the four layers, the head last.
        QVERIFY(f.services->downloadCheckPNI());
        // The later steps work from this value. With 0 the four downloads still return true but
        // send no request, as the list of requests below shows.
        QCOMPARE(f.services->headPkid(), headPkid);
        QVERIFY(f.services->downloadPniGrafo());
        QVERIFY(f.services->downloadPniArea());
        QVERIFY(f.services->downloadPniCivici());
        QVERIFY(f.services->downloadPniPlanimetria());
        // The head goes in after the layers because it is what marks the plan as complete; written
        // earlier, it would make a broken download look like a stored plan. With pkid 0 this call
        // succeeds and leaves the table as it is.
        QVERIFY(f.model->pniInsertHead(Fixture::project, f.services->headPkid(), f.services->headLoadDate()));

        QCOMPARE(planOf(f), plan);
        // The check asks by project, the layers by the plan's pkid that the check returned.
        // Comparing the whole list also fixes the order and rules out extra requests.
        QStringList requests{"/tessa/services/vindo/pniHead?prj=57"};
        if (headPkid != 0)
            requests << "/tessa/services/vindo/pniRoute?pkid=9"
                     << "/tessa/services/vindo/pniArea?pkid=9"
                     << "/tessa/services/vindo/pniCivici?pkid=9"
                     << "/tessa/services/vindo/pniPlanimetria?pkid=9";
        QCOMPARE(f.requests(), requests);
    }

    void layerFailureLeavesNoHead()
    {
        // The third layer fails: the two before it stay, no head is written, and the next check
        // empties them and loads the plan again.
        f.server.setReply("pniCivici", QJsonObject{{"status", 500}}, QJsonObject(), 1);
        QVERIFY(f.services->downloadCheckPNI());
        QVERIFY(f.services->downloadPniGrafo());
        QVERIFY(f.services->downloadPniArea());
        // The last argument of setReply, 1, spends the error on a single request, so the second
        // pass below gets the normal reply for this layer.
        QVERIFY(!f.services->downloadPniCivici());
        QCOMPARE(planOf(f), QString("pni 9001; pni_area 9101; pni_civici -; pni_planimetria -; pni_head -"));

        // A new object on the same model stands for the next synchronisation: what it finds out
        // about the broken download has to come from the tables.
        downloads::Services again(f.model.get(), &f.events);
        QVERIFY(again.downloadCheckPNI());
        QCOMPARE(again.headPkid(), 9);
        // Route 9001 is still stored from the first pass unless the check removed it, and pni
        // refuses a pkid twice, so this import also proves the emptying.
        QVERIFY(again.downloadPniGrafo());
        QVERIFY(again.downloadPniArea());
        QVERIFY(again.downloadPniCivici());
        QVERIFY(again.downloadPniPlanimetria());
        QVERIFY(f.model->pniInsertHead(Fixture::project, again.headPkid(), again.headLoadDate()));
        QCOMPARE(planOf(f), QString("pni 9001; pni_area 9101; pni_civici 9201; pni_planimetria 9301; "
                                    "pni_head 9/57/20240101090000"));
    }

    void checkFailures_data()
    {
        QTest::addColumn<QJsonObject>("check");
        // The start of a line that must be in the log; empty where the case demands none.
        QTest::addColumn<QString>("logged");

        auto json = [](const char* text) {
            return QJsonObject{{"json", QJsonDocument::fromJson(text).object()}};
        };
        QTest::newRow("pni not an array") << json(R"({"pni": {"pkid": 9}})") << "";
        QTest::newRow("pni without a load date")
            << json(R"({"pni": [9]})")
            << "DizServices::downloadCheckPNI a plan without its pkid and load date:";
        // The string "9" is not converted to a number; the plan is refused as if the pkid were
        // missing.
        QTest::newRow("a pkid that is not an integer")
            << json(R"({"pni": ["9", "20240101090000"]})")
            << "DizServices::downloadCheckPNI a plan without its pkid and load date:";
        QTest::newRow("an HTML page")
            << QJsonObject{{"body", "<html>errore</html>"}}
            << "ERROR JSON parsing on DizServices::downloadCheckPNI: illegal value at 1";
        // The body is valid JSON, and with a good status an empty object means that the server has
        // no plan, which empties the tables. The status alone has to stop that here.
        QTest::newRow("a server error") << QJsonObject{{"status", 500}, {"body", "{}"}} << "";
    }
    void checkFailures()
    {
        QFETCH(QJsonObject, check);
        QFETCH(QString, logged);

        // The load date differs from that of the server's plan 9, so a check that went on in spite
        // of the bad reply would have a reason to empty these rows.
        execAll(storedPlan(9, 57, "20231201000000"));
        const QStringList before = f.snapshot(planTables);
        f.server.setReply("pniHead", check);
        // Started after the preparation, so the lines captured come from the check.
        LogCapture log;
        QVERIFY(!f.services->downloadCheckPNI());
        QCOMPARE(f.services->headPkid(), 0);
        QCOMPARE(f.snapshot(planTables), before);
        const QStringList lines = log.lines();
        // Some line has to begin with the text, not necessarily the first, and what follows it is
        // left open.
        if (!logged.isEmpty())
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.startsWith(logged); }),
                     qPrintable(log.all()));
    }

    void importRows_data()
    {
        QTest::addColumn<QString>("importer");
        QTest::addColumn<QString>("row");
        // Just the columns named here are compared; a case lists those it is about.
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("wkt");
        // xmin, ymin, xmax, ymax as whole numbers: the minima are rounded down and the maxima up,
        // so the box never cuts into the geometry.
        QTest::addColumn<QVariantList>("box");

        const QVariant null;
        // The box shows the rounding: xmin 845000.5 becomes 845000 and ymax 5565100.2 becomes
        // 5565101, while whole values stay.
        QTest::newRow("a route with every value")
            << "route" << routeRow << QVariantMap{{"pkid", 9001},   {"tipo", 1},       {"gid", "G1"},
                                                  {"note", "nota"}, {"tipo_rete_", 2}, {"data_stato", "d"}}
            << "LINESTRING (845000.5 5565000, 845100 5565100.2)"
            << QVariantList{845000, 5565000, 845100, 5565101};
        // In pni the null numbers tipo and tipo_rete_ are stored as 0, while null texts stay NULL.
        // The negative y tells rounding down from cutting off the decimals: -2.5 gives ymin -3 and
        // ymax -2.
        QTest::newRow("a route with nulls") << "route"
                                            << R"j([9002, null, null, null, null, "POINT(1.5 -2.5)", null])j"
                                            << QVariantMap{{"tipo", 0},
                                                           {"gid", null},
                                                           {"note", null},
                                                           {"tipo_rete_", 0},
                                                           {"data_stato", null}}
                                            << "POINT (1.5 -2.5)" << QVariantList{1, -3, 2, -2};
        QTest::newRow("an area") << "area"
                                 << R"j([9101, "A1", "POLYGON((0 0,10 0,10 10,0 0))"])j"
                                 << QVariantMap{{"gid", "A1"}} << "POLYGON ((0 0, 10 0, 10 10, 0 0))"
                                 << QVariantList{0, 0, 10, 10};
        // 22 values by position. Unlike a route's, the null numbers here stay NULL: ebw_numero is
        // the tenth value and ebw_totale the sixteenth.
        QTest::newRow("a house number with null numbers")
            << "civici"
            << R"j([9201, "POINT(10 20)", "Via Roma 1", null, "Cuneo", "", "", "", "Piemonte", null, "Via Roma",
                   "", "civico", "CN", "1", null, "Mario", "Rossi", "", "", "", 2])j"
            << QVariantMap{{"name", "Via Roma 1"},
                           {"ebw_frazio", null},
                           {"ebw_comune", "Cuneo"},
                           {"ebw_region", "Piemonte"},
                           {"ebw_numero", null},
                           {"ebw_indiri", "Via Roma"},
                           {"type", "civico"},
                           {"ebw_provin", "CN"},
                           {"address_nu", "1"},
                           {"ebw_totale", null},
                           {"nome", "Mario"},
                           {"cognome", "Rossi"},
                           {"tot_ui", 2}}
            << "POINT (10 20)" << QVariantList{10, 20, 10, 20};
        // The counterpart of the case above: 12 in the tenth place and 3 in the sixteenth are
        // stored as numbers, the note is the twenty-first value, and a null tot_ui stays NULL.
        QTest::newRow("a house number with its numbers")
            << "civici"
            << R"j([9202, "POINT(10 20)", null, null, null, null, null, null, null, 12, null, null, null, null,
                   null, 3, null, null, null, null, "n", null])j"
            << QVariantMap{{"ebw_numero", 12}, {"ebw_totale", 3}, {"note", "n"}, {"tot_ui", null}}
            << "POINT (10 20)" << QVariantList{10, 20, 10, 20};
        QTest::newRow("a plan drawing") << "planimetria"
                                        << R"j([9301, "LINESTRING(0 50,50 50)", "marciapiede", null])j"
                                        << QVariantMap{{"type", "marciapiede"}, {"descriptio", null}}
                                        << "LINESTRING (0 50, 50 50)" << QVariantList{0, 50, 50, 50};
        // The row has six values and none for asked, which must be 0 after an import. The box
        // widens from 100.2 to 100, from 180.7 to 181 and from 10.5 to 11.
        QTest::newRow("a parcel, its box rounded outwards")
            << "parcels"
            << R"j([5001, "Cuneo", "A", "12", "345", "POLYGON((100.2 0,180.7 0,180.7 10.5,100.2 0))"])j"
            << QVariantMap{{"comune", "Cuneo"},
                           {"sezione", "A"},
                           {"foglio", "12"},
                           {"numero", "345"},
                           {"asked", 0}}
            << "POLYGON ((100.2 0, 180.7 0, 180.7 10.5, 100.2 0))" << QVariantList{100, 0, 181, 11};
        // The heights 5 and 6 are dropped and x and y kept. No columns are listed, as the case is
        // about the geometry alone.
        QTest::newRow("a geometry with heights is stored flat")
            << "planimetria"
            << R"j([9302, "LINESTRING Z(0 1 5,2 3 6)", null, null])j" << QVariantMap()
            << "LINESTRING (0 1, 2 3)" << QVariantList{0, 1, 2, 3};
    }
    void importRows()
    {
        QFETCH(QString, importer);
        QFETCH(QString, row);
        QFETCH(QVariantMap, columns);
        QFETCH(QString, wkt);
        QFETCH(QVariantList, box);

        const QString member = importer == "route" ? "route" : importer;
        QVERIFY(import(importer, QString("{\"%1\": [%2]}").arg(member, row)));
        const QList<QVariantMap> rows = f.rows("select * from " + tableOf(importer));
        QCOMPARE(rows.size(), 1);
        const QVariantMap stored = rows.first();
        // Null is compared apart from the text because NULL and an empty string both read as "".
        // Comparing as text lets an int in the table of cases match whatever integer type the
        // database returns.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            QVERIFY2(stored.value(it.key()).isNull() == it.value().isNull() &&
                         stored.value(it.key()).toString() == it.value().toString(),
                     qPrintable(it.key() + " = " + stored.value(it.key()).toString()));
        const QByteArray wkb = stored.value("geom").toByteArray();
        // Comes before the bytes are looked at, so an empty blob fails here and at(0) is not
        // reached.
        QCOMPARE(wktOf(wkb), wkt);
        QCOMPARE(int(wkb.at(0)), 1); // little-endian
        // Bytes 1 to 4 hold the geometry type, lowest first. The lowest and highest are enough:
        // extended WKB flags Z, M and SRID in the top three bits. A flat line string is 02 00 00
        // 00; with a Z flag the last byte would be 80 and the mask would catch it.
        const quint32 type = quint32(quint8(wkb.at(1))) | quint32(quint8(wkb.at(4))) << 24;
        QCOMPARE(type & 0xE0000000u, 0u); // two dimensions, no SRID
        QCOMPARE((QVariantList{stored.value("xmin").toInt(), stored.value("ymin").toInt(),
                               stored.value("xmax").toInt(), stored.value("ymax").toInt()}),
                 box);
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("importer");
        QTest::addColumn<QString>("reply");
        // True for replies without rows to import: they count as success and, like the failures,
        // must leave the tables unchanged.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged"); // the start of a log line

        const QString route = QString("{\"route\": [%1, %2]}").arg(routeRow, routeRow);
        QTest::newRow("no member") << "area"
                                   << R"({"route": []})" << true << "";
        QTest::newRow("the member not an array") << "civici"
                                                 << R"({"civici": {}})" << true << "";
        QTest::newRow("no rows") << "parcels"
                                 << R"({"parcels": []})" << true << "";
        // The first of the two rows is good by itself, so the unchanged snapshot shows that it is
        // taken back when the second fails.
        QTest::newRow("the same pkid twice")
            << "route" << route << false << "VivIvodo::pniInsertGrafo Db error 2: \"UNIQUE constraint failed";
        // Pkid 1 is the row that importFailures puts into pni beforehand; the import must neither
        // replace nor skip it.
        QTest::newRow("a pkid already stored")
            << "route"
            << R"j({"route": [[1, 1, null, null, 1, "POINT(1 1)", null]]})j" << false
            << "VivIvodo::pniInsertGrafo Db error 2:";
        // The row number in the message counts from 1, and the 7 values it names are the length of
        // a route row, not the stray 7 in the reply.
        QTest::newRow("a row that is not an array")
            << "route" << QString("{\"route\": [%1, 7]}").arg(routeRow) << false
            << "VivIvodo::pniInsertGrafo row 2 is not an array of 7 values";
        QTest::newRow("a row too short")
            << "area"
            << R"j({"area": [[9101, "A1", "POINT(1 1)"], [9102, "A2"]]})j" << false
            << "VivIvodo::pniInsertArea row 2 is not an array of 3 values";
        QTest::newRow("WKT that does not read")
            << "civici"
            << R"j({"civici": [[9201, "POINTX(1 2)", null, null, null, null, null, null, null, null, null, null,
                   null, null, null, null, null, null, null, null, null, null]]})j"
            << false << "VivIvodo::pniInsertCivici row 1 has a geometry that does not read:";
        // This WKT is well formed and can be read, but it has no coordinates to take a box from,
        // so it is refused with a message of its own.
        QTest::newRow("an empty geometry")
            << "planimetria"
            << R"j({"planimetria": [[9301, "POINT(1 1)", null, null], [9302, "LINESTRING EMPTY", null, null]]})j"
            << false << "VivIvodo::pniInsertPlanimetria row 2 has an empty geometry";
        QTest::newRow("no geometry") << "parcels"
                                     << R"j({"parcels": [[5001, "C", "A", "1", "2", null]]})j" << false
                                     << "VivIvodo::insertParcels row 1 has no WKT geometry";
        // The fourth value, foglio, is null. It is the table's NOT NULL constraint that refuses
        // it, after a good first row that must not remain.
        QTest::newRow("a parcel without its sheet")
            << "parcels"
            << R"j({"parcels": [[5001, "C", "A", "1", "2", "POINT(1 1)"], [5002, "C", "A", null, "2", "POINT(1 1)"]]})j"
            << false << "VivIvodo::insertParcels Db error 2: \"NOT NULL constraint failed";
        // The importer's parser words its error differently from the check's and counts from
        // another offset: 0 here and 1 there, though both texts begin with "<".
        QTest::newRow("not JSON") << "area"
                                  << "<html></html>" << false
                                  << "ERROR JSON parsing on VivIvodo::pniInsertArea: Invalid value. at 0";
    }
    void importFailures()
    {
        QFETCH(QString, importer);
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(QString, logged);

        // A row of every table before: an import only adds to them.
        execAll(
            {"insert into pni(pkid,geom,xmin,ymin,xmax,ymax) values(1,x'00',0,0,0,0)",
             "insert into pni_area(pkid,geom) values(1,x'00')",
             "insert into pni_civici(pkid,geom) values(1,x'00')",
             "insert into pni_planimetria(pkid,geom) values(1,x'00')",
             "insert into parcels(pkid,comune,sezione,foglio,numero,geom) values(1,'C','A','1','2',x'00')"});
        const QStringList tables = planTables + QStringList{"parcels"};
        // Taken after the rows above are in, so it covers both a partial import left behind and a
        // stored row lost.
        const QStringList before = f.snapshot(tables);
        LogCapture log;
        QCOMPARE(import(importer, reply), ok);
        QCOMPARE(f.snapshot(tables), before);
        const QStringList lines = log.lines();
        if (!logged.isEmpty())
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.startsWith(logged); }),
                     qPrintable(log.all()));
        // A failed import must also let go of the store, or the next user of the database would
        // find it taken.
        QVERIFY(f.model->storeFree());
    }

    void insertHead()
    {
        QVERIFY(f.model->pniInsertHead(57, 0, "20240101090000")); // no plan to record
        // Sections count from 0, so 4 is the head's part of planOf.
        QCOMPARE(planOf(f).section("; ", 4), QString("pni_head -"));
        QVERIFY(f.model->pniInsertHead(57, 9, "20240101090000"));
        LogCapture log;
        // The same pkid with a newer load date is refused, not written over: a plan is replaced by
        // emptying the tables first, which the check does.
        QVERIFY(!f.model->pniInsertHead(57, 9, "20240202090000"));
        QVERIFY2(log.all().startsWith("VivIvodo::pniInsertHead Db error 1:"), qPrintable(log.all()));
        QCOMPARE(planOf(f).section("; ", 4), QString("pni_head 9/57/20240101090000"));
        QVERIFY(f.model->storeFree());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstNetworkPlan)
#include "tst_networkplan.moc"
