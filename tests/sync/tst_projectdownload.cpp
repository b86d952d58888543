// The project download against the test project server over real TLS: the set-up that turns the
// database over to the chosen project as one unit, the 18-step job that fills an empty database
// from the server's project, which the map's loaders then draw, and a download that breaks off.
#include "DownloadFixture.h"
#include "GisMapNotifications.h"
#include "JobRunner.h"
#include "JobStepTexts.h"
#include "Source.h"
#include "SourceBag.h"
#include "WorkDbContext.h"

#include <QtTest>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>

using downloads::Fixture;

using testutils::downloadTexts;

namespace {

// The tables that must be empty once the set-up has run. The points of interest and the lookup
// table are left out because they have to survive, and net_reference because it ends up holding
// one row. A table added here also needs a row in previousProject(), or its check for zero would
// pass without proving a deletion.
const QStringList workingTables{"segment_pipes", "segment_photos", "segment_details", "segments",
                                "node_photos",   "nodes",          "node_pipes",      "pni",
                                "pni_area",      "pni_civici",     "pni_planimetria", "pni_head",
                                "parcels",       "owners"};

} // namespace

// Qt Test runs the private slots in the order they are declared, while the helpers above them sit
// in the plain private section and are not taken for tests. The tests share one fixture, so what
// they set on its server is not undone by this class; only the database is renewed before each
// test.
class TstProjectDownload : public QObject
{
    Q_OBJECT

    Fixture f;

