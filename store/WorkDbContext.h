#pragma once

#include "WorkerThreadContextBase.h"

#include <QSqlDatabase>
#include <QString>

// A load worker's own connection to the survey database. Created on the worker's
// thread, so the connection belongs to that thread; the data model's map-layer
// loaders read through it and never through the main connection.
//
// Every context of the process is known, so that the database file can be removed or replaced
// with no connection left on it (see Pause): a connection left on a removed file would go on
// reading the old data, and closing it later would remove the new file's journal.
class WorkDbContext : public kpx::WorkerThreadContextBase
{
public:
    explicit WorkDbContext(int workerId);
    // A connection under a name of the caller's (unique to one map item), which the destructor
    // removes again, so that no registration outlives its map item.
    WorkDbContext(int workerId, const QString& ownName);
    ~WorkDbContext() override;
    WorkDbContext(const WorkDbContext&) = delete;
    WorkDbContext& operator=(const WorkDbContext&) = delete;

    // Opens the connection on dbFilePath unless it is open already.
    bool open();

    static QString connectionName(int workerId);

    // The context's connection for the length of one load, on the worker's thread: no Pause
    // begins while a lease is held. A connection that a Pause closed is opened again here.
    class Lease
    {
    public:
        // A context that is not a WorkDbContext (or none) gives no connection.
        explicit Lease(kpx::WorkerThreadContextBase* context);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        WorkDbContext* context() const { return work; }
        // The open connection, or null.
        QSqlDatabase* db() const;

    private:
        WorkDbContext* work;
    };

    // Closes every worker connection of the process, after the loads reading through them have
    // ended, and keeps them closed until the end of the scope; the workers' next loads wait for
    // it and reopen. A thread that holds a Lease must not make a Pause.
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

    int workerId;
    QSqlDatabase db;
    QString dbFilePath;

private:
    bool openHere();
    void enrol();

    bool removeOnClose = false;
    // Closed by a Pause: the next Lease opens it again.
    bool closedByPause = false;
};
