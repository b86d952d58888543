#include "WorkerThread.h"

#include "DizServices.h"
#include "HttpClient.h"
#include "SyncLog.h"

#include <exception>

WorkerThread::WorkerThread(DizServices* owner_, int step_, eJobKind kind_)
    : QThread(nullptr), owner(owner_), step(step_), kind(kind_)
{
}

void WorkerThread::run()
{
    // A job's transfers may be long: the short time-outs are for the calls that hold the window.
    HttpClient::LongRequests longRequests;
    // Nothing thrown by a step may leave the thread: it fails the job instead.
    try {
        owner->runStep(kind, step);
    } catch (const std::exception& e) {
        qCWarning(lcSync) << "WorkerThread: step" << step << "of job" << int(kind) << "failed:" << e.what();
        owner->failStep();
    } catch (...) {
        qCWarning(lcSync) << "WorkerThread: step" << step << "of job" << int(kind) << "failed";
        owner->failStep();
    }
}
