// Parcel owners against the test project server over real TLS: the exact requests of the three calls,
// the conversation with and without a round on the cadastral service, the failure of each reply, an
// import that fails for one parcel and is retried, and the owner lists and clipboard text of the screens.
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using testutils::TestServer;

namespace {

class OwnersModel : public VivIvodo
{
public:
    explicit OwnersModel(const QString& server) : VivIvodo("VINDO", nullptr, server) {}
    QSqlDatabase& handle() { return db; }
    kpx::DownloadManager& manager() { return downloadManager; }
};

QJsonObject json(const QJsonObject& o)
{
    return QJsonObject{{"json", o}};
}

QJsonArray ownerRow(int pkid, double percentage, const QString& cf, const QString& name)
{
    return QJsonArray{pkid, percentage, cf, name, "", "proprietario"};
}

} // namespace

class TstOwners : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;
    TestServer server;
    std::unique_ptr<OwnersModel> model;

    bool exec(const QString& sql)
    {
        QSqlQuery q(model->handle());
        if (q.exec(sql))
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }
    QVariant scalar(const QString& sql, const QVariant& value = QVariant())
    {
        QSqlQuery q(model->handle());
        q.prepare(sql);
        if (value.isValid())
            q.addBindValue(value);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    // Owner ids stored for a parcel, in id order.
    QList<int> ownerIds(int parcel)
    {
        QList<int> ids;
        QSqlQuery q(model->handle());
        q.prepare("select pkid from owners where pkid_par=? order by pkid");
        q.addBindValue(parcel);
        q.exec();
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    int asked(int parcel) { return scalar("select asked from parcels where pkid=?", parcel).toInt(); }

    // Runs the conversation as the owners screen does; the messages of the signals in order.
    QStringList converse()
    {
        QStringList messages;
        bool finished = false;
        QMetaObject::Connection a = connect(model.get(), &VivIvodo::prepareOwnersDone, this,
                                            [&](bool ok, bool doCalc, QString message) {
                                                messages << message;
                                                if (ok && doCalc)
                                                    model->fetchOwners();
                                                else if (ok)
                                                    model->getOwners();
                                                else
                                                    finished = true;
                                            });
        QMetaObject::Connection b =
            connect(model.get(), &VivIvodo::fetchOwnersDone, this, [&](bool ok, QString message) {
                messages << message;
                if (ok)
                    model->getOwners();
                else
                    finished = true;
            });
        QMetaObject::Connection c =
            connect(model.get(), &VivIvodo::getOwnersDone, this, [&](bool ok, QString message) {
                messages << message + (ok ? "" : " (failed)");
                finished = true;
            });
        model->prepareOwners();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, testutils::untilTestLimit); }();
        disconnect(a);
        disconnect(b);
        disconnect(c);
        return messages;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        QVERIFY(server.start("owners.json"));
        server.trustForQt();
        model = std::make_unique<OwnersModel>(server.address());
        QVERIFY(model->openDb());
        QVERIFY(model->createDbStructure());
    }
    void cleanupTestCase() { model.reset(); }

    // Parcels 5001 and 5002 never asked, 5003 asked before with its owner stored; the chosen list
    // also names 9999, which has no row.
    void init()
    {
        server.reset();
        QVERIFY(exec("delete from owners"));
        QVERIFY(exec("delete from parcels"));
        QVERIFY(exec(
            "insert into parcels(pkid,comune,sezione,foglio,numero,geom,xmin,ymin,xmax,ymax,asked) values"
            "(5001,'Cuneo','A','12','345',x'00',0,0,1,1,0),"
            "(5002,'Cuneo','-','12','346',x'00',0,0,1,1,0),"
            "(5003,'Boves','-','3','17',x'00',0,0,1,1,1)"));
        QVERIFY(exec("insert into owners(pkid,pkid_par,percentage,cf,name,sub,type) values"
                     "(7004,5003,100,'VRDGPP70C03D205Z','Verdi Giuseppe','','proprietario')"));
        model->parcelIds = {5001, 9999, 5002, 5003};
    }

    void conversation_data()
    {
        QTest::addColumn<int>("todo");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("cadastralRound");
        QTest::newRow("parcels still to look up: a round on the cadastral service first")
            << 2 << QStringList{"interrogo sister", "leggo proprietari", "Operazione conclusa"} << true;
        QTest::newRow("nothing to look up: owners read at once")
            << 0 << QStringList{"leggo proprietari", "Operazione conclusa"} << false;
    }
    void conversation()
    {
        QFETCH(int, todo);
        QFETCH(QStringList, messages);
        QFETCH(bool, cadastralRound);
        server.setJson("askOwners", QJsonObject{{"todo", todo}});

        QCOMPARE(converse(), messages);

        // Every id chosen is announced; only the stored parcels never asked are downloaded.
        const QJsonArray ask = server.requests("askOwners");
        QVERIFY(!ask.isEmpty());
        const QJsonObject askRequest = ask.last().toObject();
        QCOMPARE(askRequest.value("method").toString(), QString("POST"));
        QCOMPARE(askRequest.value("path").toString(), QString("/tessa/services/vindo/askOwners"));
        QCOMPARE(askRequest.value("query").toString(), QString());
        QCOMPARE(askRequest.value("headers").toObject().value("content-type").toString(),
                 QString("application/json"));
        QCOMPARE(TestServer::bodyOf(askRequest), QByteArray(R"({"parcels": [5001,9999,5002,5003]})"));

        const QJsonArray fetch = server.requests("fetchPropBatch");
        QCOMPARE(!fetch.isEmpty(), cadastralRound);
        if (cadastralRound) {
            const QJsonObject f = fetch.last().toObject();
            QCOMPARE(f.value("method").toString(), QString("GET"));
            QCOMPARE(f.value("path").toString(), QString("/tessa/services/sister/fetchPropBatch"));
            QCOMPARE(f.value("query").toString(), QString());
        }

        const QJsonObject get = server.requests("getOwners").last().toObject();
        QCOMPARE(get.value("path").toString(), QString("/tessa/services/vindo/getOwners"));
        QCOMPARE(TestServer::bodyOf(get), QByteArray(R"({"parcels": [5001,5002]})"));

        QCOMPARE(ownerIds(5001), QList<int>({7001, 7002}));
        QCOMPARE(ownerIds(5002), QList<int>({7003}));
        QCOMPARE(ownerIds(5003), QList<int>({7004}));
        QCOMPARE(asked(5001), 1);
        QCOMPARE(asked(5002), 1);
        KPX_COMPARE_FUZZY(scalar("select percentage from owners where pkid=7001").toDouble(), 33.3333333,
                          1e-9);

        // A second query asks the server for nothing more.
        server.clear();
        QCOMPARE(converse().last(), QString("Operazione conclusa"));
        QCOMPARE(TestServer::bodyOf(server.requests("getOwners").last().toObject()),
                 QByteArray(R"({"parcels": []})"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("todo");
        QTest::addColumn<QStringList>("messages");
        const QString listError = "errore lista particelle";
        QTest::newRow("askOwners: status 500")
            << "askOwners" << QJsonObject{{"status", 500}, {"body", "boom"}} << 0 << QStringList{listError};
        QTest::newRow("askOwners: no todo")
            << "askOwners" << json({{"status", "ok"}}) << 0 << QStringList{listError};
        QTest::newRow("askOwners: not JSON")
            << "askOwners" << QJsonObject{{"body", "todo=3"}} << 0 << QStringList{listError};
        QTest::newRow("fetchPropBatch: status KO") << "fetchPropBatch" << json({{"status", "KO"}}) << 1
                                                   << QStringList{"interrogo sister", "errore sister"};
        QTest::newRow("fetchPropBatch: status 500")
            << "fetchPropBatch" << QJsonObject{{"status", 500}, {"json", QJsonObject{{"status", "ok"}}}} << 1
            << QStringList{"interrogo sister", "errore sister"};
        QTest::newRow("getOwners: status 500") << "getOwners" << QJsonObject{{"status", 500}} << 0
                                               << QStringList{"leggo proprietari", "errore server (failed)"};
        QTest::newRow("getOwners: not JSON") << "getOwners" << QJsonObject{{"body", "<html>"}} << 0
                                             << QStringList{"leggo proprietari", "errore server (failed)"};
        QTest::newRow("getOwners: no owners member")
            << "getOwners" << json({{"status", "ok"}}) << 0
            << QStringList{"leggo proprietari", "errore server (failed)"};
        // The whole time of a request is lowered for the test to 1.5 s.
        QTest::newRow("askOwners: dripping reply")
            << "askOwners" << QJsonObject{{"drip", 0.3}, {"body", R"({"todo": 0})"}} << 0
            << QStringList{listError};
        QTest::newRow("getOwners: empty owners list")
            << "getOwners" << json({{"owners", QJsonArray()}}) << 0
            << QStringList{"leggo proprietari", "Operazione conclusa"};
    }
    void failures()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        QFETCH(int, todo);
        QFETCH(QStringList, messages);
        if (endpoint != "askOwners")
            server.setJson("askOwners", QJsonObject{{"todo", todo}});
        server.setReply(endpoint, reply);
        model->manager().setLimits(0, {1 << 20, 1500});
        const auto restore =
            qScopeGuard([this] { model->manager().setLimits(0, kpx::DownloadManager::defaultReplyLimits); });

        QCOMPARE(converse(), messages);
        // Nothing was written and nothing marked asked.
        QCOMPARE(scalar("select count(*) from owners").toInt(), 1);
        QCOMPARE(asked(5001), 0);
        QCOMPARE(asked(5002), 0);
    }

    // One parcel of the reply cannot be stored: that parcel keeps nothing and stays unasked, the others
    // are stored; asking again then stores it.
    void failedImportIsRetried_data()
    {
        QTest::addColumn<QJsonArray>("badRows");
        QTest::newRow("the same owner id twice")
            << QJsonArray{ownerRow(7001, 50, "RSSMRA80A01D205X", "Rossi Mario"),
                          ownerRow(7001, 50, "BNCLRA82B41D205Y", "Bianchi Laura")};
        QTest::newRow("an owner row of three values")
            << QJsonArray{ownerRow(7001, 50, "RSSMRA80A01D205X", "Rossi Mario"), QJsonArray{7002, 50, "X"}};
        QTest::newRow("an owner id that is text")
            << QJsonArray{ownerRow(7001, 50, "RSSMRA80A01D205X", "Rossi Mario"),
                          QJsonArray{"7002", 50, "X", "Y", "", "proprietario"}};
    }
    void failedImportIsRetried()
    {
        QFETCH(QJsonArray, badRows);
        server.setJson("askOwners", QJsonObject{{"todo", 0}});
        const QJsonArray owners{
            QJsonObject{{"id", 5001}, {"data", badRows}},
            QJsonObject{{"id", 5002},
                        {"data", QJsonArray{ownerRow(7003, 100, "RSSMRA80A01D205X", "Rossi")}}}};
        server.setReply("getOwners", json({{"owners", owners}}), {}, 1);

        QCOMPARE(converse(), QStringList({"leggo proprietari", "errore server (failed)"}));
        QCOMPARE(ownerIds(5001), QList<int>());
        QCOMPARE(asked(5001), 0);
        QCOMPARE(ownerIds(5002), QList<int>({7003}));
        QCOMPARE(asked(5002), 1);

        QCOMPARE(converse(), QStringList({"leggo proprietari", "Operazione conclusa"}));
        QCOMPARE(TestServer::bodyOf(server.requests("getOwners").last().toObject()),
                 QByteArray(R"({"parcels": [5001]})"));
        QCOMPARE(ownerIds(5001), QList<int>({7001, 7002}));
        QCOMPARE(asked(5001), 1);
    }

    void otherRepliesStillReachTheStore()
    {
        // A login reply goes past the owner handlers to the store's own.
        QSignalSpy login(model.get(), &DBase::loginCompleted);
        model->doLogin("mario", "pw", "");
        QVERIFY(login.wait(testutils::untilTestLimit));
    }

    void lists()
    {
        QVERIFY(exec("insert into owners(pkid,pkid_par,percentage,cf,name,sub,type) values"
                     "(7001,5001,33.3333333,'RSSMRA80A01D205X','Rossi Mario','1','proprietario'),"
                     "(7002,5001,66.6666667,'BNCLRA82B41D205Y','Bianchi Laura','','usufruttuario'),"
                     "(7003,5002,100,'RSSMRA80A01D205X','Rossi Mario','','proprietario')"));
        QVERIFY(exec("update parcels set asked=1 where pkid=5001"));

        const QVariantList parcels = model->getSelectedParcels();
        QCOMPARE(parcels.size(), 3);
        const QVariantMap first = parcels.at(0).toMap();
        QCOMPARE(first.value("pkid").toInt(), 5001);
        QCOMPARE(first.value("label").toString(), QString("Cuneo/A - 12 - 345 (2 prop)"));
        QCOMPARE(first.value("owners").toInt(), 1);
        QCOMPARE(first.value("num").toInt(), 2);
        QCOMPARE(first.value("comune").toString(), QString("Cuneo"));
        QCOMPARE(first.value("sezione").toString(), QString("A"));
        QCOMPARE(first.value("foglio").toString(), QString("12"));
        QCOMPARE(first.value("numero").toString(), QString("345"));
        QCOMPARE(parcels.at(1).toMap().value("label").toString(), QString("Cuneo - 12 - 346 (1 prop)"));
        QCOMPARE(parcels.at(1).toMap().value("owners").toInt(), 0);
        QCOMPARE(parcels.at(2).toMap().value("pkid").toInt(), 5003);

        QSet<QString> unique;
        const QVariantList owners = model->getUniqueOwners();
        for (const QVariant& o : owners)
            unique << o.toMap().value("cf").toString() + " " + o.toMap().value("name").toString();
        QCOMPARE(owners.size(), 3);
        QCOMPARE(unique, QSet<QString>({"RSSMRA80A01D205X Rossi Mario", "BNCLRA82B41D205Y Bianchi Laura",
                                        "VRDGPP70C03D205Z Verdi Giuseppe"}));
        // Only the chosen parcels count.
        model->parcelIds = {5003};
        QCOMPARE(model->getUniqueOwners().size(), 1);

        const QVariantList part = model->getOwnersPart(5001);
        QCOMPARE(part.size(), 2);
        const QVariantMap rossi =
            part.at(0).toMap().value("cf") == "RSSMRA80A01D205X" ? part.at(0).toMap() : part.at(1).toMap();
        KPX_COMPARE_FUZZY(rossi.value("perc").toDouble(), 33.3333333, 1e-9);
        QCOMPARE(rossi.value("name").toString(), QString("Rossi Mario"));
        QCOMPARE(rossi.value("tipo").toString(), QString("proprietario"));
        QCOMPARE(rossi.value("sub").toString(), QString("1"));
        QVERIFY(model->getOwnersPart(5555).isEmpty());
    }

    void clipboard_data()
    {
        QTest::addColumn<int>("parcel");
        QTest::addColumn<QString>("text");
        QTest::newRow("section and a repeating percentage")
            << 5001
            << "Cuneo/A-12-345\tRSSMRA80A01D205X\tRossi Mario\t33,333\tproprietario\t1\n"
               "Cuneo/A-12-345\tBNCLRA82B41D205Y\tBianchi Laura\t66,667\tusufruttuario\t\n";
        QTest::newRow("no section, a whole percentage")
            << 5002 << "Cuneo-12-346\tRSSMRA80A01D205X\tRossi Mario\t100\tproprietario\t\n";
        QTest::newRow("owners of an unknown parcel") << 4242 << "PARTICELLA\tX\tY\t12,5\t\t\n";
        QTest::newRow("no owners: the clipboard is emptied") << 5555 << "";
    }
    void clipboard()
    {
        QFETCH(int, parcel);
        QFETCH(QString, text);
        QVERIFY(exec("insert into owners(pkid,pkid_par,percentage,cf,name,sub,type) values"
                     "(7001,5001,33.3333333,'RSSMRA80A01D205X','Rossi Mario','1','proprietario'),"
                     "(7002,5001,66.6666667,'BNCLRA82B41D205Y','Bianchi Laura','','usufruttuario'),"
                     "(7003,5002,100,'RSSMRA80A01D205X','Rossi Mario','',  'proprietario'),"
                     "(7010,4242,12.5,'X','Y','','')"));
        QGuiApplication::clipboard()->setText("something else");
        model->getOwnersPartToClipboard(parcel);
        const QString copied = QGuiApplication::clipboard()->text();
        // The database gives the owners of a parcel in no promised order.
        QStringList got = copied.split('\n'), expected = text.split('\n');
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        QVERIFY(copied.isEmpty() || copied.endsWith('\n'));
    }
};

QTEST_MAIN(TstOwners)
#include "tst_owners.moc"
