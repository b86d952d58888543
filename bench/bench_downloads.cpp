// The download of a whole generated project - 50,000 nodes with their pipe sides, 50,000 segments and
// 50,000 segment details with their pipes - from the test project server over TLS into a fresh
// database, against the reference measured in the same run: the same reply bytes fetched plainly and
// the same rows inserted with prepared statements in one transaction. Then the peak memory of each
// download against the size of its reply, and the index rebuild on the downloaded data against a plain
// SELECT of the rows it reads.
// Targets: download within 2 times the reference; peak memory within 3 times the reply; rebuild
// within 2 times the SELECT.
#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "VivIvodo.h"

#include "BenchMain.h"
#include "ServerBench.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int kProject = 57;
constexpr int kRows = 50000;
const char* const kTables[] = {"nodes", "node_pipes", "segments", "segment_details", "segment_pipes"};

using serverbench::BenchModel;
using serverbench::TableRows;

long kilobytes(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Bench
{
    QTemporaryDir home;
    testutils::TestServer server;
    DizEvents events;
    QString folder;
    QString pristine;
    std::vector<QString> addresses; // the three requests
    std::vector<qint64> replyBytes;
    std::vector<TableRows> tables;
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<DizServices> services;
    bool ready = false;

    Bench()
    {
        if (!serverbench::startServer(home, server, kProject, kRows))
            return;
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        pristine = home.filePath("pristine.db");
        {
            BenchModel m(server.address());
            if (!m.openDb() || !m.createDbStructure() || !m.setSeed("ab"))
                return;
            QSqlQuery q(m.handle());
            if (!q.exec(QString("insert into net_reference(pkid,code,descr,dt_load) values(%1,'P','Progetto',"
                                "'2024-01-05 08:00:00')")
                            .arg(kProject)))
                return;
        }
        if (!QFile::copy(folder + "/main.db", pristine))
            return;
        const QString services = server.address() + "/tessa/services/vindo";
        const QString api = server.address() + "/tessa/API";
        addresses = {api + "/relNodes?pkid=57&dt_update=19700101000000&newdwn=1",
                     services + "/getRoutes?pkid=57&dt_update=19700101000000&workmode=0&newdwn=1&version=1",
                     services + "/getRoutes?pkid=57&dt_update=19700101000000&what=details&workmode=0&newdwn=1"
                                "&version=1"};
        // One download, untimed: the server makes its replies, and the rows it leaves are the reference's.
        std::printf("a first download...\n");
        if (!freshModel() || !downloadAll())
            return;
        for (const char* table : kTables) {
            TableRows t;
            if (!serverbench::readRows(model->handle(), table, t))
                return;
            tables.push_back(std::move(t));
        }
        closeModel();
        HttpClient http;
        for (const QString& a : addresses) {
            QByteArray reply;
            if (http.getBytes(a, reply, "ignvcQVP", "qvt418_rp") != 200)
                return;
            replyBytes.push_back(reply.size());
        }
        ready = true;
    }

    ~Bench()
    {
        closeModel();
        HttpClient::globalCleanup();
    }

    // A fresh database file and a data model on it, with the service and its discovery done.
    bool freshModel()
    {
        closeModel();
        QFile::remove(folder + "/main.db");
        if (!QFile::copy(pristine, folder + "/main.db"))
            return false;
        model.reset(new BenchModel(server.address()));
        if (!model->openDb())
            return false;
        model->refreshSpatialIndex(0); // reads the current project
        services.reset(new DizServices(model.get(), &events));
        return services->fetchAPIServer();
    }

    void closeModel()
    {
        services.reset();
        model.reset();
        QSqlDatabase::removeDatabase("TESSA");
    }

    bool downloadAll()
    {
        return services->downloadNodes(1) && services->downloadRoutes(1) && services->downloadRouteDetails(1);
    }

    // The downloaded project in the data model, for the index rebuild.
    bool downloaded()
    {
        if (model && model->getCurrentNetProject() == kProject &&
            QSqlQuery(QString("select 1 from segment_details limit 1"), model->handle()).next())
            return true;
        return freshModel() && downloadAll();
    }
};

// Made before the run, after the application object, and released before it goes.
std::unique_ptr<Bench> g_bench;
// Peak memory of each download over the memory in use before it.
std::vector<double> g_peaks;

void BM_Download(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.freshModel()) {
            state.SkipWithError("no database");
            break;
        }
        state.ResumeTiming();
        if (!b.downloadAll()) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        b.closeModel();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(3 * kRows);
}

