// Exports and statistics on a generated project of 50,000 nodes and 50,000 segments, each measured
// beside its reference in the same run:
// - the shapefile export (EPSG:3857) and the KML export, against GDAL's ogr2ogr converting the same
//   rows from a GeoPackage to the same formats. An export's files are on the medium when it answers,
//   ogr2ogr's are not: each export is also measured against ogr2ogr followed by an fsync of every file
//   it wrote and of their folder, the same work of flushing (target: no slower than that; against plain
//   ogr2ogr, reported);
// - the two statistics, against a plain SELECT of the rows they read (target: within 2 times);
// - the photo folder's export of 500 photos of 300 KB (a copy of each into the export folder, as the photo
//   download job's steps make them, then their placing by its last step), against `cp` of the same files
//   followed by `sync -f` of the folder (target: within 1.3 times), the placing's and the sync's shares
//   counted apart (placing_ms, sync_ms). The folder is on the file system of TMPDIR;
// - the same export right after another program wrote 2 GB on the same file system and left them
//   unwritten (a download, a backup beside the program): how much longer the job takes than alone, against
//   a `sync -f` right after the same write (target: less than a quarter of it);
// - the same export into a folder mounted through sshfs from an SSH server of the run's own on loopback,
//   against a copy that reads, writes, flushes (fsync) and closes each file (target: within 1.3 times),
//   and reported against `cp` and `sync -f`. Skipped, with the reason, where sshfs, ssh or sshd is missing
//   or the mount cannot be made.
// Prints each measurement and the ratios.
#include "GPoint3d.h"
#include "GeometryText.h"
#include "PhotoToSend.h"
#include "VivIvodo.h"

#include "BenchMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr int kNodes = 50000;
constexpr int kSegments = 50000;
constexpr double kArea = 5e4;       // a 50 km square
constexpr double kOriginX = 1.38e6; // EPSG:3857 metres, around Rome
constexpr double kOriginY = 5.12e6;
constexpr int kPhotos = 500;
constexpr int kPhotoBytes = 300 * 1024;

class BenchModel : public VivIvodo
{
public:
    BenchModel() : VivIvodo("VINDO") {}
    QSqlDatabase& handle() { return db; }
};

// The project, the data model on it, a plain connection to the same file, and the same rows in a
// GeoPackage for ogr2ogr; made once.
struct Project
{
    std::unique_ptr<BenchModel> model;
    QSqlDatabase plain;
    QString gpkg;
    QString out;
    // The photos the photo download job copies, as it lists them.
    QList<PhotoToSend> photos;
    int runs = 0;
    bool ready = false;

    Project()
    {
        model.reset(new BenchModel);
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") || !fill())
            return;
        plain = QSqlDatabase::addDatabase("QSQLITE", "bench_plain");
        plain.setDatabaseName(model->getDbFilePath());
        out = bench::home().filePath("out");
        gpkg = bench::home().filePath("project.gpkg");
        ready = plain.open() && QDir().mkpath(out) && makeGeoPackage() && makePhotos();
    }

