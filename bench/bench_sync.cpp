// A whole synchronisation (the 37-step job) of a device holding a generated project - 50,000 nodes,
// 50,000 segments and their details - with 1,000 local edits (500 nodes changed, 250 new nodes, each
// with a new segment and its details), against the test project server over TLS. The reference,
// measured in the same run: the same requests with the same bodies plainly sent and their replies
// fetched, without parsing, and the rows the synchronisation wrote inserted with prepared statements
// in one transaction. Each iteration starts from the same database and the same server project.
// The job waits one second at its step 20 by design; the ratio is printed with and without it.
// Target: within 2 times the reference.
#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "VivIvodo.h"

#include "BenchMain.h"
#include "ServerBench.h"
#include "sync/JobRunner.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProject = 57;
constexpr int kRows = 50000;
constexpr int kChangedNodes = 500;
constexpr int kNewNodes = 250; // each with a new segment: 1,000 edits in all
const char* const kUser = "ignvcQVP";
const char* const kPassword = "qvt418_rp";
const char* const kTables[] = {"nodes", "node_pipes", "segments", "segment_details", "segment_pipes"};

using serverbench::BenchModel;
using serverbench::TableRows;

struct Request
{
    QString method;
    QString url;
    QByteArray body;
};

struct Bench
{
    // Members are destroyed from the last to the first, so the services and the model go before
    // the server, and the server before the home folder it was started with.
    QTemporaryDir home;
    testutils::TestServer server;
    DizEvents events;
    QString folder;
    QString edited; // the device's database with its edits, before the synchronisation
    std::vector<Request> requests;
    std::vector<TableRows> tables;
    QStringList codes; // of the edited rows
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<DizServices> services;
    // Totals over the timed runs, one per step of the 37-step job. BM_Synchronisation indexes it
    // by step number, so its length has to follow the job's.
    std::vector<double> stepMs = std::vector<double>(37, 0.0);
    int timedRuns = 0;
    bool ready = false;

    // A failed stage returns with ready still false. The device is made once and kept as
    // edited.db; one synchronisation of it is recorded, and its requests and rows become the
    // reference's input.
    Bench()
    {
        if (!serverbench::startServer(home, server, kProject, kRows))
            return;
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        edited = home.filePath("edited.db");
        std::printf("the device downloads the project and surveys...\n");
        if (!makeDevice())
            return;
        // One synchronisation, untimed: its requests and the rows it wrote are the reference's.
        std::printf("a first synchronisation...\n");
        // After the device's download, so the requests read back below belong to the
        // synchronisation alone.
        server.clear();
        if (!openEdited(&codes) || !synchronise(nullptr))
            return;
        for (const QJsonValue v : server.requests()) {
            const QJsonObject r = v.toObject();
            const QString query = r.value("query").toString();
            // A request that had a body but came back without it would be replayed empty and make
            // the reference too cheap, so the set-up gives up.
            if (r.value("body_size").toInt() > 0 && !r.contains("body_b64")) {
                std::fprintf(stderr, "the server did not keep a request's body\n");
                return;
            }
            requests.push_back(
                {r.value("method").toString(),
                 server.address() + r.value("path").toString() + (query.isEmpty() ? QString() : "?" + query),
                 testutils::TestServer::bodyOf(r)});
        }
        // Reads what the synchronisation has just written, so it has to run while the model is
        // still open.
        if (!collectRows())
            return;
        closeModel();
        ready = true;
    }

    ~Bench()
    {
        // The services and the model go first; the HTTP client's global clean-up has to come after
        // its last use.
        closeModel();
        HttpClient::globalCleanup();
    }

    void closeModel()
    {
        // The services were given a plain pointer to the model, so they go first.
        services.reset();
        model.reset();
    }

