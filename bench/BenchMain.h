#pragma once

// The one main of the benchmarks (BenchMain.cpp). Each benchmark defines bench::hooks(), saying what
// it adds around the run: the application object it needs, the data it makes first and the figures it
// prints afterwards.

#include "RatioReporter.h"

#include <QDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace bench {

enum class App
{
    None,
    Core, // a QCoreApplication under the program's organisation and name, for its standard locations
    Gui   // a QGuiApplication, offscreen unless QT_QPA_PLATFORM says otherwise
};

struct Hooks
{
    App app = App::None;
    // true: the run gets a scratch home folder, never the real one: HOME points at a temporary folder,
    // the XDG folders are unset and the standard locations are in test mode. Made before prepare, removed
    // after release.
    bool scratchHome = false;
    // false: the run reports through Google Benchmark's own reporter and no ratio is kept.
    bool ratios = true;
    // After the flags are read, before the run. false ends the program with status 1 before anything
    // runs; it says why itself.
    std::function<bool(RatioReporter&)> prepare;
    // After the run: the benchmark's own figures and ratios.
    std::function<void(RatioReporter&)> report;
    // Last, before the application object goes: releases what prepare made.
    std::function<void()> release;
};

// Defined by each benchmark.
Hooks hooks();

// The scratch home folder of the run; only for a benchmark whose hooks ask for one.
QDir home();

// Makes the data a benchmark runs on into `slot`. Data says with its member `ready` whether it could
// be made; when not, the reason goes to stderr and the slot stays empty.
template <class Data> bool make(std::unique_ptr<Data>& slot, const char* what)
{
    slot = std::make_unique<Data>();
    if (slot->ready)
        return true;
    std::fprintf(stderr, "%s could not be made\n", what);
    slot.reset();
    return false;
}

} // namespace bench
