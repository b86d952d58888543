#pragma once

#include <QMutex>
#include <QWaitCondition>

class QThread;

// Serialises every use of one database connection between threads. A thread that holds the
// gate may take it again (a transaction holds it from begin to commit or rollback and the
// statements inside take it once more); another thread waits until the holder has released
// it as many times as it took it. So a statement of one thread can never run inside a
// transaction that another thread has open on the same connection.
class DbConnectionGate
{
public:
    DbConnectionGate() = default;
    DbConnectionGate(const DbConnectionGate&) = delete;
    DbConnectionGate& operator=(const DbConnectionGate&) = delete;

    void acquire();
    // Must be called by the holding thread.
    void release();

    // Whether the calling thread holds the gate.
    bool heldByCurrentThread() const;
    // Threads waiting in acquire(); for diagnostics and tests.
    int waitingCount() const;

private:
    mutable QMutex mutex;
    QWaitCondition freed;
    QThread* owner = nullptr;
    int depth = 0;
    int waiting = 0;
};

// Holds the gate for one scope.
class DbGateLocker
{
public:
    explicit DbGateLocker(DbConnectionGate& gate) : gate(gate) { gate.acquire(); }
    ~DbGateLocker() { gate.release(); }
    DbGateLocker(const DbGateLocker&) = delete;
    DbGateLocker& operator=(const DbGateLocker&) = delete;

private:
    DbConnectionGate& gate;
};