    // kPhotos photos of kPhotoBytes each, of bytes no two share, in a camera folder of their own.
    bool makePhotos()
    {
        const QString camera = bench::home().filePath("camera");
        std::mt19937_64 rng(20240603);
        if (!QDir().mkpath(camera))
            return false;
        for (int i = 0; i < kPhotos; ++i) {
            PhotoToSend photo;
            photo.tableKind = i % 2;
            photo.ownerCode = QString("ab_%1%2").arg(i % 2 ? "S" : "N").arg(i / 10 + 1);
            photo.photoCode = QString("ab_F%1").arg(i + 1);
            photo.photoPath = QDir(camera).filePath(QString("IMG_%1.jpg").arg(i + 1));
            QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
            for (int at = 0; at + 8 <= bytes.size(); at += 8) {
                const quint64 word = rng();
                std::memcpy(bytes.data() + at, &word, 8);
            }
            QFile file(photo.photoPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
            photos << photo;
        }
        return true;
    }

    bool run(QSqlQuery& q, const QVariantList& values)
    {
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }

    bool fill()
    {
        QSqlDatabase& db = model->handle();
        std::mt19937_64 rng(20240602);
        std::uniform_real_distribution<double> pos(0, kArea);
        std::uniform_real_distribution<double> step(-120, 120);
        std::uniform_int_distribution<int> pick(0, 99);
        if (!db.transaction())
            return false;
        QSqlQuery q(db);
        bool ok =
            q.exec("insert into net_reference(pkid,code,descr,dt_load) values(1,'P1','Rilievo di prova',"
                   "'2020-01-01 00:00:00')");
        const QList<QPair<QString, int>> lookups{{"deco_node_types", 20},  {"deco_route_types", 14},
                                                 {"deco_route_status", 5}, {"deco_route_prop", 3},
                                                 {"deco_route_posa", 3},   {"DECO_ROUTE_PAVI", 4}};
        for (const auto& l : lookups) {
            for (int i = 0; ok && i < l.second; ++i)
                ok = q.exec(QString("insert into %1(pkid,descr) values(%2,'%1 %2')").arg(l.first).arg(i));
        }
        q.prepare("insert into nodes(code,nome,indirizzo,civico,dt_local,node_type,ziv_type,node_schema,"
                  "lunghezza_cm,altezza_cm,profondita_cm,notes,source,geom,prop) "
                  "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        std::vector<GPoint3d> at(kNodes);
        for (int i = 0; ok && i < kNodes; ++i) {
            const GPoint3d p(kOriginX + pos(rng), kOriginY + pos(rng), 0);
            at[size_t(i)] = p;
            const int r = pick(rng);
            ok = run(q, {QString("ab_N%1").arg(i + 1), r < 30 ? QString("Nodo %1").arg(i) : QString(),
                         QString("Via Città %1").arg(r), QString::number(r), "2020-06-23 14:05:09", r % 20,
                         r % 3, r % 4, 120, 80, 95, r < 20 ? QString("nota %1 & più").arg(i) : QString(),
                         r < 70 ? 0 : (r < 90 ? 2 : 1), p.toGeoJson(), r % 3});
        }
        QSqlQuery d(db);
        d.prepare("insert into segment_details(code,nome,dt_local,segment_type,numero_cav,occupation,status,"
                  "obstruction_cm,proprietario,posa_area,diam_testa,notes,source,fk_pavi,fruibilit) "
                  "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        QSqlQuery pipes(db);
        pipes.prepare("insert into segment_pipes(code,pipe,diameter_cm,occupation) values(?,?,?,?)");
        q.prepare("insert into segments(code,node_a,node_b,geom) values(?,?,?,?)");
        for (int i = 0; ok && i < kSegments; ++i) {
            // From a node to a point near it, through one bend.
            const GPoint3d& a = at[size_t(i % kNodes)];
            const double bx = a.x + step(rng), by = a.y + step(rng);
            const double cx = bx + step(rng), cy = by + step(rng);
            const QString code = QString("ab_S%1").arg(i + 1);
            const int r = pick(rng);
            const int cables = r % 4;
            ok = run(q, {code, QString("ab_N%1").arg(i % kNodes + 1),
                         QString("ab_N%1").arg((i + 1) % kNodes + 1),
                         QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4],[%5,%6]]]}")
                             .arg(a.x, 0, 'f', 6)
                             .arg(a.y, 0, 'f', 6)
                             .arg(bx, 0, 'f', 6)
                             .arg(by, 0, 'f', 6)
                             .arg(cx, 0, 'f', 6)
                             .arg(cy, 0, 'f', 6)}) &&
                 run(d, {code, r < 40 ? QString("Tratta %1").arg(i) : QString(), "2020-06-24 08:00:00",
                         r < 60 ? 11 : (r < 80 ? 10 : 4), cables, (r % 5) * 20, r % 5, r < 10 ? 1500 : 0,
                         r < 70 ? 1 : 2, r % 3, r % 2 ? 32 : 0,
                         r < 20 ? QString("nota %1").arg(i) : QString(), 0, r % 4, "alta"});
            for (int p = 0; ok && p < cables; ++p)
                ok = run(pipes, {code, p, 10 + p, (p * 25) % 100});
        }
        q.finish();
        d.finish();
        pipes.finish();
        return ok && db.commit();
    }

    // The same rows with the exports' fields, types and widths (so that both sides write tables of the
    // same size), as CSV with WKT turned into a GeoPackage by ogr2ogr.
    bool makeGeoPackage()
    {
        const QString photos = ",'','','','','','','','','',''";
        const QString nodeColumns =
            "code,nome,indirizzo,civico,dt_local,node_type,ziv_type,node_schem,lunghezza_,altezza_cm,"
            "profondita,"
            "obstructed,notes,foto_1,foto_2,foto_3,foto_4,foto_5,foto_6,foto_7,foto_8,foto_9,foto_10,source";
        const QString nodeSql =
            "select a.geom,a.code,a.nome,a.indirizzo,a.civico,a.dt_local,b.descr,a.ziv_type,a.node_schema,"
            "a.lunghezza_cm,a.altezza_cm,a.profondita_cm,a.obstructed,a.notes" +
            photos + ",a.source from nodes a left join deco_node_types b on a.node_type=b.pkid";
        QStringList nodeTypes = QVector<QString>(24, "\"String(255)\"").toList();
        for (int i : {7, 8, 9, 10, 11})
            nodeTypes[i] = "\"Integer(9)\"";
        const QString segmentColumns = "code,nome,dt_local,segment_ty,status,proprietar,rete_tecno,posa_area,"
                                       "pavimentaz,num_tubi,diam_tubi,"
                                       "occupaz,lunghezza,notes,foto_1,foto_2,foto_3,foto_4,foto_5,foto_6,"
                                       "foto_7,foto_8,foto_9,foto_10,source";
        const QString segmentSql =
            "select a.geom,a.code,b.nome,b.dt_local,b.segment_type,b.status,b.proprietario,'NO',b.posa_area,"
            "b.fk_pavi,b.numero_cav,'10;11','0;25',12.5,b.notes" +
            photos + ",b.source from segments a, segment_details b where a.code=b.code";
        QStringList segmentTypes = QVector<QString>(25, "\"String(255)\"").toList();
        segmentTypes[9] = "\"Integer(9)\"";
        segmentTypes[12] = "\"Real(7.2)\"";
        const QString nodesCsv = bench::home().filePath("nodes.csv");
        const QString segmentsCsv = bench::home().filePath("segments.csv");
        return writeCsv(nodesCsv, nodeColumns, nodeSql, nodeTypes, true) &&
               writeCsv(segmentsCsv, segmentColumns, segmentSql, segmentTypes, false) &&
               ogr({"-f", "GPKG", gpkg, nodesCsv, "-oo", "GEOM_POSSIBLE_NAMES=wkt", "-oo",
                    "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:3857", "-nln", "nodes"}) &&
               ogr({"-update", "-f", "GPKG", gpkg, segmentsCsv, "-oo", "GEOM_POSSIBLE_NAMES=wkt", "-oo",
                    "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:3857", "-nln", "segments"});
    }

    // One CSV file of the query's rows, the geometry first as WKT, with its ".csvt" of column types.
    bool writeCsv(const QString& path, const QString& columns, const QString& sql, const QStringList& types,
                  bool points)
    {
        QFile csvt(QString(path).replace(".csv", ".csvt"));
        if (!csvt.open(QIODevice::WriteOnly) || csvt.write(("\"WKT\"," + types.join(',')).toLatin1()) <= 0)
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QTextStream s(&file);
        s.setCodec("UTF-8");
        s << "wkt," << columns << "\n";
        QSqlQuery q(plain);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            return false;
        const int count = q.record().count();
        while (q.next()) {
            QVector<GPoint3d> vertices;
            if (points) {
                GPoint3d p;
                p.fromGeoJsonPoint(q.value(0).toString());
                vertices << p;
            } else {
                getMultilinestringVertexes(q.value(0).toString(), vertices);
            }
            QStringList xy;
            for (const GPoint3d& p : vertices)
                xy << QString("%1 %2").arg(p.x, 0, 'f', 6).arg(p.y, 0, 'f', 6);
            s << (points ? "\"POINT (" : "\"LINESTRING (") << xy.join(",") << ")\"";
            for (int i = 1; i < count; ++i)
                s << ",\"" << q.value(i).toString() << "\"";
            s << "\n";
        }
        return s.status() == QTextStream::Ok;
    }

    static bool ogr(const QStringList& args)
    {
        QProcess p;
        p.start("ogr2ogr", args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "ogr2ogr %s: %s\n", qPrintable(args.join(' ')),
                         p.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // A fresh place for the files of one run.
    QString nextFolder()
    {
        const QString folder = QDir(out).filePath(QString::number(++runs));
        QDir().mkpath(folder);
        return folder;
    }
};

// Made before the run, after the application object, and released before it goes.
std::unique_ptr<Project> g_project;

Project& project()
{
    return *g_project;
}

// Removes the runs' files.
void removeOut()
{
    QDir(project().out).removeRecursively();
    QDir().mkpath(project().out);
}

// Removes a run's files outside the measured time.
void clearOut(benchmark::State& state)
{
    state.PauseTiming();
    removeOut();
    state.ResumeTiming();
}

void BM_Export_Shapefile(benchmark::State& state)
{
    for (auto _ : state) {
        const QString code = project().model->exportDataSHP(project().nextFolder() + "/x", 0, 3857);
        if (!code.isEmpty()) {
            state.SkipWithError(qPrintable(code));
            break;
        }
        clearOut(state);
    }
}

void BM_Ogr2ogr_Shapefile(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Project::ogr({"-f", "ESRI Shapefile", project().nextFolder(), project().gpkg})) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
        clearOut(state);
    }
}