void BM_Reference(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        state.PauseTiming();
        b.closeModel();
        QFile::remove(b.folder + "/main.db");
        QFile::copy(b.pristine, b.folder + "/main.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_reference");
            db.setDatabaseName(b.folder + "/main.db");
            if (!db.open()) {
                state.SkipWithError("no database");
                break;
            }
            state.ResumeTiming();
            HttpClient http;
            for (const QString& a : b.addresses) {
                QByteArray reply;
                if (http.getBytes(a, reply, "ignvcQVP", "qvt418_rp") != 200)
                    state.SkipWithError("the fetch failed");
                benchmark::DoNotOptimize(reply.data());
            }
            const QString failed = serverbench::insertRows(db, b.tables);
            if (!failed.isEmpty())
                state.SkipWithError(qPrintable(failed));
            state.PauseTiming();
            db.close();
        }
        QSqlDatabase::removeDatabase("bench_reference");
        state.ResumeTiming();
    }
}

void BM_RefreshSpatialIndex(benchmark::State& state)
{
    Bench& b = *g_bench;
    if (!b.downloaded()) {
        state.SkipWithError("no downloaded project");
        return;
    }
    for (auto _ : state)
        b.model->refreshSpatialIndex(0);
}

void BM_Plain_SelectIndexedRows(benchmark::State& state)
{
    Bench& b = *g_bench;
    if (!b.downloaded()) {
        state.SkipWithError("no downloaded project");
        return;
    }
    static const char* const statements[] = {
        "select pkid,workmode,editmode from net_reference",
        "select xmin,ymin,xmax,ymax,pkid,source from nodes",
        "select xmin,ymin,xmax,ymax,pkid from segments where geom is not null",
        "select min(b.xmin,c.xmin),min(b.ymin,c.ymin),max(b.xmax,c.xmax),max(b.ymax,c.ymax),a.pkid from "
        "segments a, nodes b, nodes c where a.node_a=b.code and a.node_b=c.code and a.node_a is not null and "
        "a.node_b is not null and a.geom is null",
        "select a.pkid,a.geom from node_photos a",
        "select a.pkid,a.geom from segment_photos a",
        "select pkid,xmin,ymin,xmax,ymax from pni",
        "select pkid,xmin,ymin,xmax,ymax from pni_area",
        "select pkid,xmin,ymin,xmax,ymax from pni_civici",
        "select pkid,xmin,ymin,xmax,ymax from pni_planimetria",
        "select pkid,xmin,ymin,xmax,ymax from parcels"};
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        qint64 sum = 0;
        for (const char* sql : statements) {
            QSqlQuery q(b.model->handle());
            q.setForwardOnly(true);
            q.exec(QLatin1String(sql));
            const int columns = q.record().count();
            while (q.next()) {
                for (int i = 0; i < columns; ++i)
                    sum += q.value(i).toInt();
                ++rows;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RefreshSpatialIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SelectIndexedRows)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Core;
    hooks.prepare = [](RatioReporter&) {
        if (!make(g_bench, "the benchmark's server, project or database"))
            return false;
        // Peak memory of each download over the memory in use before it, against its reply's size.
        if (g_bench->freshModel()) {
            for (int i = 0; i < 3; ++i) {
                malloc_trim(0); // memory freed earlier goes back, so that a new peak shows
                QFile clear("/proc/self/clear_refs"); // the peak starts again from the memory in use now
                if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
                    break;
                clear.close();
                const long before = kilobytes("VmRSS:");
                const bool ok = i == 0   ? g_bench->services->downloadNodes(1)
                                : i == 1 ? g_bench->services->downloadRoutes(1)
                                         : g_bench->services->downloadRouteDetails(1);
                const long peak = kilobytes("VmHWM:");
                if (!ok || before < 0 || peak < 0)
                    break;
                g_peaks.push_back(double(peak - before) * 1024.0);
            }
        }
        return true;
    };
    hooks.report = [](RatioReporter& reporter) {
        static const char* const names[] = {"nodes", "segments", "details"};
        std::printf("\n%d nodes, %d segments, %d details. Ratio = ours / reference measured in this run\n",
                    kRows, kRows, kRows);
        reporter.printRatio("download / fetch and bulk insert (target 2)",
                            "BM_Download/iterations:3/real_time", "BM_Reference/iterations:3/real_time");
        for (size_t i = 0; i < g_peaks.size(); ++i)
            std::printf("%-46s %10.1f MB / %10.1f MB = %.2f\n",
                        qPrintable(QString("peak memory, %1 / reply (target 3)").arg(names[i])),
                        g_peaks[i] / 1e6, double(g_bench->replyBytes[i]) / 1e6,
                        g_peaks[i] / double(g_bench->replyBytes[i]));
        reporter.printRatio("index rebuild / SELECT of its rows (target 2)", "BM_RefreshSpatialIndex",
                            "BM_Plain_SelectIndexedRows");
    };
    hooks.release = [] { g_bench.reset(); };
    return hooks;
}
