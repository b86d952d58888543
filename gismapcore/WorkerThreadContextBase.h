#pragma once

namespace kpx {

// What a loader needs on one load worker (for example that thread's own database connection). The
// map item's subclass creates it; loaders cast it to the subclass they expect. The worker owns and
// deletes it.
class WorkerThreadContextBase
{
public:
    virtual ~WorkerThreadContextBase() = default;
};

} // namespace kpx