// Flushes every file in `folder` and the folder itself to the medium, as an export does with its
// own; false when one cannot be.
bool flushFolder(const QString& folder)
{
    bool flushed = true;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const int fd =
            ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        flushed = fd >= 0 && ::fsync(fd) == 0 && flushed;
        if (fd >= 0)
            ::close(fd);
    }
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    flushed = fd >= 0 && ::fsync(fd) == 0 && flushed;
    if (fd >= 0)
        ::close(fd);
    return flushed;
}

void BM_Ogr2ogr_Shapefile_Flushed(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = project().nextFolder();
        if (!Project::ogr({"-f", "ESRI Shapefile", folder, project().gpkg}) || !flushFolder(folder)) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
        clearOut(state);
    }
}

void BM_Export_Kml(benchmark::State& state)
{
    for (auto _ : state) {
        const QString code =
            project().model->exportDataKML(project().nextFolder() + "/x", 0, "Rilievo di prova");
        if (!code.isEmpty()) {
            state.SkipWithError(qPrintable(code));
            break;
        }
        clearOut(state);
    }
}

void BM_Ogr2ogr_Kml(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Project::ogr(
                {"-f", "KML", "-t_srs", "EPSG:4326", project().nextFolder() + "/x.kml", project().gpkg})) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
        clearOut(state);
    }
}

