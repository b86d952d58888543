#pragma once

#include <QThread>

namespace kpx {

class GisMapNotifications;
class SourceBag;
class WorkerThreadContextBase;

// A load worker: waits for load requests of the source bag and runs each source's loader with a
// context of its own thread. Reports to the GUI thread only through queued signals and calls.
class WorkerLoadThread : public QThread
{
    Q_OBJECT
public:
    WorkerLoadThread(QObject* parent, GisMapNotifications* owner, SourceBag* bag, int workerIndex);
    ~WorkerLoadThread() override;

    // Asks the loop to end and wakes the bag's waiting workers; the caller then waits for the thread.
    void requestStop();
    bool isStopRequested() const;
    int workerIndex() const { return m_workerIndex; }

signals:
    // A load succeeded.
    void resultReady();

protected:
    void run() override;

private:
    bool m_stop = false; // read and written under the bag's queue mutex only
    int m_workerIndex;
    WorkerThreadContextBase* m_context = nullptr;
    GisMapNotifications* m_owner;
    SourceBag* m_bag;
};

} // namespace kpx
