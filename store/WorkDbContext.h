#pragma once

#include "WorkerThreadContextBase.h"

#include <QSqlDatabase>
#include <QString>

// A load worker's own connection to the survey database. Created on the worker's
// thread, so the connection belongs to that thread; the data model's map-layer
// loaders read through it and never through the main connection.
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

    int workerId;
    QSqlDatabase db;
    QString dbFilePath;

private:
    bool removeOnClose = false;
};