void BM_Ogr2ogr_Kml_Flushed(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = project().nextFolder();
        if (!Project::ogr({"-f", "KML", "-t_srs", "EPSG:4326", folder + "/x.kml", project().gpkg}) ||
            !flushFolder(folder)) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
        clearOut(state);
    }
}

// Milliseconds since `start`.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Before a measured run of a photo row, outside the measured time: what earlier runs (and anything else
// on the machine) left to write goes to the medium first, so that no row's flush writes what another left
// (the removal of the last run's files, say).
void flushedBefore()
{
    ::sync();
}

// Where the photo rows write: a fresh folder for each run, removed outside the measured time.
struct PhotoPlace
{
    std::function<QString()> nextFolder;
    std::function<void()> clear;
};

// The photo folder of a reference run, made outside the measured time after what earlier runs left is
// on the medium.
QString newPhotoFolder(benchmark::State& state, const PhotoPlace& place)
{
    state.PauseTiming();
    const QString folder = place.nextFolder() + "/DCIM";
    QDir().mkpath(folder);
    flushedBefore();
    state.ResumeTiming();
    return folder;
}

// The photo folder's export: the folder made outside the measured time, as the export screen makes it
// before the job; then a copy of each photo and their placing, as the job's steps make them. The
// placing's share is counted apart.
void photoJob(benchmark::State& state, const PhotoPlace& place, const std::function<bool()>& beside = {})
{
    double placingMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool prepared = project().model->exportData(2, 0, place.nextFolder(), false, 3857).isEmpty();
        flushedBefore();
        if (beside && !beside()) {
            state.SkipWithError("the other program's data could not be written");
            break;
        }
        state.ResumeTiming();
        bool copied = prepared;
        for (const PhotoToSend& photo : qAsConst(project().photos))
            copied = project().model->copyPhotoToDest(photo) && copied;
        const auto placing = std::chrono::steady_clock::now();
        const bool placed = project().model->placePhotoCopies();
        placingMs += msSince(placing);
        if (!placed || !copied) {
            state.SkipWithError("a photo was not copied");
            break;
        }
        state.PauseTiming();
        place.clear();
        state.ResumeTiming();
    }
    state.counters["placing_ms"] = benchmark::Counter(placingMs, benchmark::Counter::kAvgIterations);
}

