#pragma once
// What the benchmarks against the test project server share: a data model whose connection they
// read, the server started with a generated project, and the reference's rows read back and
// bulk-inserted.
#include "HttpClient.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <cstdio>
#include <functional>
#include <vector>

namespace serverbench {

class BenchModel : public VivIvodo
{
public:
    explicit BenchModel(const QString& server) : VivIvodo("VINDO", nullptr, server) {}
    QSqlDatabase& handle() { return db; }
};

// A scratch home, and the test server holding a generated project of `rows` nodes, segments and
// details, trusted by the curl client.
inline bool startServer(const QTemporaryDir& home, testutils::TestServer& server, int project, int rows)
{
    if (!home.isValid())
        return false;
    testutils::useTemporaryHome(home.path());
    qputenv("KPX_SOURCE_DIR", KPX_SOURCE_DIR);
    HttpClient::globalInit();
    std::printf("starting the test server and generating the project...\n");
    return server.start("server.json") && server.trustForCurl(HttpClient::caBundleFile()) &&
           server.generateProject(project, rows, rows, rows);
}

// A table's rows, pkid left out, ready for the reference's inserts.
struct TableRows
{
    QString insert;
    std::vector<QVariantList> rows;
};

// The rows of `table` that `keep` takes (all of them without it).
inline bool readRows(QSqlDatabase& db, const char* table, TableRows& out,
                     const std::function<bool(const QSqlQuery&)>& keep = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString("select * from %1").arg(table)))
        return false;
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) {
        if (q.record().fieldName(i) != "pkid")
            names << q.record().fieldName(i);
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << "?";
    out.insert = QString("insert into %1(%2) values(%3)").arg(table, names.join(','), marks.join(','));
    while (q.next()) {
        if (keep && !keep(q))
            continue;
        QVariantList row;
        for (const QString& n : names)
            row << q.value(n);
        out.rows.push_back(row);
    }
    return true;
}

// Every row inserted in one transaction; the first error's text, empty when all went in.
inline QString insertRows(QSqlDatabase& db, const std::vector<TableRows>& tables)
{
    QString failed;
    db.transaction();
    for (const TableRows& t : tables) {
        QSqlQuery q(db);
        q.prepare(t.insert);
        for (const QVariantList& row : t.rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row.at(i));
            if (!q.exec() && failed.isEmpty())
                failed = q.lastError().text();
        }
    }
    db.commit();
    return failed;
}

} // namespace serverbench
