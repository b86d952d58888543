#include "BenchMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

int main(int argc, char** argv)
{
    const bench::Hooks hooks = bench::hooks();
    std::unique_ptr<QCoreApplication> app;
    if (hooks.app == bench::App::Gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else if (hooks.app == bench::App::Core) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setOrganizationName("morak");
        QCoreApplication::setApplicationName("vindo");
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    if (hooks.prepare && !hooks.prepare(reporter))
        return 1;
    if (hooks.ratios)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    if (hooks.report)
        hooks.report(reporter);
    benchmark::Shutdown();
    if (hooks.release)
        hooks.release();
    return 0;
}