    // A row in every working table, a point of interest, a lookup table and settings.
    void previousProject()
    {
        // One row goes into each table of workingTables, plus one lookup row, so that a count of
        // zero later can only come from a deletion. The codes carry the prefix ab, the seed that
        // the model is expected to keep after the set-up.
        const QStringList rows{
            "insert into segment_pipes(code,pipe,diameter_cm) values('ab_S1',0,4)",
            "insert into segment_photos(code,code_segment,geom,dt_exec) values('ab_P2','ab_S1','g','d')",
            "insert into segment_details(code) values('ab_S1')",
            "insert into segments(code,xmin,ymin,xmax,ymax) values('ab_S1',0,0,10,10)",
            "insert into node_photos(code,code_node,geom,dt_exec) values('ab_P1','ab_N1','g','d')",
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax) values('ab_N1',1,'g',9,9,11,11)",
            "insert into node_pipes(code,side) values('ab_N1',0)",
            "insert into pni(pkid,xmin,ymin,xmax,ymax) values(1,0,0,1,1)",
            "insert into pni_area(pkid,geom,xmin,ymin,xmax,ymax) values(1,x'00',0,0,1,1)",
            "insert into pni_civici(pkid,geom,xmin,ymin,xmax,ymax) values(1,x'00',0,0,1,1)",
            "insert into pni_planimetria(pkid,geom,xmin,ymin,xmax,ymax) values(1,x'00',0,0,1,1)",
            "insert into pni_head(pkid,pkid_reference,dt_load) values(9,57,'x')",
            "insert into parcels(pkid,comune,sezione,foglio,numero,geom,xmin,ymin,xmax,ymax) "
            "values(1,'c','s','f','n',x'00',0,0,1,1)",
            "insert into owners(pkid,pkid_par) values(1,1)",
            "insert into deco_node_types(pkid,descr) values(1,'Pozzetto')",
        };
        // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
        // carries on with its next statement.
        for (const QString& sql : rows)
            QVERIFY2(f.exec(sql), qPrintable(sql));
        QVERIFY(f.model->createPoi(12, 34, "Lampione"));
        QVERIFY(f.model->setMetadata("initial_view", "{\"x\":1}"));
        // The rows were written as plain SQL, so the index is rebuilt from the tables here; the
        // callers then require entries in layer 0.
        f.model->refreshSpatialIndex(0);
    }

    int rowCount(const QString& table)
    {
        return f.scalar(QString("select count(*) from %1").arg(table)).toInt();
    }

    // Counts what the index holds, not what the tables hold, by searching a box far larger than
    // the coordinates used here. Envelope takes both x limits first, then both y limits.
    int indexed(int layer)
    {
        std::vector<int> ids;
        f.model->index().search(layer, geos::geom::Envelope(-1e12, 1e12, -1e12, 1e12), ids);
        return int(ids.size());
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Runs before each test function, so rows and settings left by one test cannot reach the next.
    void init() { QVERIFY(f.freshDatabase()); }

    void setUpTurnsTheDatabaseOver()
    {
        previousProject();
        // Without entries at this point, the empty layers checked after the set-up would prove
        // nothing.
        QVERIFY(indexed(0) > 0);
        // The values are chosen to tell mistakes apart: 58 differs from the earlier project 57,
        // the modes and status 4, 1 and 2 are all different so a swap shows, and the single-digit
        // month, day, hour, minute and second show whether the stored date is zero-padded.
        QVERIFY(f.services->downloadProjectSetParameters(
            58, "PRJ58", "Via Po", QDateTime(QDate(2021, 3, 4), QTime(9, 5, 7)), 4, 1, 2));
        for (const QString& table : workingTables)
            QVERIFY2(rowCount(table) == 0, qPrintable(table));
        // Exactly one row means that the new project replaced the earlier reference instead of
        // being added beside it.
        QCOMPARE(
            f.rows("select pkid,code,descr,dt_load,workmode,editmode,status,has_updates from net_reference")
                .size(),
            1);
        // Joining the columns checks them in one comparison. In SQL a null operand makes the whole
        // joined value null, so a column left unset fails here too.
        QCOMPARE(
            f.scalar("select pkid||'|'||code||'|'||descr||'|'||dt_load||'|'||workmode||'|'||editmode||'|'||"
                     "status||'|'||has_updates from net_reference")
                .toString(),
            QString("58|PRJ58|Via Po|2021-03-04 09:05:07|4|1|2|0"));
        QCOMPARE(f.model->getCurrentNetProject(), 58);
        QCOMPARE(f.model->getCurrentWorkMode(), 4);
        // Qt compares a null string and an empty one as equal, so this holds whether the setting
        // is gone or blank.
        QCOMPARE(f.model->getMetadata("initial_view"), QString());
        for (int layer = 0; layer < SpatialIndex::LayerCount; ++layer)
            QCOMPARE(indexed(layer), 0);
        // What belongs to the device, not to the project, stays.
        QCOMPARE(rowCount("poi"), 1);
        QCOMPARE(rowCount("deco_node_types"), 1);
        QCOMPARE(f.model->getSeed(), QString("ab"));
    }

    // One unit: a deletion that fails part way leaves the previous project as it was.
    void failedSetUpChangesNothing()
    {
        previousProject();
        // With this table missing, the set-up cannot empty every working table and has to fail.
        QVERIFY(f.exec("drop table pni_area"));
        // The pattern drops names that begin with pni_area, since that table can no longer be
        // read, but keeps pni, pni_civici and the others. Adding net_reference covers the
        // project's own row.
        const QStringList before =
            f.snapshot(QStringList(workingTables).filter(QRegularExpression("^(?!pni_area)")) +
                       QStringList{"net_reference"});
        // The capture has to exist before the call, because the error is logged during it.
        downloads::LogCapture log;
        QVERIFY(!f.services->downloadProjectSetParameters(58, "PRJ58", "Via Po", QDateTime::currentDateTime(),
                                                          4, 0, 0));
        QVERIFY2(log.all().contains("VivIvodo::newProject Db error:"), qPrintable(log.all()));
        QCOMPARE(f.snapshot(QStringList(workingTables).filter(QRegularExpression("^(?!pni_area)")) +
                            QStringList{"net_reference"}),
                 before);
        QCOMPARE(f.model->getCurrentNetProject(), 57);
        QCOMPARE(f.model->getMetadata("initial_view"), QString("{\"x\":1}"));
        // Restored rows are not enough: the index in memory must still have its entries too.
        QVERIFY(indexed(0) > 0);
        QVERIFY(f.model->storeFree());
    }

    void downloadFillsTheDatabase()
    {
        // The set-up comes before the job because it fixes the project and work mode, which show
        // up again in the requests as pkid=57 and workmode=4.
        QVERIFY(f.services->downloadProjectSetParameters(57, "PRJ57", "Via Roma – Cuneo",
                                                         QDateTime(QDate(2024, 1, 5), QTime(8, 0)), 4, 0, 0));
        // The network plan's routes and the parcels as multi-part geometries, the kind their map
        // layers draw.
        f.server.setJson(
            "pniRoute",
            QJsonObject{{"route", QJsonArray{QJsonArray{9001, 1, "G1", QJsonValue(), 2,
                                                        "MULTILINESTRING((845000 5565000,845100 5565100))",
                                                        "2024-01-01"}}}});
        // The ring ends on the point it started from, 844990 5564990, as a polygon ring must be
        // closed.
        f.server.setJson(
            "getParcels",
            QJsonObject{{"parcels",
                         QJsonArray{QJsonArray{5001, "Cuneo", "A", "12", "345",
                                               "MULTIPOLYGON(((844990 5564990,845060 5564990,845060 5565040,"
                                               "844990 5565040,844990 5564990)))"}}}});
        f.server.clear();
        const jobs::Run run = jobs::run(*f.services, jobs::projectDownload(), f.services->downloadCount());
        QVERIFY(run.finished);
        QCOMPARE(run.texts, downloadTexts);
        QVERIFY(f.services->getSyncCanGo());

        // The whole project, asked for from the start; no rescue list in a project download.
        QCOMPARE(f.server.requests("relNodes").first().toObject().value("query").toString(),
                 QString("pkid=57&dt_update=19700101000000&newdwn=1"));
        QCOMPARE(f.server.requests("getRoutes").first().toObject().value("query").toString(),
                 QString("pkid=57&dt_update=19700101000000&workmode=4&newdwn=1&version=1"));
        QCOMPARE(f.server.requests("getParcels").first().toObject().value("query").toString(),
                 QString("pkid=57"));
        QVERIFY(f.server.requests("rescue").isEmpty());
        // Exact counts catch rows stored twice as well as rows that are missing.
        const QList<QPair<QString, int>> counts{
            {"nodes", 2},       {"node_pipes", 1},      {"segments", 1}, {"segment_details", 1},
            {"node_photos", 1}, {"segment_photos", 1},  {"pni", 1},      {"pni_area", 1},
            {"pni_civici", 1},  {"pni_planimetria", 1}, {"pni_head", 1}, {"parcels", 1}};
        for (const auto& c : counts)
            QVERIFY2(rowCount(c.first) == c.second, qPrintable(c.first));
        QCOMPARE(f.scalar("select id_master from nodes where code='ab_N2'").toInt(), 102);
        // The reference time is the server's clock when the download began.
        QCOMPARE(f.model->getMetadata("dt_sync"),
                 QDateTime::fromString(f.server.clock(), "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(!f.model->hasUpdates());

        // The map's loaders draw it, as the screen's index rebuild lets them.
        f.model->refreshSpatialIndex(0);
        // The themes are initialised before the loaders run, as three of the four layers below ask
        // for a theme attribute.
        f.model->themeStore.initNodes(0, 1);
        f.model->themeStore.initRoutes(0, 1);
        f.model->themeStore.initRoutesPni(0);
        // The bag is given raw pointers to the factory and the owner. Locals are destroyed in
        // reverse order, so both must stay declared before the bag to outlive it.
        auto factory = geos::geom::GeometryFactory::create();
        kpx::GisMapNotifications owner;
        kpx::SourceBag bag(&owner, factory.get());
        // The loaders read through a context of their own on the model's database file, so the
        // path has to be set before open().
        WorkDbContext context(0);
        context.dbFilePath = f.model->getDbFilePath();
        QVERIFY(context.open());
        using Loader = bool (VivIvodo::*)(kpx::WorkerThreadContextBase*, kpx::Source*,
                                          const geos::geom::Envelope&, QString&);
        const struct
        {
            const char* name;
            int geometryType;
            const char* attributes;
            const char* settings;
            Loader loader;
            int features;
        } layers[] = {{"nodes", 0, "theme,notes", "notes_mode,filter", &VivIvodo::loadNodes, 2},
                      {"routes", 5, "theme,notes", "notes_mode,filter", &VivIvodo::loadRoutes, 1},
                      {"pni_routes", 5, "theme", "", &VivIvodo::loadPniRoutes, 1},
                      {"parcels", 6, "", "", &VivIvodo::loadParcels, 1}};
        // The box encloses both shapes set above: the route runs from 845000 5565000 to 845100
        // 5565100, and the parcel spans x 844990 to 845060.
        const geos::geom::Envelope view(844900, 845200, 5564900, 5565200);
        for (const auto& layer : layers) {
            kpx::Source* source = bag.createSource(layer.name, nullptr, layer.geometryType);
            source->attributeDescriptor.create(layer.attributes);
            // An empty string starts with its terminating zero, so pni_routes and parcels skip the
            // settings. The other two get two zeros, one for each name in "notes_mode,filter".
            if (*layer.settings) {
                source->settingsDescriptor.create(layer.settings);
                source->settings = {0, 0};
            }
            QString error;
            // The result is kept in a variable and checked only after unlock(), because a failing
            // QVERIFY2 returns at once and would leave the source locked.
            source->lock(kpx::Source::LockLoader);
            const bool loaded = (f.model.get()->*layer.loader)(&context, source, view, error);
            source->unlock();
            QVERIFY2(loaded && error.isEmpty(), qPrintable(error));
            QVERIFY2(source->countFeatures() == layer.features, layer.name);
        }
    }

    void downloadThatBreaksOff()
    {
        QVERIFY(f.services->downloadProjectSetParameters(57, "PRJ57", "Via Roma",
                                                         QDateTime::currentDateTime(), 4, 0, 0));
        // A real date is stored after the set-up and before the run, so the 1970 value read at the
        // end can only have been written by the run.
        QVERIFY(f.model->setMetadata("dt_sync", "2024-01-20 10:00:00"));
        f.server.setReply("relNodes", QJsonObject{{"status", 500}, {"body", "errore"}});
        const jobs::Run run = jobs::run(*f.services, jobs::projectDownload(), 18);
        QVERIFY(run.finished);
        // The first three texts are the usual ones and the remaining 15 steps show the error,
        // making 18. The job therefore still goes through every step and finishes after the
        // failure.
        QStringList expected = downloadTexts.mid(0, 3);
        while (expected.size() < 18)
            expected << "Errore, riprovare";
        QCOMPARE(run.texts, expected);
        QVERIFY(!f.services->getSyncCanGo());
        // The next synchronisation asks for everything.
        QCOMPARE(f.model->getMetadata("dt_sync"), QString("1970-01-01 00:00:00"));
        // The steps after the failure report the error without asking the server for the routes.
        QVERIFY(f.server.requests("getRoutes").isEmpty());
    }
};

QTEST_MAIN(TstProjectDownload)
#include "tst_projectdownload.moc"
