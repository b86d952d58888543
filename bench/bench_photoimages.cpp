// The photos' thumbnails (a 240 x 240 box) and previews (a 4096 x 4096 box) as the screens get them,
// through PhotoImageProvider::read (libjpeg-turbo and libpng with their bounds set, each file read to
// its picture's end), beside Qt's own reader (QImageReader, turned as the camera recorded
// it, at the same scaled size) on the same files in the same run. The photos are 12 MP (4000 x 3000)
// pictures with a camera's detail in them: a baseline JPEG, a progressive JPEG and an 8-bit RGB PNG.
// Prints each measurement and the ratio of ours to Qt's reader (target: at most 1).
#include "PhotoImageProvider.h"

#include "BenchMain.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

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

void BM_Picture(benchmark::State& state)
{
    const QString& path = g_photos->paths[state.range(0)];
    const QSize box = kBoxes[state.range(1)];
    const int reader = int(state.range(2));
    for (auto _ : state) {
        QString why;
        const QImage image = readWith(reader, path, box, why);
        if (image.isNull()) {
            state.SkipWithError(qPrintable(why));
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Ours and Qt's reader one after the other on each photo and box, so that both meet the same load.
void arguments(benchmark::internal::Benchmark* b)
{
    for (int box = 0; box < 2; ++box)
        for (int kind = 0; kind < kKindCount; ++kind)
            for (int reader = 0; reader < 2; ++reader)
                b->Args({kind, box, reader});
}

BENCHMARK(BM_Picture)->Apply(arguments)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Gui;
    hooks.scratchHome = true;
    hooks.prepare = [](RatioReporter&) { return make(g_photos, "the benchmark photos"); };
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\nPhotos of 4000 x 3000 pixels:");
        for (int k = 0; k < kKindCount; ++k)
            std::printf(" %s %lld KB%s", kKinds[k], static_cast<long long>(g_photos->sizes[k] / 1024),
                        k + 1 < kKindCount ? "," : "\n");
        std::printf("Ratio = ours / Qt's reader (target: at most 1)\n");
        for (int box = 0; box < 2; ++box) {
            for (int k = 0; k < kKindCount; ++k) {
                const std::string name = "BM_Picture/" + std::to_string(k) + "/" + std::to_string(box) + "/";
                const std::string what = std::string(box == 0 ? "thumbnail, " : "preview, ") + kKinds[k];
                reporter.printRatio(what.c_str(), name + "0/repeats:5", name + "1/repeats:5");
            }
        }
    };
    hooks.release = [] { g_photos.reset(); };
    return hooks;
}
