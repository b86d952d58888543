// The lookup-table update against the test project server when the reply of a table carries no rows:
// that table is kept and not recorded as up to date, the update goes on with the other tables, and the
// next update asks for it again.
#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "ModelFixture.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

class TstLookupUpdate : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    testutils::TestServer server;
    DizEvents events;

    // The tables asked for with getDeco since the last clear, in order.
    QStringList asked()
    {
        QStringList tables;
        for (const QJsonValue r : server.requests("getDeco"))
            tables << r.toObject().value("params").toArray().at(0).toArray().at(1).toString();
        return tables;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.prepare());
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
    }

    void cleanupTestCase()
    {
        f.tearDown();
        server.stop();
        HttpClient::globalCleanup();
    }

    void replyWithoutRows()
    {
        QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema, server.address()));
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
        QVERIFY(f.exec("insert into deco_node_types(pkid,descr) values(9,'Palo')"));
        server.setReply("getDeco", QJsonObject{{"json", QJsonObject{{"other", 1}}}},
                        QJsonObject{{"table", "DECO_NODE_TYPES"}}, 1);
        DizServices services(f.model.get(), &events);

        QVERIFY(services.syncDecodes());
        QCOMPARE(asked(), (QStringList{"DECO_NODE_TYPES", "DECO_ROUTE_TYPES"}));
        QCOMPARE(f.scalar("select group_concat(descr) from deco_node_types").toString(), QString("Palo"));
        QCOMPARE(f.scalar("select count(*) from deco_updates where tablename='DECO_NODE_TYPES'").toInt(), 0);
        QCOMPARE(f.model->decoGet("DECO_ROUTE_TYPES").size(), 1);

        // The next update asks for that table alone, and its rows replace the old ones.
        server.clear();
        QVERIFY(services.syncDecodes());
        QCOMPARE(asked(), QStringList{"DECO_NODE_TYPES"});
        QCOMPARE(f.scalar("select group_concat(descr) from (select descr from deco_node_types order by pkid)")
                     .toString(),
                 QString("Pozzetto,Cameretta"));
        QCOMPARE(f.scalar("select count(*) from deco_updates where tablename='DECO_NODE_TYPES'").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstLookupUpdate)
#include "tst_lookupupdate.moc"
