// The local record of the current project (net_reference) on a real database file.

#include "ModelFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Runs the model's three calls on the current project, describe, change status and change edit
// mode, against the net_reference table in a real database. Before each test the fixture sets up
// the schema with no project in it, and the tests that need a project insert a row themselves.
// Results are checked in the returned map or by reading the row back with plain SQL, so a change
// is judged by what reached the table.
class TstProjectRecord : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;

    void exec(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
    // Gives an empty list when the query fails or the table has no row, which can't equal a
    // four-value expectation.
    QVariantList row()
    {
        QSqlQuery q(f.model->handle());
        if (!q.exec("select descr,status,has_updates,editmode from net_reference") || !q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
    }

private slots:
    void init() { QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema)); }
    void cleanup() { f.tearDown(); }

    void describeWithoutProject()
    {
        const QVariantMap map = f.model->describeCurrentProject();
        // QVariantMap keeps its keys sorted, so the expected names stand in alphabetical order.
        QCOMPARE(map.keys(), (QStringList{"descr", "editmode", "has_updates", "status", "workmode"}));
        for (const QVariant& v : map)
            QCOMPARE(v, QVariant("Non definito"));
    }

    void describeProject()
    {
        exec("insert into net_reference (pkid,code,descr,dt_load,workmode,status,has_updates,editmode) "
             "values (12,'P12','Via Po','2020-01-01 00:00:00',4,1,1,1)");
        const QVariantMap map = f.model->describeCurrentProject();
        QCOMPARE(map.value("descr"), QVariant("Via Po"));
        QCOMPARE(map.value("workmode"), QVariant(4));
        QCOMPARE(map.value("status"), QVariant(1));
        QCOMPARE(map.value("has_updates"), QVariant(1));
        QCOMPARE(map.value("editmode"), QVariant(1));
    }

    void changeStatus_data()
    {
        QTest::addColumn<QString>("descr");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QVariantList>("expected");
        // The row starts with status 2 and has_updates 1. A null description leaves "Via Po" as it
        // is, while status goes from 2 to 1.
        QTest::newRow("set here: description kept, waits for upload")
            << QString() << 1 << false << QVariantList{"Via Po", 1, 1, 0};
        // Here has_updates drops from 1 to 0, and the quotes in the text must reach the column
        // unchanged.
        QTest::newRow("from the server: description stored, nothing to upload")
            << QString("Via Po \"nord\"") << 0 << true << QVariantList{"Via Po \"nord\"", 0, 0, 0};
    }

    void changeStatus()
    {
        QFETCH(QString, descr);
        QFETCH(int, status);
        QFETCH(bool, fromServer);
        QFETCH(QVariantList, expected);
        exec("insert into net_reference (pkid,code,descr,dt_load,status,has_updates) "
             "values (12,'P12','Via Po','2020-01-01 00:00:00',2,1)");
        QVERIFY(f.model->changeProjectStatus(descr, status, fromServer));
        QCOMPARE(row(), expected);
    }

    void changeEditMode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("onlyClosed");
        QTest::addColumn<int>("editmode");
        // Edit mode 1 is asked for on a row holding 0: with onlyClosed set, status 1 keeps 0 and
        // status 2 takes 1.
        QTest::newRow("only closed, project in survey") << 1 << true << 0;
        QTest::newRow("only closed, project closed") << 2 << true << 1;
        QTest::newRow("any project") << 0 << false << 1;
    }

    void changeEditMode()
    {
        QFETCH(int, status);
        QFETCH(bool, onlyClosed);
        QFETCH(int, editmode);
        exec(QString("insert into net_reference (pkid,code,descr,dt_load,status,editmode) "
                     "values (12,'P12','Via Po','2020-01-01 00:00:00',%1,0)")
                 .arg(status));
        // The call succeeds even when onlyClosed leaves the row unchanged, as in the first case.
        QVERIFY(f.model->changeProjectEditMode(1, onlyClosed));
        QCOMPARE(row().value(3).toInt(), editmode);
    }

    void failuresAreReported()
    {
        // Without the table each of the three calls hits a database error; init sets up the schema
        // again for the next test.
        exec("drop table net_reference");
        // The expected message has to be announced before the call that logs it, and the test
        // fails if it never comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::changeProjectStatus Db error: "));
        QVERIFY(!f.model->changeProjectStatus("x", 1, false));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::changeProjectEditMode Db error: "));
        QVERIFY(!f.model->changeProjectEditMode(1, true));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::describeCurrentProject Db error: "));
        QCOMPARE(f.model->describeCurrentProject().value("descr"), QVariant("Non definito"));
    }
};

QTEST_GUILESS_MAIN(TstProjectRecord)
#include "tst_projectrecord.moc"
