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
    ~WorkDbContext() override;
    WorkDbContext(const WorkDbContext&) = delete;
    WorkDbContext& operator=(const WorkDbContext&) = delete;

    // Opens the connection on dbFilePath unless it is open already.
    bool open();

    static QString connectionName(int workerId);

    int workerId;
    QSqlDatabase db;
    QString dbFilePath;
};
