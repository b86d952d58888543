// The photos' thumbnails (a 240 x 240 box) and previews (a 4096 x 4096 box) as the screens get them,
// through PhotoImageProvider::read (libjpeg-turbo and libpng with their bounds set, each file read to
// its picture's end), beside Qt's own reader (QImageReader, turned as the camera recorded
// it, at the same scaled size) on the same files in the same run. The photos are 12 MP (4000 x 3000)
// pictures with a camera's detail in them: a baseline JPEG, a progressive JPEG and an 8-bit RGB PNG.
// Both read the same libraries' data, so the two times are close and a change of the machine's load
// between them would decide their ratio: each iteration reads the photo with both readers in turn, the
// first of them changing at each iteration, and each reader's time of every iteration is kept. Prints
// each measurement (the time is ours, Qt's reader's beside it) and the ratio of the median of ours to
// the median of Qt's reader over every iteration (target: at most 1).
#include "PhotoImageProvider.h"

#include "BenchMain.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kKinds[] = {"baseline JPEG", "progressive JPEG", "8-bit PNG"};
constexpr int kKindCount = 3;

struct Photos
{
    QString paths[kKindCount];
    qint64 sizes[kKindCount] = {};
    bool ready = false;

    Photos()
    {
        // Light, shade and fine grain, as in a photo of a street: the coded data is of a camera's size.
        QImage image(4000, 3000, QImage::Format_RGB32);
        std::mt19937 random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random() % 24);
                row[x] =
                    qRgb((x / 16 + grain) & 0xFF, (y / 12 + grain) & 0xFF, ((x + y) / 28 + grain) & 0xFF);
            }
        }
        for (int k = 0; k < kKindCount; ++k) {
            paths[k] = bench::home().filePath(QString("photo%1.%2").arg(k).arg(k == 2 ? "png" : "jpg"));
            QImageWriter writer(paths[k], k == 2 ? "PNG" : "JPG");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(k == 1);
            if (!writer.write(image)) {
                std::fprintf(stderr, "%s: %s\n", kKinds[k], qPrintable(writer.errorString()));
                return;
            }
            sizes[k] = QFile(paths[k]).size();
        }
        ready = true;
    }
};

std::unique_ptr<Photos> g_photos;

const QSize kBoxes[] = {QSize(240, 240), QSize(4096, 4096)};

// Ours (reader 0) or Qt's reader as the provider used it (reader 1): the size read first, then the
// picture at the fitted size.
QImage readWith(int reader, const QString& path, const QSize& box, QString& why)
{
    if (reader == 0)
        return PhotoImageProvider::read(path, box, &why);
    QImageReader qt(path);
    qt.setAutoTransform(true);
    const QSize size = qt.size();
    const QSize fitted = size.scaled(box.boundedTo(size), Qt::KeepAspectRatio);
    if (fitted != size)
        qt.setScaledSize(fitted);
    QImage image;
    if (!qt.read(&image))
        why = qt.errorString();
    return image;
}

// Each reader's time of every iteration, by photo and box.
struct Times
{
    std::vector<double> ours;
    std::vector<double> theirs;
};
Times g_times[kKindCount][2];

void BM_Picture(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int boxIndex = int(state.range(1));
    const QString& path = g_photos->paths[kind];
    Times& times = g_times[kind][boxIndex];
    bool oursFirst = times.ours.size() % 2 == 0;
    double theirsTotal = 0;
    bool failed = false;
    for (auto _ : state) {
        double seconds[2] = {};
        for (int turn = 0; turn < 2 && !failed; ++turn) {
            const int reader = (turn == 0) == oursFirst ? 0 : 1;
            QString why;
            const auto start = std::chrono::steady_clock::now();
            const QImage image = readWith(reader, path, kBoxes[boxIndex], why);
            seconds[reader] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (image.isNull()) {
                state.SkipWithError(qPrintable(why));
                failed = true;
            }
            benchmark::DoNotOptimize(image.constBits());
        }
        if (failed)
            break;
        oursFirst = !oursFirst;
        state.SetIterationTime(seconds[0]);
        times.ours.push_back(seconds[0]);
        times.theirs.push_back(seconds[1]);
        theirsTotal += seconds[1];
    }
    state.counters["Qt_ms"] = benchmark::Counter(theirsTotal * 1000, benchmark::Counter::kAvgIterations);
}

void arguments(benchmark::internal::Benchmark* b)
{
    for (int box = 0; box < 2; ++box)
        for (int kind = 0; kind < kKindCount; ++kind)
            b->Args({kind, box});
}

BENCHMARK(BM_Picture)
    ->Apply(arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(5);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Gui;
    hooks.scratchHome = true;
    hooks.prepare = [](RatioReporter&) { return make(g_photos, "the benchmark photos"); };
    hooks.report = [](RatioReporter&) {
        std::printf("\nPhotos of 4000 x 3000 pixels:");
        for (int k = 0; k < kKindCount; ++k)
            std::printf(" %s %lld KB%s", kKinds[k], static_cast<long long>(g_photos->sizes[k] / 1024),
                        k + 1 < kKindCount ? "," : "\n");
        std::printf("Ratio = median of ours / median of Qt's reader, read in turn (target: at most 1)\n");
        for (int box = 0; box < 2; ++box) {
            for (int k = 0; k < kKindCount; ++k) {
                const Times& times = g_times[k][box];
                const double ours = medianOf(times.ours) * 1000;
                const double theirs = medianOf(times.theirs) * 1000;
                if (times.ours.empty() || theirs <= 0)
                    continue;
                const std::string what = std::string(box == 0 ? "thumbnail, " : "preview, ") + kKinds[k];
                std::printf("%-46s %10.3f ms / %10.3f ms = %.2f (%zu iterations)\n", what.c_str(), ours,
                            theirs, ours / theirs, times.ours.size());
            }
        }
    };
    hooks.release = [] { g_photos.reset(); };
    return hooks;
}