    // The device: the project downloaded whole, its reference time the server's, then the edits.
    bool makeDevice()
    {
        model.reset(new BenchModel(server.address()));
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab"))
            return false;
        QSqlQuery q(model->handle());
        if (!q.exec(QString("insert into net_reference(pkid,code,descr,dt_load) values(%1,'P','Progetto',"
                            "'2024-01-05 08:00:00')")
                        .arg(kProject)))
            return false;
        model->refreshSpatialIndex(0);
        services.reset(new DizServices(model.get(), &events));
        if (!services->fetchAPIServer() || !services->downloadNodes(1) || !services->downloadRoutes(1) ||
            !services->downloadRouteDetails(1))
            return false;
        // Turns the server's 14-digit clock into the form with dashes and colons. It is stored
        // after the downloads and before the edits, and is the server's time rather than the
        // device's.
        const QString now =
            QDateTime::fromString(server.clock(), "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss");
        if (!model->setMetadata("dt_sync", now))
            return false;
        // Steps of 97 spread the changed nodes over the project: the codes run from G57_N97 to
        // G57_N48500, without repeats and within kRows.
        for (int i = 1; i <= kChangedNodes; ++i) {
            const QString code = QString("G%1_N%2").arg(kProject).arg(i * 97);
            if (!model->saveNode(code, 2, 1, 60, 70, 80, 0, 1, "rivisto", "Rivisto " + code, "Via Po", "4",
                                 -1, 2, 0, 1, 2, 1, "buono", 4, "60x60") ||
                !model->markToUpdate(code, "nodes"))
                return false;
        }
        // Each new node lies 70 m east and 45 m north of the one before, so no two coincide: they
        // run from (845070, 5565045) to (862500, 5576250).
        for (int i = 1; i <= kNewNodes; ++i) {
            const double x = 845000.0 + 70.0 * i;
            const double y = 5565000.0 + 45.0 * i;
            if (!model->createNode("", GPoint3d(x, y), 0, "", ""))
                return false;
            // Read at once: createNode was given an empty code, and the next node created would
            // replace this value.
            const QString node = model->lastNodeCode;
            const QString from = QString("G%1_N%2").arg(kProject).arg(i * 131);
            QString segment;
            // A single straight piece of about 6.4 m ending at the new node; for i = 1 it runs
            // from 845064.50,5565041.75 to 845070.00,5565045.00. The existing node is linked by
            // its id, not by the line's start.
            const QString geom = QString(R"({"type":"MultiLineString","coordinates":[[[%1,%2],[%3,%4]]]})")
                                     .arg(x - 5.5, 0, 'f', 2)
                                     .arg(y - 3.25, 0, 'f', 2)
                                     .arg(x, 0, 'f', 2)
                                     .arg(y, 0, 'f', 2);
            // The chain fixes the order: addNewSegmentGeom fills segment, and the three calls
            // after it need that code. Each new node so brings one segment with its details and
            // two pipes.
            if (!model->saveNode(node, 1, 0, 0, 0, 0, 0, 0, QString(), "Nuovo " + node, QString(), "1", -1, 0,
                                 0, 0, 0, 0, QString(), 0, QString()) ||
                !model->addNewSegmentGeom(geom, model->getNttId(0, from), model->getNttId(0, node),
                                          segment) ||
                !model->saveSegmentDetails(segment, 2, 50, 30, 1, 0, "posata", 1, 0, 0, 2,
                                           "Tratta " + segment, -1, 1, 2, 2, 1, "libera", 0, 1) ||
                !model->saveSegmentPipe(segment, 0, 50, 10) || !model->saveSegmentPipe(segment, 1, 110, 0))
                return false;
        }
        // Closing the last connection lets SQLite fold a write-ahead log into main.db, so copying
        // that one file takes the edits along.
        closeModel();
        return QFile::copy(folder + "/main.db", edited);
    }

    // The edited device, open, with the service; codes (when asked) are those of its pending rows.
    bool openEdited(QStringList* codes)
    {
        closeModel();
        // QFile::copy does not overwrite, so the old database has to go. Its -wal and -shm files
        // go too, or SQLite could apply a log of the earlier database to the fresh copy.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(folder + "/main.db" + suffix);
        if (!QFile::copy(edited, folder + "/main.db"))
            return false;
        model.reset(new BenchModel(server.address()));
        if (!model->openDb())
            return false;
        model->getSeed();
        model->refreshSpatialIndex(0);
        if (codes) {
            QSqlQuery q(model->handle());
            // A missing or zero id_master marks a row as pending here. The other tables are not
            // asked; collectRows looks for the same codes in them.
            for (const char* table : {"nodes", "segment_details"}) {
                if (!q.exec(QString("select code from %1 where id_master is null or id_master=0").arg(table)))
                    return false;
                while (q.next())
                    *codes << q.value(0).toString();
            }
        }
        services.reset(new DizServices(model.get(), &events));
        return true;
    }

    bool synchronise(jobs::Run* out)
    {
        const jobs::Run run = jobs::run(*services, jobs::sync(), services->syncCount());
        if (out)
            *out = run;
        // Success takes both: the job ran to its end and the services report that it can go on.
        // The run is copied to out before this test, so the caller has it after a failure too.
        return run.finished && services->getSyncCanGo();
    }

    // The rows of the edited codes as the synchronisation left them.
    bool collectRows()
    {
        const QSet<QString> wanted(codes.cbegin(), codes.cend());
        for (const char* table : kTables) {
            TableRows t;
            if (!serverbench::readRows(model->handle(), table, t, [&](const QSqlQuery& q) {
                    return wanted.contains(q.value("code").toString());
                }))
                return false;
            tables.push_back(std::move(t));
        }
        return true;
    }

    // The reference inserts the rows the synchronisation wrote: first they go.
    bool withoutEditedRows(QSqlDatabase& db)
    {
        // The changed nodes are already in the edited database; inserting them without this step
        // would double them or fail on a unique key.
        db.transaction();
        for (const char* table : kTables) {
            QSqlQuery q(db);
            if (!q.prepare(QString("delete from %1 where code=?").arg(table)))
                return false;
            for (const QString& code : codes) {
                q.bindValue(0, code);
                if (!q.exec())
                    return false;
            }
        }
        return db.commit();
    }

    // The server's project as generated, with none of the uploads of an earlier iteration.
    bool serverAsGenerated() { return server.generateProject(kProject, kRows, kRows, kRows); }
};

