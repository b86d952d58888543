#pragma once
// Runs a DizServices step job the way its screen does: step 0, then the next step on each next
// signal, while the step is below the count; collects the progress texts and the requests.

#include "DizServices.h"
#include "TestLimit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace jobs {

struct Job
{
    bool (DizServices::*start)(int);
    void (DizServices::*event)(QString);
    void (DizServices::*next)();
};

inline Job sync()
{
    return {&DizServices::syncDo, &DizServices::syncEvent, &DizServices::syncNext};
}
inline Job projectDownload()
{
    return {&DizServices::downloadDo, &DizServices::downloadEvent, &DizServices::downloadNext};
}
inline Job photoUpload()
{
    return {&DizServices::syncPhotoDo, &DizServices::syncEvent, &DizServices::syncPhotoNext};
}
inline Job photoDownload()
{
    return {&DizServices::downloadPhotosDo, &DizServices::downloadEvent, &DizServices::downloadNext};
}
inline Job backup()
{
    return {&DizServices::bakDo, &DizServices::syncEvent, &DizServices::syncNext};
}
inline Job backupSend()
{
    return {&DizServices::bakSendDo, &DizServices::syncEventBackupSend, &DizServices::syncNextBackupSend};
}

struct Run
{
    bool finished = false;  // every step ended with its next signal
    QStringList texts;      // the progress texts, in order
    QVector<qint64> stepMs; // from each step's start to its next signal
};

// afterStep, when given, is called with each step's number once that step has ended, before the next
// one starts: the world can change between two steps (the network lost, a file removed).
inline Run run(DizServices& services, const Job& job, int count,
               const std::function<void(int step)>& afterStep = {})
{
    Run result;
    QSignalSpy events(&services, job.event);
    QSignalSpy next(&services, job.next);
    QElapsedTimer clock;
    for (int step = 0; step < count; ++step) {
        clock.start();
        if (!(services.*job.start)(step) || !next.wait(testutils::untilTestLimit) || next.count() != step + 1)
            return result;
        result.stepMs << clock.elapsed();
        if (afterStep)
            afterStep(step);
    }
    for (const QList<QVariant>& e : events)
        result.texts << e.first().toString();
    result.finished = true;
    return result;
}

} // namespace jobs
