/*
 * Runs the registered benchmarks between the steps their hooks ask for. The order matters: the
 * application object and the flags come first, then the scratch home, which prepare may fill, and
 * the folder goes only after release has let go of what lies in it.
 */
#include "BenchMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_home;

bool makeScratchHome()
{
    g_home = std::make_unique<QTemporaryDir>();
    if (!g_home->isValid()) {
        std::fprintf(stderr, "a scratch home folder could not be made\n");
        return false;
    }
    qputenv("HOME", g_home->path().toLocal8Bit());
    // A set XDG variable takes precedence over HOME, so changing HOME alone could still lead to
    // the real folders.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
    QStandardPaths::setTestModeEnabled(true);
    return true;
}

} // namespace

QDir bench::home()
{
    return QDir(g_home ? g_home->path() : QString());
}

int main(int argc, char** argv)
{
    const bench::Hooks hooks = bench::hooks();
    std::unique_ptr<QCoreApplication> app;
    if (hooks.app == bench::App::Gui) {
        // A platform chosen in the environment is kept; the variable must be set before
        // QGuiApplication reads it.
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
    if (hooks.scratchHome && !makeScratchHome())
        return 1;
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
    // Deletes the temporary folder while the application object still exists.
    g_home.reset();
    return 0;
}