// `cp` of the same files into a folder made outside the measured time, then `sync -f` of it; the sync's
// share counted apart.
void cpSynced(benchmark::State& state, const PhotoPlace& place)
{
    QStringList files;
    for (const PhotoToSend& photo : qAsConst(project().photos))
        files << photo.photoPath;
    double syncMs = 0;
    for (auto _ : state) {
        const QString folder = newPhotoFolder(state, place);
        const bool copied = QProcess::execute("cp", QStringList(files) << folder) == 0;
        const auto syncing = std::chrono::steady_clock::now();
        const bool synced = copied && QProcess::execute("sync", {"-f", folder}) == 0;
        syncMs += msSince(syncing);
        if (!synced) {
            state.SkipWithError("cp or sync failed");
            break;
        }
        state.PauseTiming();
        place.clear();
        state.ResumeTiming();
    }
    state.counters["sync_ms"] = benchmark::Counter(syncMs, benchmark::Counter::kAvgIterations);
}

// Copies `source` to the new file `target` as a careful copy does: read, write, flush (fsync) and a
// close whose answer is looked at.
bool copyFlushed(const QByteArray& source, const QByteArray& target, QByteArray& block)
{
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool copied = in >= 0 && out >= 0;
    while (copied) {
        const ssize_t got = ::read(in, block.data(), size_t(block.size()));
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t at = 0; copied && at < got;) {
            const ssize_t put = ::write(out, block.constData() + at, size_t(got - at));
            copied = put > 0;
            at += put;
        }
    }
    copied = copied && ::fsync(out) == 0;
    if (out >= 0)
        copied = ::close(out) == 0 && copied;
    if (in >= 0)
        ::close(in);
    return copied;
}

// Each photo copied so (copyFlushed) into a folder made outside the measured time, then a flush of the
// folder where the file system offers one.
void copyEachFlushed(benchmark::State& state, const PhotoPlace& place)
{
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (auto _ : state) {
        const QString folder = newPhotoFolder(state, place);
        bool copied = true;
        for (const PhotoToSend& photo : qAsConst(project().photos))
            copied =
                copied &&
                copyFlushed(QFile::encodeName(photo.photoPath),
                            QFile::encodeName(QDir(folder).filePath(QFileInfo(photo.photoPath).fileName())),
                            block);
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        copied = copied && dir >= 0 &&
                 (::fsync(dir) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP);
        if (dir >= 0)
            ::close(dir);
        if (!copied) {
            state.SkipWithError("a photo was not copied");
            break;
        }
        state.PauseTiming();
        place.clear();
        state.ResumeTiming();
    }
}

// The benchmark's own output folder.
PhotoPlace localPlace()
{
    return {[] { return project().nextFolder(); }, removeOut};
}

void BM_Export_Photos(benchmark::State& state)
{
    photoJob(state, localPlace());
}

void BM_Cp_Photos_Synced(benchmark::State& state)
{
    cpSynced(state, localPlace());
}

// Another program's 2 GB on the file system of the photo rows, written and left unwritten to the medium
// (as a download or a backup beside the program leaves them), in a file of its own that goes, unwritten,
// with removeOut.
constexpr int kNeighbourMb = 2048;
bool neighbourWrote()
{
    return QProcess::execute("dd", {"if=/dev/zero", "of=" + project().nextFolder() + "/neighbour.bin",
                                    "bs=1M", QString("count=%1").arg(kNeighbourMb), "status=none"}) == 0;
}

void BM_Export_Photos_BesideUnwritten(benchmark::State& state)
{
    photoJob(state, localPlace(), neighbourWrote);
}

// A flush of that file system right after the same write: what the write leaves the medium to do.
void BM_SyncF_AfterUnwritten(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        flushedBefore();
        const QString folder = project().nextFolder();
        const bool wrote = neighbourWrote();
        state.ResumeTiming();
        if (!wrote || QProcess::execute("sync", {"-f", folder}) != 0) {
            state.SkipWithError("the write or its sync failed");
            break;
        }
        state.PauseTiming();
        removeOut();
        state.ResumeTiming();
    }
}

// A folder of the machine's own mounted through sshfs from an SSH server of the run's own on loopback:
// an sshd with its own host key, configuration and authorised key (made for the run, in a temporary
// folder), run in the foreground on a free port of 127.0.0.1, and an sshfs mount of a folder beside them.
// Made the first time a row needs it; unmounted, the server stopped and its files removed when it goes.
// Where sshfs, ssh or sshd is missing, or the mount cannot be made, `why` says so and the rows are skipped.
class SshfsMount
{
public:
    SshfsMount() { ready = start(); }

