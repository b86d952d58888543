#pragma once

#include <QString>

namespace kpx {

class Source;
class WorkerThreadContextBase;

// Call-backs of the engine parts (view, source bag, layer bag, load workers) to their map item. The
// defaults do nothing, so a part can be used without a map item.
//
// Threads: createWorkerContext, prepareWorkerContext and workerIdle run on a load worker's thread;
// the others on the GUI thread.
class GisMapNotifications
{
public:
    virtual ~GisMapNotifications() = default;

    // A source's features or selection changed.
    virtual void sourcesChanged() {}
    // A repaint is asked for.
    virtual void requestUpdate() {}
    // The layer list, order or visibility changed.
    virtual void layersChanged() {}
    // Centre, zoom, rotation or size of the view changed.
    virtual void viewChanged() {}
    // A worker without a context asks for one; null means no context.
    virtual WorkerThreadContextBase* createWorkerContext(int workerIndex)
    {
        (void)workerIndex;
        return nullptr;
    }
    // Called on the worker before the first load of a batch when it has a context.
    virtual void prepareWorkerContext(WorkerThreadContextBase* context, const QString& sourceText,
                                      Source* source)
    {
        (void)context;
        (void)sourceText;
        (void)source;
    }
    // A worker found no request after a wait; the returned context replaces its own.
    virtual WorkerThreadContextBase* workerIdle(WorkerThreadContextBase* context) { return context; }
};

} // namespace kpx
