#include "WorkerLoadThread.h"

#include "GisMapNotifications.h"
#include "LoadRequest.h"
#include "MapLog.h"
#include "Source.h"
#include "SourceBag.h"
#include "WorkerThreadContextBase.h"

#include <exception>

namespace kpx {

WorkerLoadThread::WorkerLoadThread(QObject* parent, GisMapNotifications* owner, SourceBag* bag,
                                   int workerIndex)
    : QThread(parent), m_workerIndex(workerIndex), m_owner(owner), m_bag(bag)
{
}

WorkerLoadThread::~WorkerLoadThread()
{
    // Normally stopped and joined by the map item; never leave the thread running past its object.
    if (isRunning()) {
        requestStop();
        wait();
    }
}

void WorkerLoadThread::requestStop()
{
    m_bag->raiseStop(m_stop);
}

bool WorkerLoadThread::isStopRequested() const
{
    return m_bag->isStopRaised(m_stop);
}

void WorkerLoadThread::run()
{
    // Nothing thrown by the owner's call-backs or a loader may leave this thread.
    const auto guarded = [this](const char* what, const auto& call) {
        try {
            call();
            return true;
        } catch (const std::exception& e) {
            qCWarning(lcMap).noquote() << QStringLiteral("WorkerLoadThread %1: %2 failed: %3")
                                              .arg(m_workerIndex)
                                              .arg(QLatin1String(what), QString::fromUtf8(e.what()));
        } catch (...) {
            qCWarning(lcMap).noquote() << QStringLiteral("WorkerLoadThread %1: %2 failed")
                                              .arg(m_workerIndex)
                                              .arg(QLatin1String(what));
        }
        return false;
    };
    const auto createContext = [&] {
        if (!m_context && m_owner)
            guarded("createWorkerContext", [&] { m_context = m_owner->createWorkerContext(m_workerIndex); });
    };

    createContext();
    while (m_bag->waitForRequest(m_stop)) {
        LoadRequest request = m_bag->takeRequest();
        if (!request.source) {
            if (m_owner)
                guarded("workerIdle", [&] { m_context = m_owner->workerIdle(m_context); });
            continue;
        }
        createContext();
        if (m_context && m_owner) {
            guarded("prepareWorkerContext", [&] {
                m_owner->prepareWorkerContext(m_context, request.source->sourceText, request.source);
            });
        }
        // The stop flag is not looked at here: the queue is emptied before the worker stops.
        while (request.source) {
            Source* source = request.source;
            const quint64 generation = source->loadGeneration();
            bool ok = false;
            source->setLoadResolution(request.resolution);
            if (!guarded("load", [&] { ok = source->load(m_context, request.envelope); })) {
                qCWarning(lcMap).noquote() << QStringLiteral("Load of source %1 failed").arg(source->name());
                ok = false;
            }
            const bool pruned = source->pruneSelection();
            source->storeLoadResult(ok, request.envelope, generation);
            const bool pending = source->unlock();
            if (pruned || pending) {
                // The selection call-back and the owner's notification reach GUI objects: deliver
                // them on the GUI thread, after the lock word has been released.
                QMetaObject::invokeMethod(
                    this, [source] { source->notifyChanged(); }, Qt::QueuedConnection);
            }
            if (ok)
                emit resultReady();
            request = m_bag->takeRequest();
        }
    }
    delete m_context;
    m_context = nullptr;
    qCDebug(lcMap) << "WorkerLoadThread exit";
}

} // namespace kpx