    ~SshfsMount()
    {
        if (mounted) {
            // Lazily where something still holds it: the mount must never outlive the run.
            if (QProcess::execute(fusermount, {"-u", mountPoint}) != 0 &&
                QProcess::execute(fusermount, {"-u", "-z", mountPoint}) != 0) {
                std::fprintf(stderr, "sshfs: %s could not be unmounted; it is left with its folder\n",
                             qPrintable(mountPoint));
                dir.setAutoRemove(false);
            }
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(10000)) {
                server.kill();
                server.waitForFinished(10000);
            }
        }
        if (madeSeparationFolder)
            ::rmdir(kSeparationFolder);
    }

    SshfsMount(const SshfsMount&) = delete;
    SshfsMount& operator=(const SshfsMount&) = delete;

    bool ready = false;
    QString why;
    QString mountPoint; // the mount
    QString served;     // the same folder as the server has it

private:
    // Where the system's sshd, run as root, wants its empty folder for the part of it that drops its
    // rights; what installs the server makes it, at each boot.
    static constexpr const char* kSeparationFolder = "/run/sshd";

    bool start()
    {
        const QStringList sbin{"/usr/sbin", "/usr/local/sbin", "/sbin"};
        const QString sshfs = QStandardPaths::findExecutable("sshfs");
        const QString keygen = QStandardPaths::findExecutable("ssh-keygen");
        QString sshd = QStandardPaths::findExecutable("sshd");
        if (sshd.isEmpty())
            sshd = QStandardPaths::findExecutable("sshd", sbin);
        fusermount = QStandardPaths::findExecutable("fusermount3");
        if (fusermount.isEmpty())
            fusermount = QStandardPaths::findExecutable("fusermount");
        const QStringList missing =
            QStringList{sshfs.isEmpty() ? "sshfs" : "",
                        QStandardPaths::findExecutable("ssh").isEmpty() ? "ssh" : "",
                        sshd.isEmpty() ? "sshd" : "", keygen.isEmpty() ? "ssh-keygen" : "",
                        fusermount.isEmpty() ? "fusermount" : ""}
                .filter(QRegularExpression("."));
        if (!missing.isEmpty())
            return fail("not installed: " + missing.join(", "));
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return fail("/dev/fuse cannot be opened: " + qt_error_string(errno));
        if (!dir.isValid())
            return fail("no temporary folder: " + dir.errorString());
        const QDir at(dir.path());
        mountPoint = at.filePath("mount");
        served = at.filePath("served");
        if (!at.mkdir("mount") || !at.mkdir("served"))
            return fail("no folders in " + dir.path());
        // Its own host key, and the key the mount logs in with as the only one the server takes.
        for (const char* key : {"host_key", "client_key"}) {
            if (QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", at.filePath(key)}) != 0)
                return fail("ssh-keygen could not make a key");
        }
        if (!QFile::copy(at.filePath("client_key.pub"), at.filePath("authorized_keys")))
            return fail("no authorised keys file");
        const passwd* user = ::getpwuid(::geteuid());
        if (!user)
            return fail("no name for this user");
        const QString config = at.filePath("sshd_config");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral("ListenAddress 127.0.0.1\n"
                                      "HostKey \"%1\"\n"
                                      "AuthorizedKeysFile \"%2\"\n"
                                      "StrictModes no\n"
                                      "UsePAM no\n"
                                      "PasswordAuthentication no\n"
                                      "KbdInteractiveAuthentication no\n"
                                      "PubkeyAuthentication yes\n"
                                      "PermitRootLogin prohibit-password\n"
                                      "AllowUsers %3\n"
                                      "PidFile none\n"
                                      "UseDNS no\n"
                                      "LogLevel ERROR\n"
                                      "Subsystem sftp internal-sftp\n")
                           .arg(at.filePath("host_key"), at.filePath("authorized_keys"),
                                QString::fromLocal8Bit(user->pw_name))
                           .toLocal8Bit()) <= 0)
            return fail("no sshd configuration");
        file.close();
        struct stat st = {};
        if (::geteuid() == 0 && ::stat(kSeparationFolder, &st) != 0) {
            if (::mkdir(kSeparationFolder, 0755) != 0)
                return fail(QString("%1 cannot be made: %2").arg(kSeparationFolder, qt_error_string(errno)));
            madeSeparationFolder = true;
        }
        int port = 0;
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt)
            port = startServer(sshd, config);
        if (port == 0)
            return false;
        QProcess mount;
        mount.start(sshfs, {"-o",
                            QString("IdentityFile=%1,IdentitiesOnly=yes,StrictHostKeyChecking=no,"
                                    "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR,port=%2")
                                .arg(at.filePath("client_key"))
                                .arg(port),
                            QString("%1@127.0.0.1:%2").arg(QString::fromLocal8Bit(user->pw_name), served),
                            mountPoint});
        if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0) {
            mount.kill();
            mount.waitForFinished();
            return fail("sshfs could not mount: " +
                        QString::fromLocal8Bit(mount.readAllStandardError()).trimmed());
        }
        mounted = true;
        struct statfs system = {};
        if (::statfs(QFile::encodeName(mountPoint).constData(), &system) != 0 || system.f_type != 0x65735546)
            return fail("sshfs answered, but no FUSE file system is mounted at " + mountPoint);
        return true;
    }

    // Starts the server on a free port of loopback and waits until it takes connections: the port, or 0
    // with `why` said.
    int startServer(const QString& sshd, const QString& config)
    {
        const int port = freePort();
        if (port == 0) {
            fail("no free port on 127.0.0.1");
            return 0;
        }
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(sshd, {"-f", config, "-D", "-e", "-p", QString::number(port)});
        if (!server.waitForStarted(10000)) {
            fail("sshd did not start: " + server.errorString());
            return 0;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (server.state() == QProcess::NotRunning || server.waitForFinished(50))
                break;
            if (accepts(port))
                return port;
        }
        server.kill();
        server.waitForFinished();
        fail("sshd did not take connections: " + QString::fromLocal8Bit(server.readAll()).trimmed());
        return 0;
    }

    // A port of 127.0.0.1 that nothing listens on a moment ago.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    // Whether something takes connections on `port` of 127.0.0.1.
    static bool accepts(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        const bool connected =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return connected;
    }

    bool fail(const QString& reason)
    {
        why = reason;
        return false;
    }

    QTemporaryDir dir{bench::home().filePath("sshfs-XXXXXX")};
    QProcess server;
    QString fusermount;
    bool mounted = false;
    bool madeSeparationFolder = false;
};

