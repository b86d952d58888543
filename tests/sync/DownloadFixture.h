#pragma once
// The downloads' tests: the test project server over real TLS, and a data model on a fresh survey
// database file in a private home folder whose current project is the server's project 57, with the
// synchronisation service on both.

#include "DizEvents.h"
#include "DizServices.h"
#include "LogCapture.h"
#include "ModelFixture.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <memory>

namespace downloads {

using testutils::LogCapture;

using Model = testutils::TestModel;

class Services : public DizServices
{
public:
    using DizServices::DizServices;
    int headPkid() const { return pniHeadPkid; }
    QString headLoadDate() const { return pniHeadLoadDate; }
};

class Fixture : public testutils::ModelFixture
{
public:
    static constexpr int project = 57;

    // Once per test program: the private home, libcurl and the server with its fixture.
    bool start(const QString& fixture = "server.json")
    {
        if (!prepare())
            return false;
        HttpClient::globalInit();
        return server.start(fixture) && server.trustForCurl(HttpClient::caBundleFile());
    }

    void stop()
    {
        services.reset();
        tearDown();
        HttpClient::globalCleanup();
    }

    // Before each test: a fresh database, the data model and the service.
    bool freshDatabase()
    {
        services.reset();
        server.reset();
        // A new database comes with a new data folder: the bundle must trust the test authority again.
        if (!setUp(Start::Seeded, server.address()) || !server.trustForCurl(HttpClient::caBundleFile()))
            return false;
        // The project on the device is the server's project 57; the rebuild of the index reads it.
        if (!exec("insert into net_reference(pkid,code,descr,dt_load) values(?,'PRJ57','Via Roma',"
                  "'2024-01-05 08:00:00')",
                  {project}))
            return false;
        model->refreshSpatialIndex(0);
        services.reset(new Services(model.get(), &events));
        return model->getCurrentNetProject() == project;
    }

    // Every column of the rows the statement selects, by column name; an empty list when none.
    QList<QVariantMap> rows(const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantMap> out;
        QSqlQuery q(model->handle());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.addBindValue(values.at(i));
        if (!q.exec())
            return out;
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            out << row;
        }
        return out;
    }

    // The tables' whole content as text, to tell whether anything changed.
    QStringList snapshot(const QStringList& tables)
    {
        QStringList out;
        for (const QString& table : tables) {
            for (const QVariantMap& row : rows(QString("select * from %1 order by rowid").arg(table))) {
                QStringList values;
                for (auto it = row.begin(); it != row.end(); ++it)
                    values << it.key() + "=" + (it.value().isNull() ? "NULL" : it.value().toString());
                out << table + ": " + values.join(", ");
            }
        }
        return out;
    }

    // The requests since the last reset, as "/path?query", without the discovery's.
    QStringList requests()
    {
        QStringList out;
        for (const QString& a : server.addresses()) {
            if (!a.contains("/ver?"))
                out << a;
        }
        return out;
    }

    testutils::TestServer server;
    DizEvents events;
    std::unique_ptr<Services> services;
};

} // namespace downloads