// Made before the run, after the application object, and released before it goes.
std::unique_ptr<Bench> g_bench;

void BM_Synchronisation(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        state.PauseTiming();
        // Both benchmarks put back the server project and the database with the clock stopped, so
        // each run sends the same edits to the same state.
        if (!b.serverAsGenerated() || !b.openEdited(nullptr)) {
            state.SkipWithError("no server project or no database");
            break;
        }
        state.ResumeTiming();
        jobs::Run run;
        if (!b.synchronise(&run)) {
            state.SkipWithError("the synchronisation failed");
            break;
        }
        state.PauseTiming();
        // Added up with the clock stopped. A failed run has left the loop by now, so timedRuns
        // counts exactly the runs that are in the sums.
        for (int i = 0; i < run.stepMs.size(); ++i)
            b.stepMs[size_t(i)] += double(run.stepMs.at(i));
        ++b.timedRuns;
        b.closeModel();
        state.ResumeTiming();
    }
}

void BM_Reference(benchmark::State& state)
{
    Bench& b = *g_bench;
    const QString file = b.home.filePath("reference.db");
    for (auto _ : state) {
        state.PauseTiming();
        b.closeModel();
        QFile::remove(file);
        if (!b.serverAsGenerated() || !QFile::copy(b.edited, file)) {
            state.SkipWithError("no server project or no database");
            break;
        }
        {
            // The enclosing block ends before removeDatabase, so this handle is gone by then, as
            // Qt requires when a connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_reference");
            db.setDatabaseName(file);
            // The deletes run before the clock starts again: the reference is timed for its
            // requests and inserts.
            if (!db.open() || !b.withoutEditedRows(db)) {
                state.SkipWithError("no database");
                break;
            }
            state.ResumeTiming();
            HttpClient http;
            QString failed;
            for (const Request& r : b.requests) {
                // Whatever the status, as the synchronisation had it: only a transfer that did not
                // happen is a failure.
                int status = 0;
                if (r.method == "POST") {
                    QString reply;
                    status = http.post(r.url, "application/json", r.body, reply, kUser, kPassword);
                    benchmark::DoNotOptimize(reply.data());
                } else {
                    QByteArray reply;
                    status = http.getBytes(r.url, reply, kUser, kPassword);
                    benchmark::DoNotOptimize(reply.data());
                }
                if (status == 0)
                    failed = r.url;
            }
            if (!failed.isEmpty()) {
                state.SkipWithError(qPrintable("a request failed: " + failed));
                break;
            }
            // An empty string means success; otherwise the text is the error to report.
            failed = serverbench::insertRows(db, b.tables);
            if (!failed.isEmpty()) {
                state.SkipWithError(qPrintable(failed));
                break;
            }
            state.PauseTiming();
            db.close();
        }
        QSqlDatabase::removeDatabase("bench_reference");
        state.ResumeTiming();
    }
}

// Each iteration needs a regenerated project and a fresh copy of the database, so the count is
// fixed at 3 instead of being left to the library. Wall time is used because waiting for the
// server takes hardly any CPU time in this process.
BENCHMARK(BM_Synchronisation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Core;
    hooks.prepare = [](RatioReporter&) {
        return make(g_bench, "the benchmark's server, project or database");
    };
    hooks.report = [](RatioReporter& reporter) {
        size_t rows = 0;
        for (const TableRows& t : g_bench->tables)
            rows += t.rows.size();
        std::printf("\n%d nodes, %d segments, %d details; %d local edits; %zu requests; %zu rows written.\n",
                    kRows, kRows, kRows, kChangedNodes + 2 * kNewNodes, g_bench->requests.size(), rows);
        std::printf("Ratio = ours / reference measured in this run\n");
        // Google Benchmark adds the options to the name, so a change of iteration count or clock
        // at the registration has to be made here too.
        const std::string ours = "BM_Synchronisation/iterations:3/real_time";
        const std::string theirs = "BM_Reference/iterations:3/real_time";
        reporter.printRatio("synchronisation / plain requests and bulk insert", ours, theirs);
        const auto a = reporter.times.find(ours);
        const auto b = reporter.times.find(theirs);
        // A time may be missing when its benchmark was filtered out, and the last test guards the
        // division. The wait is taken off as a flat 1,000 ms: 5,000 ms against 2,000 ms gives
        // 4,000 / 2,000 = 2.00.
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%-46s %10.3f ms / %10.3f ms = %.2f (target 2)\n",
                        "the same without the 1 s wait of step 20", a->second - 1000.0, b->second,
                        (a->second - 1000.0) / b->second);
        // Still zero when no timed synchronisation succeeded, and then there is no mean to print.
        // Step numbers start at 0.
        if (g_bench->timedRuns > 0) {
            std::printf("\nmean time of each step (ms):\n");
            for (size_t i = 0; i < g_bench->stepMs.size(); ++i)
                std::printf("  step %2zu %10.1f\n", i, g_bench->stepMs[i] / g_bench->timedRuns);
        }
    };
    hooks.release = [] { g_bench.reset(); };
    return hooks;
}
