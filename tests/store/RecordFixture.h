#pragma once
// A data model on a fresh survey database in a private home folder, with the installation
// prefix "ab", for the tests of the record operations.

#include "TestUtils.h"
#include "VivIvodo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>

class RecordModel : public VivIvodo
{
public:
    RecordModel() : VivIvodo("VINDO") {}
    QSqlDatabase& handle() { return db; }
    SpatialIndex& index() { return spatialIndex; }
    // Whether another thread can take the store now: no operation left it held.
    bool storeFree()
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        QThread* probe = QThread::create([this, taken] {
            lockDb("probe");
            unlockDb("probe");
            *taken = true;
        });
        probe->start();
        if (!probe->wait(5000))
            return false; // the probe stays blocked: leak it rather than destroy a running thread
        delete probe;
        return *taken;
    }
};

class RecordFixture
{
public:
    // The schema is made once per test program, then every test starts from a copy of it.
    bool setUp()
    {
        if (!home.isValid())
            return false;
        testutils::useTemporaryHome(home.path());
        QCoreApplication::setOrganizationName("morak");
        QCoreApplication::setApplicationName("vindo");
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        const QString file = folder + "/main.db";
        const QString pristine = home.filePath("pristine.db");
        model.reset();
        QDir(folder).removeRecursively();
        if (!QFile::exists(pristine)) {
            model.reset(new RecordModel);
            if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab"))
                return false;
            model.reset();
            if (!QFile::copy(file, pristine))
                return false;
        } else if (!QDir().mkpath(folder) || !QFile::copy(pristine, file)) {
            return false;
        }
        model.reset(new RecordModel);
        return model->openDb() && model->getSeed() == "ab";
    }

    void tearDown() { model.reset(); }

    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(model->handle());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.addBindValue(values.at(i));
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(model->handle());
        if (!q.prepare(sql))
            return false;
        for (int i = 0; i < values.size(); ++i)
            q.addBindValue(values.at(i));
        const bool ok = q.exec();
        if (!ok)
            qWarning() << sql << q.lastError().text();
        return ok;
    }

    QTemporaryDir home;
    std::unique_ptr<RecordModel> model;
};
