// Replies and stored texts nested far deeper than any real one: hundreds of thousands of "[" in the
// record downloads, the network plan, the parcels, the projects report and a stored segment line, and
// tens of thousands of "GEOMETRYCOLLECTION(" in a network-plan row. Each case runs in a child process
// of this test, so that a stack overflow ends the child and not the test run. The read fails with a
// log line, nothing is written, and the next request with an ordinary reply works.
//
// Every one of those readers, and the photo records' and the upload's reader of stored points, takes
// a text nested exactly 64 levels deep and refuses one of 65, counted from the text's root; so do the
// readers of the short replies, the login, the owners, the lookup tables and the rescue list, also
// when the deep part follows a string Qt's parser reads and RapidJSON refuses.
#include "DownloadFixture.h"
#include "ExportReading.h"
#include "GRect2d.h"
#include "TestLimit.h"

#include <QProcess>
#include <QtTest>

using downloads::Fixture;
using downloads::LogCapture;

namespace {

const char* const childVariable = "KPX_NESTING_CHILD";

const QStringList writtenTables{"nodes",         "node_pipes",      "segments", "segment_details",
                                "segment_pipes", "node_photos",     "pni",      "pni_area",
                                "pni_civici",    "pni_planimetria", "pni_head", "parcels"};

QByteArray arrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class TstDeepNesting : public QObject
{
    Q_OBJECT

    Fixture f;

    static bool inChild() { return qEnvironmentVariableIsSet(childVariable); }

    // Runs the current row in a child process of this test, and passes when it passed there.
    static void runInChild()
    {
        const QString row = QString("%1(%2)").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childVariable, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("%1:%2").arg(QTest::currentTestFunction(), QTest::currentDataTag())});
        QVERIFY(child.waitForStarted(testutils::untilTestLimit));
        QVERIFY2(child.waitForFinished(testutils::untilTestLimit), "the child did not end");
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains("PASS   : TstDeepNesting::" + row), qPrintable(output));
    }

    // The hostile text read by the operation of its kind; the operation's result.
    bool readHostile(const QString& kind, const QByteArray& text)
    {
        const QJsonObject reply{{"body", QString::fromLatin1(text)}};
        if (kind == "nodes") {
            f.server.setReply("relNodes", reply, {}, 1);
            return f.services->downloadNodes(1);
        }
        if (kind == "segments") {
            f.server.setReply("getRoutes", reply, {}, 1);
            return f.services->downloadRoutes(1);
        }
        if (kind == "segment details") {
            f.server.setReply("getRoutes", reply, {{"what", "details"}}, 1);
            return f.services->downloadRouteDetails(1);
        }
        if (kind == "photo records") {
            f.server.setReply("relPhotos", reply, {}, 1);
            return f.services->downloadPhotos("node_photos", 1);
        }
        if (kind == "server time") {
            f.server.setReply("syncTime", reply, {}, 1);
            return f.services->downloadTime();
        }
        if (kind == "login") {
            // Not once only: the store's client asks first without the account and is refused.
            f.server.setReply("initLogin", reply);
            QSignalSpy done(f.model.get(), &DBase::loginCompleted);
            return f.model->doLogin("mario", "pw", "") && done.wait(testutils::untilTestLimit) &&
                   done.at(0).at(0).toBool();
        }
        if (kind == "owners") {
            f.server.setReply("getOwners", reply);
            QSignalSpy done(f.model.get(), &VivIvodo::getOwnersDone);
            return f.model->getOwners() && done.wait(testutils::untilTestLimit) && done.at(0).at(0).toBool();
        }
        if (kind == "lookup table")
            return f.model->decoInsert("DECO_ROUTE_PROP", QDateTime(QDate(2024, 1, 5), QTime(8, 0)),
                                       QString::fromLatin1(text));
        if (kind == "rescue list")
            return f.model->importRescue(QString::fromLatin1(text));
        if (kind == "network plan")
            return f.model->pniInsertGrafo(QString::fromLatin1(text));
        if (kind == "parcels")
            return f.model->insertParcels(QString::fromLatin1(text));
        if (kind == "projects report") {
            f.model->setDownloadedReport(QString::fromLatin1(text));
            const QString path = f.home.filePath("report");
            QFile::remove(path + "_projects.xlsx");
            const bool exported = f.model->exportDataReportProjects(path).isEmpty();
            return exported || QFile::exists(path + "_projects.xlsx");
        }
        if (kind == "stored point in an upload") {
            // A node made here, whose stored point goes into the nodes' upload as it stands.
            int count = 0;
            QString body;
            return f.exec("insert into nodes(code,node_type,source,geom,xmin,ymin,xmax,ymax) "
                          "values('ab_N9',1,1,?,1,2,1,2)",
                          {QString::fromLatin1(text)}) &&
                   f.model->getModifiedNodes(count, body) && count == 1;
        }
        // A stored segment line, read by the two readers of stored lines.
        GPoint3d first, last;
        GRect2d box;
        const bool ends = exportreading::segmentEnds(*f.model, "ab_S1", QString::fromLatin1(text), first,
                                                     last, "test") != exportreading::Shape::Malformed;
        if (kind == "stored line ends")
            return ends;
        if (kind == "stored line box")
            return box.fromGeoJsonMultilinestring(QString::fromLatin1(text));
        return ends || box.fromGeoJsonMultilinestring(QString::fromLatin1(text));
    }

    // The same operation with an ordinary reply: it works, and writes.
    void readOrdinary(const QString& kind)
    {
        if (kind == "nodes") {
            QVERIFY(f.services->downloadNodes(1));
            QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 2);
        } else if (kind == "segments") {
            QVERIFY(f.services->downloadRoutes(1));
            QVERIFY(f.scalar("select count(*) from segments").toInt() > 0);
        } else if (kind == "segment details") {
            QVERIFY(f.services->downloadRouteDetails(1));
            QVERIFY(f.scalar("select count(*) from segment_details").toInt() > 0);
        } else if (kind == "network plan") {
            QVERIFY(f.model->pniInsertGrafo(R"j({"route": [[9001, 1, "G1", null, 2,
                "LINESTRING(845000 5565000,845100 5565100)", "2024-01-01"]]})j"));
            QCOMPARE(f.scalar("select count(*) from pni").toInt(), 1);
        } else if (kind == "parcels") {
            QVERIFY(f.model->insertParcels(R"j({"parcels": [[5001, "Cuneo", "A", "12", "345",
                "POLYGON((0 0,10 0,10 10,0 0))"]]})j"));
            QCOMPARE(f.scalar("select count(*) from parcels").toInt(), 1);
        } else if (kind == "projects report") {
            f.model->setDownloadedReport(R"j({"tables": [{"reg": "Piemonte", "com": "Cuneo", "s": 1}]})j");
            const QString path = f.home.filePath("report");
            QCOMPARE(f.model->exportDataReportProjects(path), QString());
            QVERIFY(QFile::exists(path + "_projects.xlsx"));
        } else {
            GRect2d box;
            QVERIFY(box.fromGeoJsonMultilinestring(R"j({"coordinates": [[[1, 2], [3, 4]]]})j"));
            QCOMPARE(box.xmax, 3.0);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.start());
        f.server.trustForQt(); // the login and the owners go through the store's Qt client
    }
    void init() { QVERIFY(f.freshDatabase()); }
    void cleanupTestCase() { f.stop(); }

    // One bound for every reader: 64 levels are read, 65 are refused with a log line and nothing
    // written. The depth is the whole text's, rows and the members beside them included.
    void depthLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal"); // the start of the line that tells why 65 levels are refused

        struct Reader
        {
            const char* name;
            const char* kind;
            QByteArray before; // the text up to the nested value
            int enclosing;     // the levels open there
            QByteArray after;
            QString refusal;
        };
        const QString tooDeep = "ERROR JSON parsing on %1: Arrays and objects nested too deeply. at ";
        const Reader readers[] = {
            {"a member of a node", "nodes",
             R"j({"nodes": [{"code": "ab_N1", "pkid": 5, "g": "POINT(1 2)", "x": )j", 3, "}]}",
             tooDeep.arg("DizServices::downloadNodes")},
            {"a segment's geometry", "segments", R"j({"routes": [{"code": "ab_S1", "pkid": 7, "g": )j", 3,
             "}]}", tooDeep.arg("DizServices::downloadRoutes")},
            {"a member beside the segment details", "segment details", R"j({"x": )j", 1,
             R"j(, "route_details": [{"code": "ab_S1", "pkid": 9}]})j",
             tooDeep.arg("DizServices::downloadRouteDetails")},
            {"a member of a photo record", "photo records",
             R"j({"photos": [{"code": "ab_P1", "pkid": 5, "g": "POINT(1 2)", "x": )j", 3, "}]}",
             tooDeep.arg("DizServices::downloadPhotos")},
            {"a member beside the network plan", "network plan",
             R"j({"route": [[9001, 1, "G1", null, 2, "LINESTRING(845000 5565000,845100 5565100)", "2024-01-01"]],
                  "x": )j",
             1, "}", tooDeep.arg("VivIvodo::pniInsertGrafo")},
            {"a member beside the parcels", "parcels",
             R"j({"parcels": [[5001, "Cuneo", "A", "12", "345", "POLYGON((0 0,10 0,10 10,0 0))"]], "x": )j",
             1, "}", tooDeep.arg("VivIvodo::insertParcels")},
            {"a member of the projects report", "projects report",
             R"j({"tables": [{"reg": "Piemonte", "com": "Cuneo", "s": 1}], "x": )j", 1, "}",
             tooDeep.arg("VivIvodo::exportDataReportProjects")},
            {"a member beside the server time", "server time", R"j({"dt_local": "20240105080000", "x": )j", 1,
             "}", tooDeep.arg("DizServices::downloadTime")},
            {"a member beside the login seed", "login", R"j({"seed": 42, "x": )j", 1, "}",
             tooDeep.arg("DBase::onInitLogin")},
            {"a member beside the owners", "owners", R"j({"owners": [], "x": )j", 1, "}",
             tooDeep.arg("VivIvodo::onGetOwners")},
            {"a lookup-table row", "lookup table", R"j({"deco": [{"id": 7, "descr": "ALTRO", "x": )j", 3,
             "}]}", tooDeep.arg("DBase::decoInsert")},
            {"a rescue row", "rescue list", R"j({"rows": [[57, 1, "ab_N1", 1, "20240105080000", )j", 3, "]]}",
             tooDeep.arg("VivIvodo::importRescue")},
            {"a member of a stored line, its ends", "stored line ends",
             R"j({"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]]], "x": )j", 1, "}",
             tooDeep.arg("test")},
            {"a member of a stored line, its box", "stored line box",
             R"j({"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]]], "x": )j", 1, "}",
             tooDeep.arg("GRect2d::fromGeoJsonMultilinestring")},
            {"a member of a stored point in an upload", "stored point in an upload",
             R"j({"type": "Point", "coordinates": [1, 2], "x": )j", 1, "}",
             "VivIvodo::getModifiedNodes left out node ab_N9 whose stored geometry is not JSON"},
        };
        for (const Reader& r : readers) {
            for (int depth : {64, 65})
                QTest::addRow("%s, %d levels", r.name, depth)
                    << QString(r.kind) << r.before + arrays(depth - r.enclosing) + r.after
                    << (depth > 64 ? r.refusal : QString());
        }

        // Ahead of the deep part, a member Qt's parser reads and a stricter one stops at: the readers
        // that hand the reply to Qt still count every level after it.
        const QStringList qtReaders{"server time", "login", "owners", "lookup table", "rescue list"};
        const struct
        {
            const char* name;
            QByteArray member; // the first of the root
        } earlyStops[] = {
            {"a lone surrogate", R"j("s": "\ud800x", )j"},
            {"a raw control character", "\"s\": \"tab\there\", "},
        };
        for (const Reader& r : readers) {
            if (!qtReaders.contains(r.kind))
                continue;
            for (const auto& stop : earlyStops) {
                for (int depth : {64, 300})
                    QTest::addRow("%s after %s, %d levels", r.name, stop.name, depth)
                        << QString(r.kind)
                        << "{" + stop.member + r.before.mid(1) + arrays(depth - r.enclosing) + r.after
                        << (depth > 64 ? r.refusal : QString());
            }
        }
    }
    void depthLimit()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);

        const QStringList before = f.snapshot(writtenTables);
        LogCapture log;
        const bool read = readHostile(kind, text);
        QVERIFY2(read == refusal.isEmpty(), qPrintable(log.all().left(2000)));
        if (read)
            return;
        bool told = false;
        for (const QString& line : log.lines())
            told = told || line.startsWith(refusal);
        QVERIFY2(told, qPrintable(log.all().left(2000)));
        if (kind != "stored point in an upload")
            QCOMPARE(f.snapshot(writtenTables), before);
    }

    void hostileNesting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("logged"); // the start of the line that tells why

        const int deep = 200000;
        const QString tooDeep = "ERROR JSON parsing on %1: Arrays and objects nested too deeply. at ";
        QTest::newRow("a member of a node")
            << "nodes"
            << R"j({"nodes": [{"code": "ab_N1", "pkid": 5, "extra": )j" + arrays(deep) + "}]}"
            << tooDeep.arg("DizServices::downloadNodes");
        QTest::newRow("a segment's geometry")
            << "segments"
            << R"j({"routes": [{"code": "ab_S1", "pkid": 7, "g": )j" + arrays(deep) + "}]}"
            << tooDeep.arg("DizServices::downloadRoutes");
        QTest::newRow("a member of the reply beside the rows")
            << "segment details"
            << R"j({"other": )j" + arrays(deep) + R"j(, "route_details": []})j"
            << tooDeep.arg("DizServices::downloadRouteDetails");
        QTest::newRow("a network-plan row")
            << "network plan"
            << R"j({"route": [[9001, 1, "G1", null, 2, "POINT(1 1)", )j" + arrays(deep) + "]]}"
            << tooDeep.arg("VivIvodo::pniInsertGrafo");
        QTest::newRow("a network-plan row's WKT")
            << "network plan"
            << "{\"route\": [[9001, 1, \"G1\", null, 2, \"" +
                   QByteArray("GEOMETRYCOLLECTION(").repeated(30000) + "POINT(1 1)" +
                   QByteArray(")").repeated(30000) + "\", \"d\"]]}"
            << "VivIvodo::pniInsertGrafo row 1 has a geometry nested deeper than 32 levels";
        QTest::newRow("the parcels reply")
            << "parcels"
            << R"j({"parcels": )j" + arrays(deep) + "}" << tooDeep.arg("VivIvodo::insertParcels");
        QTest::newRow("a member of the projects report")
            << "projects report"
            << R"j({"tables": [], "extra": )j" + arrays(deep) + "}"
            << tooDeep.arg("VivIvodo::exportDataReportProjects");
        QTest::newRow("a stored segment line")
            << "stored line"
            << R"j({"type": "MultiLineString", "coordinates": )j" + arrays(deep) + "}" << tooDeep.arg("test");
    }
    void hostileNesting()
    {
        if (!inChild()) {
            runInChild();
            return;
        }
        QFETCH(QString, kind);
        QFETCH(QByteArray, text);
        QFETCH(QString, logged);

        const QStringList before = f.snapshot(writtenTables);
        {
            LogCapture log;
            QVERIFY(!readHostile(kind, text));
            bool told = false;
            for (const QString& line : log.lines())
                told = told || line.startsWith(logged);
            QVERIFY2(told, qPrintable(log.all().left(2000)));
        }
        QCOMPARE(f.snapshot(writtenTables), before);
        QVERIFY(f.model->storeFree());
        readOrdinary(kind);
    }
};

QTEST_GUILESS_MAIN(TstDeepNesting)
#include "tst_deepnesting.moc"
