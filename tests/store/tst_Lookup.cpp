// Lookup tables on a real database: replacement from the server's lists, freshness, readers.
#include "ModelFixture.h"
#include "TestLimit.h"

#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// A fixed moment in whole seconds, so the stored text can be checked exactly as 2024-03-01
// 10:20:30. Tests make a newer list by adding seconds or days to it.
const QDateTime serverDate(QDate(2024, 3, 1), QTime(10, 20, 30));

// Takes one field out of each row in row order, so comparing the result also checks the number of
// rows and their order. A row without the key adds an empty text instead of being dropped.
QStringList descrs(const QVariantList& rows, const char* key = "descr")
{
    QStringList list;
    for (const QVariant& r : rows)
        list << r.toMap().value(key).toString();
    return list;
}

} // namespace

// Feeds JSON replies to decoInsert as a download would, then checks the outcome through the
// model's readers, or with direct SQL where a reader would hide a difference such as NULL against
// empty text. Two things must change together on a good reply and stay put on a bad one: the rows
// of the lookup table and its date in deco_updates, which decoMustUpdate compares with the
// server's date. init gives each test a fresh fixture, so a test loads the lists it needs itself.
// The last two tests cover transactions, across threads and inside a caller's own.
class TestLookup : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Runs a counting query. A statement that fails or gives no row returns -1, so it can't pass
    // for a real count of 0, which several tests expect.
    int count(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // Qt Test calls init and cleanup around each test function and again around each row of its
    // data table, so a trigger or list from one case doesn't reach the next.
    void init() { QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema)); }
    void cleanup() { f.tearDown(); }

    void insertAndRead()
    {
        // The reply lists id 2 before id 1 and the rows come back as 1, 2, so the order is the
        // reader's and not the reply's. Ids and texts sort alike here, so the data doesn't tell
        // which of them is used.
        QVERIFY(f.model->decoInsert("DECO_ROUTE_PROP", serverDate,
                                    R"({"deco":[{"id":2,"descr":"TELECOM"},{"id":1,"descr":"COMUNE"}]})"));
        const QVariantList rows = f.model->decoGet("DECO_ROUTE_PROP");
        QCOMPARE(descrs(rows), (QStringList{"COMUNE", "TELECOM"}));
        const QVariantMap first = rows.first().toMap();
        QCOMPARE(first.value("pkid").toInt(), 1);
        // The key must be in the map although this table has no attr1 column. A missing key would
        // also read as empty text, so its presence is checked by itself.
        QVERIFY(first.contains("attr1"));
        QCOMPARE(first.value("attr1").toString(), QString(""));

        // The lower-case name finds the list stored under the upper-case one. An id that isn't in
        // the list (9) gives the caller's default. The search by text takes a LIKE pattern: %LEC%
        // matches TELECOM and returns 2, and no match returns 0.
        QCOMPARE(f.model->decoValue("deco_route_prop", 2, "?", true), QString("TELECOM"));
        QCOMPARE(f.model->decoValue("deco_route_prop", 9, "?", false), QString("?"));
        QCOMPARE(f.model->getDecodePkid("deco_route_prop", "%LEC%"), 2);
        QCOMPARE(f.model->getDecodePkid("deco_route_prop", "%NONE%"), 0);

        // A new list replaces the old one wholesale.
        QVERIFY(f.model->decoInsert("DECO_ROUTE_PROP", serverDate, R"({"deco":[{"id":7,"descr":"ALTRO"}]})"));
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_PROP")), (QStringList{"ALTRO"}));
    }

    void routeTypesCarryAttr1()
    {
        // Four forms of attr1: a text, an explicit null, no key at all and a number. The text is
        // kept; the other three are stored as NULL.
        QVERIFY(f.model->decoInsert(
            "DECO_ROUTE_TYPES", serverDate,
            R"({"deco":[{"id":1,"descr":"A","attr1":"AEREO"},{"id":2,"descr":"B","attr1":null},)"
            R"({"id":3,"descr":"C"},{"id":4,"descr":"D","attr1":5}]})"));
        const QVariantList rows = f.model->decoGet("DECO_ROUTE_TYPES");
        QCOMPARE(descrs(rows, "attr1"), (QStringList{"AEREO", "", "", ""}));
        QSqlQuery q(f.model->handle());
        // The reader shows NULL as empty text, so the table itself is asked for the three NULLs.
        QVERIFY(q.exec("select count(*) from deco_route_types where attr1 is null") && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    void freshness()
    {
        // With no date recorded the table must be updated. An empty list still records its date,
        // after which the same date needs nothing and a date one second later asks again.
        QVERIFY(f.model->decoMustUpdate("DECO_NODE_TYPES", serverDate));
        QVERIFY(f.model->decoInsert("DECO_NODE_TYPES", serverDate, R"({"deco":[]})"));
        QVERIFY(!f.model->decoMustUpdate("DECO_NODE_TYPES", serverDate));
        QVERIFY(f.model->decoMustUpdate("DECO_NODE_TYPES", serverDate.addSecs(1)));
        // The key is the name as the download passes it.
        QCOMPARE(count("select count(*) from deco_updates where tablename='DECO_NODE_TYPES' and "
                       "dt_update='2024-03-01 10:20:30'"),
                 1);
    }

    // A reply without its rows is no answer: the table stays as it was and is not recorded as up to
    // date, so the next update asks again; the update itself goes on.
    void replyWithoutRowsKeepsTable()
    {
        QVERIFY(f.model->decoInsert("DECO_ROUTE_POSA", serverDate, R"({"deco":[{"id":1,"descr":"X"}]})"));
        QVERIFY(f.model->decoInsert("DECO_ROUTE_POSA", serverDate.addDays(1), R"({"other":1})"));
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_POSA")), (QStringList{"X"}));
        // The recorded date is still that of the first reply: the day after counts as newer, the
        // first day doesn't.
        QVERIFY(f.model->decoMustUpdate("DECO_ROUTE_POSA", serverDate.addDays(1)));
        QVERIFY(!f.model->decoMustUpdate("DECO_ROUTE_POSA", serverDate));
        // The same for a table that was never loaded: the call succeeds, yet no date row is
        // created.
        QVERIFY(f.model->decoInsert("DECO_ROUTE_PAVI", serverDate, R"({})"));
        QVERIFY(f.model->decoMustUpdate("DECO_ROUTE_PAVI", serverDate));
        QCOMPARE(count("select count(*) from deco_updates where tablename='DECO_ROUTE_PAVI'"), 0);

        // An empty list is a list: the table is emptied.
        QVERIFY(f.model->decoInsert("DECO_ROUTE_POSA", serverDate.addDays(2), R"({"deco":[]})"));
        QVERIFY(f.model->decoGet("DECO_ROUTE_POSA").isEmpty());
        QVERIFY(!f.model->decoMustUpdate("DECO_ROUTE_POSA", serverDate.addDays(2)));
    }

    // The first three replies fail as a whole. The last two put a good row, id 6, before the bad
    // one, so a row already written has to be undone as well.
    void badReplies_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not JSON") << "{\"deco\":[";
        QTest::newRow("array root") << "[1,2]";
        QTest::newRow("deco not an array") << R"({"deco":{"id":1}})";
        QTest::newRow("row not an object") << R"({"deco":[{"id":6,"descr":"NEW"},3]})";
        QTest::newRow("row the database refuses")
            << R"({"deco":[{"id":6,"descr":"NEW"},{"id":5,"descr":"X"}]})";
    }

    // A reply of the wrong shape, or a row that cannot be stored, changes nothing.
    void badReplies()
    {
        QFETCH(QString, json);
        QVERIFY(
            f.model->decoInsert("DECO_ROUTE_STATUS", serverDate, R"({"deco":[{"id":1,"descr":"PERVIA"}]})"));
        // Row 5 cannot be stored.
        QSqlQuery q(f.model->handle());
        // The trigger is made after the first list is in, and refuses id 5 alone. In SQLite,
        // raise(abort) undoes just the failing statement, so the earlier delete and row 6 would
        // stay unless decoInsert undoes them itself.
        QVERIFY(q.exec("create trigger no_new before insert on deco_route_status when new.pkid=5 "
                       "begin select raise(abort, 'refused'); end"));
        // The date is a day later than the good list's, so the decoMustUpdate check below would
        // notice if the failed reply had been recorded.
        QVERIFY(!f.model->decoInsert("DECO_ROUTE_STATUS", serverDate.addDays(1), json));
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_STATUS")), (QStringList{"PERVIA"}));
        QVERIFY(f.model->decoMustUpdate("DECO_ROUTE_STATUS", serverDate.addDays(1)));
        // No transaction was left open.
        QVERIFY(f.model->transaction());
        QVERIFY(f.model->rollback());
    }

    void fieldTypes()
    {
        QVERIFY(f.model->decoInsert(
            "DECO_PNI_TYPES", serverDate,
            R"({"deco":[{"id":1.5,"descr":"half"},{"id":"2","descr":7},{"id":3,"descr":"ok"}]})"));
        QSqlQuery q(f.model->handle());
        QVERIFY(q.exec("select pkid, descr from deco_pni_types order by pkid"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + ":" + q.value(1).toString();
        // Not an integral number: 0 (the second row with 0 replaces the first); not a string: empty.
        QCOMPARE(rows, (QStringList{"0:", "3:ok"}));
    }

    // nodes is a real table, so being in the database isn't enough to be accepted. The second name
    // starts with a valid one, so checking just the beginning would let it through.
    void unknownTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("survey table") << "nodes";
        QTest::newRow("injection") << "deco_route_prop; drop table nodes";
        QTest::newRow("empty") << "";
    }

    void unknownTables()
    {
        QFETCH(QString, name);
        // The JSON is well formed, so the name is the one reason to refuse it. The readers answer
        // as for an empty table: no rows, the default text, and 0 even for the pattern % that
        // matches any text.
        QVERIFY(!f.model->decoInsert(name, serverDate, R"({"deco":[]})"));
        QVERIFY(f.model->decoGet(name).isEmpty());
        QCOMPARE(f.model->decoValue(name, 1, "dflt", true), QString("dflt"));
        QCOMPARE(f.model->getDecodePkid(name, "%"), 0);
        QCOMPARE(count("select count(*) from sqlite_master where name='nodes'"), 1);
        QCOMPARE(count("select count(*) from deco_updates"), 0);
    }

    void tableNameLetterCase()
    {
        QVERIFY(
            f.model->decoInsert("deco_route_pavi", serverDate, R"({"deco":[{"id":1,"descr":"ASFALTO"}]})"));
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_PAVI")), (QStringList{"ASFALTO"}));
    }

    void regionsAndProvinces()
    {
        // The server's descr is stored as deno. A row without "used" counts as used, while
        // "used":0 takes it out of the filtered list, so getRegioni(true) returns PIEMONTE and
        // drops LIGURIA.
        QVERIFY(f.model->decoInsert("REGIONI", serverDate,
                                    R"({"deco":[{"id":1,"code":"01","descr":"PIEMONTE"},)"
                                    R"({"id":2,"code":"02","descr":"LIGURIA","used":0}]})"));
        QVERIFY(
            f.model->decoInsert("PROVINCE", serverDate,
                                R"({"deco":[{"id":10,"code":"001","descr":"TORINO","regi":1,"sigla":"TO"},)"
                                R"({"id":11,"code":"002","descr":"ASTI","regi":1,"sigla":"AT","used":0},)"
                                R"({"id":12,"code":"003","descr":"NOVARA","regi":1,"sigla":"TO"}]})"));

        QCOMPARE(descrs(f.model->getRegioni(false), "deno"), (QStringList{"LIGURIA", "PIEMONTE"}));
        const QVariantList used = f.model->getRegioni(true);
        QCOMPARE(descrs(used, "deno"), (QStringList{"PIEMONTE"}));
        QCOMPARE(used.first().toMap().value("code").toString(), QString("01"));

        // Same sigla: the later row replaced the earlier one.
        QCOMPARE(descrs(f.model->getProvince(1, false, false), "deno"), (QStringList{"ASTI", "NOVARA"}));
        // The second argument puts the QUALSIASI row first, and the third leaves out provinces
        // marked as not used, here ASTI.
        QCOMPARE(descrs(f.model->getProvince(1, true, true), "deno"), (QStringList{"QUALSIASI", "NOVARA"}));
        // Region 2 has no provinces, so the added row stands alone. The whole map is compared,
        // which also rules out further keys.
        const QVariantList any = f.model->getProvince(2, true, false);
        QCOMPARE(any.size(), 1);
        QCOMPARE(any.first().toMap(),
                 (QVariantMap{{"pkid", 0}, {"code", QString("XXXX")}, {"deno", QString("QUALSIASI")}}));
    }

    void groups()
    {
        QVERIFY(f.model->decoInsert(
            "GROUPS", serverDate,
            R"({"deco":[{"groupid":"G2","descr":"Rilievo"},{"groupid":"G1","descr":"Admin"}]})"));
        const QVariantList rows = f.model->getGroups();
        QCOMPARE(descrs(rows), (QStringList{"Admin", "Rilievo"}));
        QCOMPARE(rows.first().toMap().value("groupid").toString(), QString("G1"));
    }

    // A job thread's transaction runs locked operations; a locked reader on another thread waits
    // for the commit (no deadlock between the store mutex and the transaction) and then sees it.
    void lockedReaderWaitsForJobTransaction()
    {
        // Both semaphores start at 0, so each acquire blocks until the other thread releases. They
        // fix the order: the job writes inside its transaction, the reader queues, then the job
        // commits.
        QSemaphore inTransaction, mayCommit;
        bool jobOk = false;
        QThread* job = QThread::create([&] {
            jobOk =
                f.model->transaction() &&
                f.model->decoInsert("REGIONI", serverDate, R"({"deco":[{"id":1,"code":"01","descr":"A"}]})");
            // Released even when the insert failed; otherwise the test thread would block for good
            // in its acquire.
            inTransaction.release();
            mayCommit.acquire();
            jobOk = jobOk &&
                    f.model->decoInsert("GROUPS", serverDate, R"({"deco":[{"groupid":"G","descr":"g"}]})") &&
                    f.model->commit();
        });
        job->start();
        inTransaction.acquire();
        int regions = -1;
        QThread* reader = QThread::create([&] { regions = f.model->getRegioni(false).size(); });
        reader->start();
        // Waits until the reader is really queued at the gate. Without this step it might start
        // after the commit, and the test would pass without any waiting having taken place.
        QTRY_COMPARE_WITH_TIMEOUT(f.model->gate().waitingCount(), 1, testutils::untilTestLimit);
        mayCommit.release();
        // jobOk and regions are plain variables written by the threads, so they are read after
        // both threads have ended.
        QVERIFY(job->wait(testutils::untilTestLimit));
        QVERIFY(reader->wait(testutils::untilTestLimit));
        delete job;
        delete reader;
        QVERIFY(jobOk);
        QCOMPARE(regions, 1);
        QCOMPARE(f.model->getGroups().size(), 1);
    }

    // Inside a caller's transaction the table is still replaced whole or not at all, and the
    // caller's transaction goes on.
    void insideCallersTransaction()
    {
        QVERIFY(
            f.model->decoInsert("DECO_ROUTE_STATUS", serverDate, R"({"deco":[{"id":1,"descr":"PERVIA"}]})"));
        QVERIFY(f.model->transaction());
        // Row 2 is valid and row 7 isn't an object, so the replacement fails half way. It must be
        // undone without a full rollback, which would end the caller's transaction too. The insert
        // and commit that follow show that it is still open.
        QVERIFY(
            !f.model->decoInsert("DECO_ROUTE_STATUS", serverDate, R"({"deco":[{"id":2,"descr":"X"},7]})"));
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_STATUS")), (QStringList{"PERVIA"}));
        QVERIFY(f.model->decoInsert("DECO_ROUTE_PROP", serverDate, R"({"deco":[{"id":2,"descr":"Y"}]})"));
        QVERIFY(f.model->commit());
        QCOMPARE(descrs(f.model->decoGet("DECO_ROUTE_PROP")), (QStringList{"Y"}));
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc output is included here because
// the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLookup)
#include "tst_Lookup.moc"
