#pragma once

#include <QThread>

#include <atomic>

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

    // Asks the loop to end; the caller then wakes the bag's waiting workers and waits for the thread.
    void requestStop() { m_stop.store(true); }
    bool isStopRequested() const { return m_stop.load(); }
    int workerIndex() const { return m_workerIndex; }

signals:
    // A load succeeded.
    void resultReady();

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
    int m_workerIndex;
    WorkerThreadContextBase* m_context = nullptr;
    GisMapNotifications* m_owner;
    SourceBag* m_bag;
};

} // namespace kpx