// Made at the first sshfs row, released before the scratch home goes.
std::unique_ptr<SshfsMount> g_sshfs;

// The folder on the sshfs mount, or null with the row skipped and why said.
SshfsMount* sshfs(benchmark::State& state)
{
    if (!g_sshfs)
        g_sshfs = std::make_unique<SshfsMount>();
    if (g_sshfs->ready)
        return g_sshfs.get();
    state.SkipWithError(qPrintable("sshfs rows skipped: " + g_sshfs->why));
    return nullptr;
}

// A fresh folder on the sshfs mount for each run; its files removed where the server keeps them, rather
// than one round trip a file.
PhotoPlace sshfsPlace()
{
    return {[] {
                const QString name = QString("sshfs-%1").arg(++project().runs);
                QDir(g_sshfs->served).mkdir(name);
                return QDir(g_sshfs->mountPoint).filePath(name);
            },
            [] {
                for (const QString& name : QDir(g_sshfs->served).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    QDir(QDir(g_sshfs->served).filePath(name)).removeRecursively();
            }};
}

void BM_Export_Photos_Sshfs(benchmark::State& state)
{
    if (sshfs(state))
        photoJob(state, sshfsPlace());
}

void BM_CopyFlushed_Photos_Sshfs(benchmark::State& state)
{
    if (sshfs(state))
        copyEachFlushed(state, sshfsPlace());
}

void BM_Cp_Photos_Synced_Sshfs(benchmark::State& state)
{
    if (sshfs(state))
        cpSynced(state, sshfsPlace());
}

void BM_Statistics_Pubblica(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(project().model->mapPubblicaStatistics());
}

void BM_Statistics_Ziv(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(project().model->mapZivStatistics());
}

long selectRows(const char* sql)
{
    QSqlQuery q(project().plain);
    q.setForwardOnly(true);
    q.exec(QLatin1String(sql));
    long rows = 0;
    qint64 sum = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            sum += q.value(i).toString().size();
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

void BM_Plain_SelectPubblica(benchmark::State& state)
{
    long rows = 0;
    for (auto _ : state)
        rows = selectRows(
            "select a.code,b.status,a.geom from segments a, segment_details b where a.code=b.code and "
            "b.proprietario=1 and b.segment_type in (11)");
    state.counters["rows"] = double(rows);
}

void BM_Plain_SelectZiv(benchmark::State& state)
{
    long rows = 0;
    for (auto _ : state) {
        rows = selectRows("select a.code,a.geom from segments a, segment_details b where a.code=b.code and "
                          "b.proprietario=2");
        selectRows("select count(*) from nodes where ziv_type=1");
        selectRows("select count(*) from nodes where ziv_type=2");
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_Export_Shapefile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ogr2ogr_Shapefile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ogr2ogr_Shapefile_Flushed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export_Kml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ogr2ogr_Kml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ogr2ogr_Kml_Flushed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export_Photos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cp_Photos_Synced)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export_Photos_BesideUnwritten)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyncF_AfterUnwritten)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export_Photos_Sshfs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFlushed_Photos_Sshfs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cp_Photos_Synced_Sshfs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Statistics_Pubblica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SelectPubblica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics_Ziv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SelectZiv)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Core;
    hooks.scratchHome = true;
    hooks.prepare = [](RatioReporter&) { return make(g_project, "the benchmark project"); };
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\n%d nodes, %d segments.\n", kNodes, kSegments);
        std::printf(
            "Export / ogr2ogr of the same rows from a GeoPackage (reported: ogr2ogr flushes nothing to "
            "the medium):\n");
        reporter.printRatio("shapefiles (EPSG:3857)", "BM_Export_Shapefile/iterations:3",
                            "BM_Ogr2ogr_Shapefile/iterations:3");
        reporter.printRatio("KML (EPSG:4326)", "BM_Export_Kml/iterations:3", "BM_Ogr2ogr_Kml/iterations:3");
        std::printf("Export / ogr2ogr with every file it wrote and their folder flushed (fsync), as the "
                    "export's are (target: at most 1):\n");
        reporter.printRatio("shapefiles (EPSG:3857)", "BM_Export_Shapefile/iterations:3",
                            "BM_Ogr2ogr_Shapefile_Flushed/iterations:3");
        reporter.printRatio("KML (EPSG:4326)", "BM_Export_Kml/iterations:3",
                            "BM_Ogr2ogr_Kml_Flushed/iterations:3");
        std::printf(
            "Photo folder: %d photos of %d KB copied and placed / cp of the same files and sync -f of "
            "their folder (target: at most 1.3):\n",
            kPhotos, kPhotoBytes / 1024);
        reporter.printRatio("photos", "BM_Export_Photos/iterations:3", "BM_Cp_Photos_Synced/iterations:3");
        std::printf("The same job right after another program left %d MB unwritten on its file system: its "
                    "growth / a sync -f right after that write (target: below 0.25):\n",
                    kNeighbourMb);
        const auto alone = reporter.times.find("BM_Export_Photos/iterations:3");
        const auto beside = reporter.times.find("BM_Export_Photos_BesideUnwritten/iterations:3");
        const auto synced = reporter.times.find("BM_SyncF_AfterUnwritten/iterations:3");
        if (alone != reporter.times.end() && beside != reporter.times.end() &&
            synced != reporter.times.end() && synced->second > 0)
            std::printf("%-46s %10.3f ms / %10.3f ms = %.2f\n", "photos beside unwritten data",
                        beside->second - alone->second, synced->second,
                        (beside->second - alone->second) / synced->second);
        std::printf(
            "The same photos on sshfs to an SSH server on loopback: the job / a copy that reads, writes, "
            "flushes (fsync) and closes each file (target: at most 1.3); / cp and sync -f (reported: "
            "neither flushes a file to the server's medium):\n");
        if (g_sshfs && !g_sshfs->ready)
            std::printf("%-46s skipped: %s\n", "photos on sshfs", qPrintable(g_sshfs->why));
        reporter.printRatio("photos on sshfs / flushing copy", "BM_Export_Photos_Sshfs/iterations:3",
                            "BM_CopyFlushed_Photos_Sshfs/iterations:3");
        reporter.printRatio("photos on sshfs / cp and sync -f", "BM_Export_Photos_Sshfs/iterations:3",
                            "BM_Cp_Photos_Synced_Sshfs/iterations:3");
        std::printf("Statistics / plain SELECT of the rows they read (target: at most 2):\n");
        reporter.printRatio("public network by state", "BM_Statistics_Pubblica", "BM_Plain_SelectPubblica");
        reporter.printRatio("operator's ducts and manholes", "BM_Statistics_Ziv", "BM_Plain_SelectZiv");
    };
    hooks.release = [] {
        // Unmounted before the scratch home, which holds its folders, goes.
        g_sshfs.reset();
        g_project.reset();
        QSqlDatabase::removeDatabase("bench_plain");
    };
    return hooks;
}
