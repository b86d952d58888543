// Photo files up and down through the real client against the test project server over TLS on
// loopback, side by side with a plain libcurl transfer of the same bytes in the same run, for 200
// photos of 3 MB and of 300 KB:
// - "upload, client": HttpClient::postFile of each file, against a libcurl POST reading it with fread;
// - "download, client": the checked download of each photo (HttpClient::getToSink into a CheckedFile,
//   which flushes the file to the disk before it renames it into place), against a libcurl GET written
//   with fwrite, and against the durable reference: a libcurl GET written to a temporary name, flushed
//   to the disk, renamed, and its folder flushed;
// - "upload, service" and "download, service": the job steps' calls, DizServices::sendSinglePhoto with
//   the upload mark and DizServices::downloadSinglePhoto with the path recorded, each one database
//   transaction per photo, against the plain transfers and against the durable references: the
//   durable download, and a libcurl POST followed by a small record written durably (as the download's
//   file) per photo.
// - "export photo job": the export's photo job (DizServices::downloadPhotosCount and each of its steps, as
// the
//   export screen runs them) over the 200 photos of 3 MB just sent, each with its file on the device, against
//   a durable plain copy of the same files into a folder (read, written, flushed to the disk, renamed, its
//   folder flushed); it also prints the photos and the bytes the job fetched from the server in each run.
// Prints the median time of each, the ratio to its reference with the target it is held to (at most 1.3
// against a reference that writes as durably: for the client's upload, which writes nothing, the plain
// transfer), and the peak resident memory above the start of each run (target: independent of the photo
// size). Every photo the program fetches reaches the disk before it takes its name, and every upload mark is
// a database commit: a flush to the disk per photo that a plain libcurl transfer, which leaves its file in
// the page cache, does not pay. That cost weighs most on small photos, whose transfer is short beside it, as
// the durable references show; so the ratios to the plain transfers of the rows that write durably are only
// reported. The kernel counts resident memory in steps of about 256 KB, so the line "read whole into memory"
// shows what a photo held whole would add.
#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "PhotoFileDownload.h"
#include "RatioReporter.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"
#include "sync/JobRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPhotos = 200;
constexpr int kRuns = 5;

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// The peak resident size of a run above the resident size at its start: the kernel's high-water
// mark, reset when the run starts. Every large block is its own mapping (see main), so a file held
// whole in memory would show here even when the allocator had room to spare.
class PeakMemory
{
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        base = statusKb("VmRSS:");
    }
    long finish() const { return std::max(0L, statusKb("VmHWM:") - base); }

private:
    long base = 0;
};

struct Run
{
    double seconds = 0;
    long peakKb = 0;
};

Run measure(const std::function<bool()>& work, bool& ok)
{
    PeakMemory memory;
    QElapsedTimer timer;
    timer.start();
    ok = work() && ok;
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakKb = memory.finish();
    return run;
}

class BenchModel : public VivIvodo
{
public:
    explicit BenchModel(const QString& server) : VivIvodo("VINDO", nullptr, server) {}
    // Every file is sent again in the next run.
    bool markAllUnsent()
    {
        StoreLocker lock(this, "bench");
        QSqlQuery q(db);
        return q.exec("update node_photos set bin_sent=0");
    }
    // Each photo sent, its row naming the file it was sent from.
    bool markSentFrom(const QStringList& codes, const QStringList& files)
    {
        StoreLocker lock(this, "bench");
        QSqlQuery q(db);
        if (!q.prepare("update node_photos set bin_sent=1, photo_path=? where code=?"))
            return false;
        for (int i = 0; i < codes.size(); ++i) {
            q.addBindValue(files[i]);
            q.addBindValue(codes[i]);
            if (!q.exec())
                return false;
        }
        return true;
    }
};

// Flushes the file written under name + ".part" to the disk, closes it, renames it to name and flushes
// the rename with its folder: what a file that must survive a power cut takes.
bool finishDurably(FILE* out, const QByteArray& name, bool ok)
{
    ok = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename((name + ".part").constData(), name.constData()) != 0)
        return false;
    const int folder =
        ::open(QFile::encodeName(QFileInfo(QFile::decodeName(name)).absolutePath()).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return ok;
}

