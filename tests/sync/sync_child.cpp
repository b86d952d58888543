// The synchronisation in a process of its own, for the test that kills it: opens the survey database
// of the home folder given, runs the synchronisation job against the server given, step after step as
// its screen does, and writes "step <n>" on its standard output as each step starts. At the step where
// it is to be killed it starts that step and then waits, its work going on, for the kill: however
// late the kill arrives, it lands before the next step. Exit status 2 and up when it could not run.
//
//     sync_child <home folder> <server address> <step to be killed at>
#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

int synchronise(const QString& server, int killedAt)
{
    // Never a new, empty database: the run is for the one the test left in the home folder.
    if (!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/main.db")) {
        std::fprintf(stderr, "no database in that home folder\n");
        return 3;
    }
    VivIvodo model("VINDO", nullptr, server);
    if (!model.openDb())
        return 3;
    model.getSeed();
    model.refreshSpatialIndex(0); // reads the current project
    DizEvents events;
    DizServices services(&model, &events);

    int finished = 0;
    QEventLoop loop;
    QObject::connect(&services, &DizServices::syncNext, &loop, [&] {
        ++finished;
        loop.quit();
    });
    const int count = services.syncCount();
    if (killedAt < 0 || killedAt >= count) {
        std::fprintf(stderr, "no step %d in %d\n", killedAt, count);
        return 2;
    }
    for (int step = 0; step <= killedAt; ++step) {
        std::printf("step %d\n", step);
        std::fflush(stdout);
        if (!services.syncDo(step))
            return 4;
        while (step < killedAt && finished <= step)
            loop.exec();
    }
    // The last step runs on, and stays the last one begun, until the kill.
    QEventLoop untilKilled;
    untilKilled.exec();
    return 5;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool numbered = false;
    const int killedAt = argc == 4 ? QByteArray(argv[3]).toInt(&numbered) : -1;
    if (!numbered) {
        std::fprintf(stderr, "usage: sync_child <home folder> <server address> <step to be killed at>\n");
        return 2;
    }
    testutils::useTemporaryHome(QString::fromLocal8Bit(argv[1]));
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    HttpClient::globalInit();
    const int status = synchronise(QString::fromLocal8Bit(argv[2]), killedAt);
    HttpClient::globalCleanup();
    return status;
}
