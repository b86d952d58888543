#pragma once
// The data model on a survey database of its own, in a private home folder, as the store and
// synchronisation tests use it. Each test gets a new model on a new file, started as far as it
// needs: closed, open on an empty file, with the schema, or with the schema and the installation
// prefix "ab". The schema is made once per test program and copied for the tests after.

#include "TestLimit.h"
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

namespace testutils {

// The data model with the protected parts the tests look at.
class TestModel : public VivIvodo
{
public:
    // server ("https://host:port") is the project server the model talks to.
    explicit TestModel(const QString& server = QString()) : VivIvodo("VINDO", nullptr, server) {}
    QSqlDatabase& handle() { return db; }
    SpatialIndex& index() { return spatialIndex; }
    DbConnectionGate& gate() { return connectionGate(); }

    // Whether another thread can take the store now: no operation left it held.
    bool storeFree()
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        QThread* probe = QThread::create([this, taken] {
            lockDb("probe");
            unlockDb();
            *taken = true;
        });
        probe->start();
        if (!probe->wait(testutils::untilTestLimit))
            return false; // the probe stays blocked: leak it rather than destroy a running thread
        delete probe;
        return *taken;
    }
};

class ModelFixture
{
public:
    enum class Start
    {
        Closed, // the model only; its database is not opened
        Empty,  // open on an empty file
        Schema, // open, with every table
        Seeded  // open, with every table and the installation prefix "ab"
    };

    // The private home and the application's names, for the whole test program. setUp does it
    // too; a test calls it first when something needs the home before the first model.
    bool prepare()
    {
        if (!home.isValid())
            return false;
        if (!prepared) {
            useTemporaryHome(home.path());
            QCoreApplication::setOrganizationName("morak");
            QCoreApplication::setApplicationName("vindo");
            prepared = true;
        }
        return true;
    }

    // A new model on a new database file; server as for TestModel.
    bool setUp(Start start = Start::Seeded, const QString& server = QString())
    {
        if (!prepare())
            return false;
        model.reset();
        QDir(dataFolder()).removeRecursively();
        if (start == Start::Schema || start == Start::Seeded) {
            const QString pristine =
                home.filePath(start == Start::Seeded ? "pristine-seeded.db" : "pristine-schema.db");
            if (!QFile::exists(pristine)) {
                model.reset(new TestModel);
                // The copy is a file of the test's, read back from memory: its many statements need no
                // flush to the disk each, which on a busy disk would take seconds.
                if (!model->openDb() || !QSqlQuery(model->handle()).exec("pragma synchronous=off") ||
                    !model->createDbStructure() || (start == Start::Seeded && !model->setSeed("ab")))
                    return false;
                // Closing the only connection writes everything into the file itself.
                model.reset();
                if (!QFile::copy(dataFolder() + "/main.db", pristine))
                    return false;
            } else if (!QDir().mkpath(dataFolder()) || !QFile::copy(pristine, dataFolder() + "/main.db")) {
                return false;
            }
        }
        model.reset(new TestModel(server));
        if (start == Start::Closed)
            return true;
        if (!model->openDb())
            return false;
        return start != Start::Seeded || model->getSeed() == "ab";
    }

    void tearDown() { model.reset(); }

    QString dataFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

    // The first value of a statement on the model's connection; invalid when there is none.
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
        if (!q.prepare(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            q.addBindValue(values.at(i));
        const bool ok = q.exec();
        if (!ok)
            qWarning() << sql << q.lastError().text();
        return ok;
    }

    QTemporaryDir home;
    std::unique_ptr<TestModel> model;

private:
    bool prepared = false;
};

} // namespace testutils