// The reference of the export's photo job: a plain copy of a file, as durable as the job's.
bool copyDurably(const QString& source, const QString& target)
{
    FILE* in = std::fopen(QFile::encodeName(source).constData(), "rb");
    if (!in)
        return false;
    const QByteArray name = QFile::encodeName(target);
    FILE* out = std::fopen((name + ".part").constData(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> block(1 << 16);
    bool ok = true;
    for (size_t got; ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
        ok = std::fwrite(block.data(), 1, got, out) == got;
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    return finishDurably(out, name, ok);
}

// The plain transfer: one reused libcurl handle with the same account and certificate check.
class PlainCurl
{
public:
    PlainCurl(const QString& caFile) : handle(curl_easy_init()), ca(caFile.toLocal8Bit())
    {
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(handle, CURLOPT_USERPWD, "ignvcQVP:qvt418_rp");
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 102400L);
    }
    ~PlainCurl() { curl_easy_cleanup(handle); }

    static size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

    bool upload(const QString& url, const QString& file)
    {
        FILE* in = std::fopen(QFile::encodeName(file).constData(), "rb");
        if (!in)
            return false;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
        const QByteArray address = url.toLatin1();
        curl_easy_setopt(handle, CURLOPT_URL, address.constData());
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(QFileInfo(file).size()));
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, std::fread);
        curl_easy_setopt(handle, CURLOPT_READDATA, in);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
        const bool ok = curl_easy_perform(handle) == CURLE_OK && status() == 200;
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headers);
        std::fclose(in);
        return ok;
    }

    // durable: written to a temporary name and then given its name durably (finishDurably); otherwise
    // straight to its name.
    bool download(const QString& url, const QString& file, bool durable)
    {
        const QByteArray name = QFile::encodeName(file);
        FILE* out = std::fopen((durable ? name + ".part" : name).constData(), "wb");
        if (!out)
            return false;
        const QByteArray address = url.toLatin1();
        curl_easy_setopt(handle, CURLOPT_URL, address.constData());
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, std::fwrite);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, out);
        const bool ok = curl_easy_perform(handle) == CURLE_OK && status() == 200;
        if (durable)
            return finishDurably(out, name, ok);
        return std::fclose(out) == 0 && ok;
    }

    // A small record written durably, as the upload mark is: one durable write per photo.
    static bool record(const QString& file, const QByteArray& content)
    {
        const QByteArray name = QFile::encodeName(file);
        FILE* out = std::fopen((name + ".part").constData(), "wb");
        if (!out)
            return false;
        return finishDurably(
            out, name, std::fwrite(content.constData(), 1, content.size(), out) == size_t(content.size()));
    }

private:
    long status()
    {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    CURL* handle;
    QByteArray ca;
};

struct Results
{
    std::vector<double> ours, plain;
    long oursPeak = 0, plainPeak = 0;

    void add(const Run& o, const Run& p)
    {
        ours.push_back(o.seconds);
        plain.push_back(p.seconds);
        oursPeak = std::max(oursPeak, o.peakKb);
        plainPeak = std::max(plainPeak, p.peakKb);
    }
};

// reference: what ours is measured against; target: the ratio it is held to, or what the ratio only
// reports.
void report(const char* what, int sizeKb, const Results& r, const char* reference, const char* target)
{
    const double a = medianOf(r.ours);
    const double b = medianOf(r.plain);
    std::printf("%-18s %d x %4d KB: ours %7.3f s / %-15s %7.3f s = %.2f (%s); "
                "peak memory ours %+6ld KB, reference %+6ld KB\n",
                what, kPhotos, sizeKb, a, reference, b, a / b, target, r.oursPeak, r.plainPeak);
}

QString upAddress(const QString& api, const QString& code)
{
    return QString("%1/uploadPhoto?pkid=57&what=0&code=%2&ntt=bn_N1").arg(api, code);
}

QString downAddress(const QString& api, const QString& code)
{
    return QString("%1/getPhoto?pkid=57&what=node&code=%2").arg(api, code);
}

} // namespace

int main(int argc, char** argv)
{
    // Blocks from 128 KB up are mapped and unmapped one by one, never kept by the allocator for later.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Never the real home folder.
    testutils::useTemporaryHome(home.path());
    if (qEnvironmentVariableIsEmpty("KPX_SOURCE_DIR"))
        qputenv("KPX_SOURCE_DIR", KPX_SOURCE_DIR);
    // The service logs every discovery; only the figures matter here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    HttpClient::globalInit();
    int rc = 1;
    {
        testutils::TestServer server;
        if (!server.start("server.json") || !server.trustForCurl(HttpClient::caBundleFile())) {
            std::fprintf(stderr, "test server did not start\n");
            return 1;
        }
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QDir().mkpath(pictures);
        BenchModel model(server.address());
        DizEvents events;
        if (!model.openDb() || !model.createDbStructure() || !model.setSeed("bn") || model.getSeed() != "bn")
            return 1;
        model.currentNetProject = 57;
        DizServices services(&model, &events);
        PlainCurl plain(server.caFile());
        const QString api = server.address() + "/tessa/API";
        bool ok = services.fetchAPIServer();

        std::mt19937 random(7);
        for (const int sizeKb : {3 * 1024, 300}) {
            // The photos: JPEG headers, random coded data (each 0xFF stuffed with a zero, as encoders
            // do, so that the download's picture check reads it as it reads a photo) and the end
            // marker; each a row of the server with its file.
            const QString camera = home.filePath(QString("camera%1").arg(sizeKb));
            QDir().mkpath(camera);
            const QByteArray small = testutils::jpeg(0, 0);
            const QByteArray headers = small.left(small.size() - 3);
            QStringList codes, files;
            for (int i = 0; i < kPhotos && ok; ++i) {
                const QString code = QString("bn_P%1_%2").arg(sizeKb).arg(i + 1);
                const QString file = camera + "/" + code + ".jpg";
                QFile f(file);
                ok = f.open(QIODevice::WriteOnly) && f.write(headers) == headers.size();
                QByteArray block;
                for (qint64 written = headers.size(); ok && written < sizeKb * 1024;
                     written += block.size()) {
                    block.clear();
                    for (int n = 0; n < 16 * 1024; ++n) {
                        const char c = char(random());
                        block += c;
                        if (c == char(0xFF))
                            block += char(0);
                    }
                    ok = f.write(block) == block.size();
                }
                ok = ok && f.write("\xFF\xD9", 2) == 2;
                f.close();
                ok = ok && model.saveNodePhoto(code, "bn_N1", file, "", 45, 9, 0, 0, 0, 0, 0, 0, 0, i + 1,
                                               "20240101000000", "20240101000000", "20240101", 0, 0, 0, 0);
                codes << code;
                files << file;
            }
            const QString plainFolder = home.filePath(QString("plain%1").arg(sizeKb));
            const QString clientFolder = home.filePath(QString("client%1").arg(sizeKb));
            const QString markFolder = home.filePath(QString("marks%1").arg(sizeKb));
            QDir().mkpath(plainFolder);
            QDir().mkpath(markFolder);
            QDir().mkpath(clientFolder);

            // Each run sends every file again and fetches every photo again.
            Results clientUp, clientDown, clientDurableDown, serviceUp, serviceDurableUp, serviceDown,
                serviceDurableDown;
            HttpClient& http = services.httpClient();
            for (int r = 0; r < kRuns && ok; ++r) {
                const Run plainUp = measure(
                    [&] {
                        for (int i = 0; i < kPhotos; ++i) {
                            if (!plain.upload(upAddress(api, codes[i]), files[i]))
                                return false;
                        }
                        return true;
                    },
                    ok);
                const Run plainDurableUp = measure(
                    [&] {
                        for (int i = 0; i < kPhotos; ++i) {
                            if (!plain.upload(upAddress(api, codes[i]), files[i]) ||
                                !PlainCurl::record(markFolder + "/" + codes[i] + ".sent", "1"))
                                return false;
                        }
                        return true;
                    },
                    ok);
                const Run oursUp = measure(
                    [&] {
                        for (int i = 0; i < kPhotos; ++i) {
                            QFile file(files[i]);
                            QString reply;
                            if (!file.open(QIODevice::ReadOnly) ||
                                http.postFile(upAddress(api, codes[i]), "application/octet-stream", file,
                                              reply, "ignvcQVP", "qvt418_rp") != 200)
                                return false;
                        }
                        return true;
                    },
                    ok);
                const auto plainDownload = [&](bool durable) {
                    for (const QString& code : qAsConst(codes)) {
                        if (!plain.download(downAddress(api, code), plainFolder + "/n_" + code + ".jpg",
                                            durable))
                            return false;
                    }
                    return true;
                };
                const Run plainDown = measure([&] { return plainDownload(false); }, ok);
                const Run plainDurableDown = measure([&] { return plainDownload(true); }, ok);
                const Run oursDown = measure(
                    [&] {
                        for (const QString& code : qAsConst(codes)) {
                            if (PhotoFileDownload::fetch(http, downAddress(api, code),
                                                         clientFolder + "/n_" + code + ".jpg", "ignvcQVP",
                                                         "qvt418_rp") != PhotoFileDownload::Outcome::Fetched)
                                return false;
                        }
                        return true;
                    },
                    ok);
                ok = ok && model.markAllUnsent() && model.getToSendPhotos(true);
                const Run jobUp = measure(
                    [&] {
                        for (const PhotoToSend& photo : qAsConst(model.photosToSend)) {
                            if (!photo.photoCode.startsWith(QString("bn_P%1_").arg(sizeKb)))
                                continue;
                            if (!services.sendSinglePhoto(photo) ||
                                !model.markPhotoAsUploaded("node_photos", photo.pkid))
                                return false;
                        }
                        return true;
                    },
                    ok);
                const Run jobDown = measure(
                    [&] {
                        for (const QString& code : qAsConst(codes)) {
                            if (!services.downloadSinglePhoto("node_photos", code))
                                return false;
                        }
                        return true;
                    },
                    ok);
                clientUp.add(oursUp, plainUp);
                clientDown.add(oursDown, plainDown);
                clientDurableDown.add(oursDown, plainDurableDown);
                serviceUp.add(jobUp, plainUp);
                serviceDurableUp.add(jobUp, plainDurableUp);
                serviceDown.add(jobDown, plainDown);
                serviceDurableDown.add(jobDown, plainDurableDown);
                server.clear();
            }
            if (!ok)
                break;
            // The downloaded files are the uploaded ones.
            QFile first(files.first());
            QFile back(pictures + "/corvan/57/n_" + codes.first() + ".jpg");
            ok = first.open(QIODevice::ReadOnly) && back.open(QIODevice::ReadOnly) &&
                 first.readAll() == back.readAll();
            // What the instrument shows for a photo held whole in memory, for comparison.
            bool read = true;
            const Run whole = measure(
                [&] {
                    QFile f(files.first());
                    return f.open(QIODevice::ReadOnly) && f.readAll().size() == sizeKb * 1024;
                },
                read);
            std::printf("one photo of %d KB read whole into memory: peak %+ld KB\n", sizeKb, whole.peakKb);
            const char* const plainRef = "plain libcurl";
            const char* const durableRef = "durable libcurl";
            const char* const reported = "reported: the reference writes nothing durably";
            report("upload, client", sizeKb, clientUp, plainRef, "target at most 1.3");
            report("download, client", sizeKb, clientDown, plainRef, reported);
            report("  against durable", sizeKb, clientDurableDown, durableRef, "target at most 1.3");
            report("upload, service", sizeKb, serviceUp, plainRef, reported);
            report("  against durable", sizeKb, serviceDurableUp, durableRef, "target at most 1.3");
            report("download, service", sizeKb, serviceDown, plainRef, reported);
            report("  against durable", sizeKb, serviceDurableDown, durableRef, "target at most 1.3");

            // The export's photo job over the photos just sent, each with its file on the device: every
            // run into a new export folder, as the export screen makes it.
            if (sizeKb != 3 * 1024)
                continue;
            ok = model.markSentFrom(codes, files);
            Results exportJob;
            std::vector<double> fetchedMb;
            int fetchedPhotos = 0;
            for (int r = 0; r < kRuns && ok; ++r) {
                const QString destination = home.filePath(QString("export%1").arg(r));
                const QString copies = home.filePath(QString("copies%1").arg(r));
                ok = QDir().mkpath(destination) && QDir().mkpath(copies) &&
                     model.exportData(2, 0, destination, false, 3857).isEmpty();
                server.clear();
                const Run job = measure(
                    [&] {
                        const int count = services.downloadPhotosCount();
                        return count == kPhotos + 1 &&
                               jobs::run(services, jobs::photoDownload(), count).finished &&
                               services.getSyncCanGo();
                    },
                    ok);
                const Run copy = measure(
                    [&] {
                        for (int i = 0; i < kPhotos; ++i) {
                            if (!copyDurably(files[i], copies + "/" + codes[i] + ".jpg"))
                                return false;
                        }
                        return true;
                    },
                    ok);
                exportJob.add(job, copy);
                // What the server sent: the file last uploaded for each photo asked for.
                qint64 bytes = 0;
                const QJsonArray asked = server.requests("getPhoto");
                for (const QJsonValue request : asked) {
                    const QString code =
                        QUrlQuery(request.toObject().value("query").toString()).queryItemValue("code");
                    bytes += QFileInfo(camera + "/" + code + ".jpg").size();
                }
                fetchedPhotos = std::max(fetchedPhotos, int(asked.size()));
                fetchedMb.push_back(bytes / (1024.0 * 1024.0));
                ok = ok && QDir(destination + "/DCIM").count() >= uint(kPhotos);
            }
            if (!ok)
                break;
            report("export photo job", sizeKb, exportJob, "durable copy", "reported: a copy fetches nothing");
            std::printf("export photo job fetched per run: at most %d photos, median %.1f MB\n",
                        fetchedPhotos, medianOf(fetchedMb));
        }
        rc = ok ? 0 : 1;
        if (!ok)
            std::fprintf(stderr, "a transfer failed\n");
    }
    HttpClient::globalCleanup();
    return rc;
}
