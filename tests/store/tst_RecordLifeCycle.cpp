// Life-cycle statements of the editable survey tables, run on a real database.
#include "ModelFixture.h"
#include "RecordLifeCycle.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Runs the SQL that RecordLifeCycle supplies on a real schema and reads the outcome back with
// plain queries. Some of its help is text, a rule or condition that a test puts into its own
// statement; the rest are functions that run an update or a query themselves and return whether it
// worked. The state under test sits in a few columns: source for the kind of change, id_master for
// the server's id, bin_sent for a photo file. One database serves the whole run, so tests share it
// and must remove what init doesn't. The integer boxes at the end need no database.
class TestRecordLifeCycle : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Returns the first value of the first row. A failed query or an empty result gives a text
    // instead of a null, so an isNull check can't succeed just because the row is missing.
    QVariant value(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        if (!q.exec(sql) || !q.next())
            return QString("no row");
        return q.value(0).isNull() ? QVariant() : q.value(0);
    }
    // Logs the database's own message on failure, since QVERIFY would report no more than the
    // failed expression.
    bool exec(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning() << q.lastError().text();
        return ok;
    }

private slots:
    // The schema is created once for the run, not per test. A trigger, or rows in a table that
    // init leaves alone, would therefore reach later tests.
    void initTestCase() { QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema)); }
    void cleanupTestCase() { f.tearDown(); }

    // Runs before each test and each data row. The same codes are inserted again and again and are
    // unique, so leftovers would make those inserts fail. segment_photos isn't emptied here; the
    // test that uses it does that itself.
    void init()
    {
        QVERIFY(exec("delete from nodes"));
        QVERIFY(exec("delete from segment_details"));
        QVERIFY(exec("delete from node_photos"));
    }

    // The row names give the source codes: 0 project row, 1 added, 2 modified, 3 tombstone. A
    // given value of 0 or more replaces the old code whatever it was, so 2 with 0 given becomes 0.
    void changeRule_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("after");
        // given -1: an edit on the device, the rule applies.
        QTest::newRow("project row becomes modified") << 0 << -1 << 2;
        QTest::newRow("modified stays modified") << 2 << -1 << 2;
        QTest::newRow("added stays added") << 1 << -1 << 1;
        QTest::newRow("tombstone edited becomes added") << 3 << -1 << 1;
        QTest::newRow("server value kept") << 2 << 0 << 0;
        QTest::newRow("server tombstone kept") << 0 << 3 << 3;
    }

    void changeRule()
    {
        QFETCH(int, before);
        QFETCH(int, given);
        QFETCH(int, after);
        for (const char* table : {"nodes", "segment_details"}) {
            QVERIFY(exec(QString("delete from %1").arg(table)));
            // node_type is NOT NULL without a default, so a node needs one more value than a
            // segment detail.
            const QString insert = QString(table) == "nodes"
                                       ? "insert into nodes(code,node_type,source) values('C',1,%1)"
                                       : "insert into segment_details(code,source) values('C',%1)";
            QVERIFY(exec(insert.arg(before)));
            QSqlQuery q(f.model->handle());
            // The expression holds the placeholder itself, so one statement serves both an edit on
            // the device and a value from the server.
            QVERIFY(q.prepare(QString("update %1 set source = %2 where code='C'")
                                  .arg(table, RecordLifeCycle::sourceGivenOrChanged(":src"))));
            // -1 stands for "nothing given" and must not be stored as a source, so the value goes
            // through sourceBinding and isn't bound directly.
            q.bindValue(":src", RecordLifeCycle::sourceBinding(given));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QCOMPARE(value(QString("select source from %1").arg(table)).toInt(), after);
        }
    }

    void editedTwice()
    {
        QVERIFY(exec("insert into nodes(code,node_type,source) values('N1',1,0)"));
        // The first edit takes 0 to 2, and the second must find 2 and leave it, so repeating the
        // rule does no harm.
        for (int i = 0; i < 2; ++i)
            QVERIFY(exec("update nodes set source = " + RecordLifeCycle::sourceChangeRule() +
                         " where code='N1'"));
        QCOMPARE(value("select source from nodes").toInt(), 2);
    }

    void uploadMark()
    {
        // A row with server id 77 and an old local date, so it isn't pending at first. Marking it
        // clears the id, which makes it pending, and sets a new dt_local.
        QVERIFY(exec(
            "insert into nodes(code,node_type,id_master,dt_local) values('N1',1,77,'2000-01-01 00:00:00')"));
        QCOMPARE(value("select count(*) from nodes where " + RecordLifeCycle::pendingCondition()).toInt(), 0);
        QVERIFY(RecordLifeCycle::markToUpdate(f.model->handle(), "nodes", "N1", "test"));
        QVERIFY(value("select id_master from nodes").isNull());
        const QString stamp = value("select dt_local from nodes").toString();
        // Parsing with the exact pattern checks the stored form. The fields run from year to
        // second at fixed width, so comparing the texts in the next check compares the times.
        QVERIFY2(QDateTime::fromString(stamp, "yyyy-MM-dd HH:mm:ss").isValid(), qPrintable(stamp));
        QVERIFY(stamp > "2000-01-01 00:00:00");
        QCOMPARE(value("select count(*) from nodes where " + RecordLifeCycle::pendingCondition()).toInt(), 1);
        // A row of the server with id 0 is pending too.
        QVERIFY(exec("update nodes set id_master=0"));
        QCOMPARE(value("select count(*) from nodes where " + RecordLifeCycle::pendingCondition()).toInt(), 1);
    }

    // node_pipes is in the schema and is still refused, so a table has to be one the function
    // knows, not merely one that exists.
    void unknownTablesRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("pipes have no life cycle") << "node_pipes";
        QTest::newRow("injection") << "nodes set id_master=1; --";
        QTest::newRow("empty") << "";
    }

    void unknownTablesRefused()
    {
        QFETCH(QString, table);
        QVERIFY(!RecordLifeCycle::markToUpdate(f.model->handle(), table, "N1", "test"));
        QVERIFY(!RecordLifeCycle::tombstone(f.model->handle(), table, "N1", "test"));
        QVERIFY(!RecordLifeCycle::markPhotoUploaded(f.model->handle(), table, 1, "test"));
        QVERIFY(!RecordLifeCycle::markPhotoDownloaded(f.model->handle(), table, "P1", "/p.jpg", "test"));
    }

    void tombstones()
    {
        // Two live nodes with server ids. After N1 becomes a tombstone its row is still there with
        // source 3 and no id_master, and the live condition counts N2 alone.
        QVERIFY(exec("insert into nodes(code,node_type,source,id_master) values('N1',1,0,5),('N2',1,0,6)"));
        QVERIFY(exec("insert into segment_details(code,source,id_master) values('S1',2,9)"));
        QVERIFY(RecordLifeCycle::tombstone(f.model->handle(), "nodes", "N1", "test"));
        QVERIFY(RecordLifeCycle::tombstone(f.model->handle(), "segment_details", "S1", "test"));
        QCOMPARE(value("select source from nodes where code='N1'").toInt(), 3);
        QVERIFY(value("select id_master from nodes where code='N1'").isNull());
        QCOMPARE(value("select source from segment_details").toInt(), 3);
        QCOMPARE(value("select count(*) from nodes where " + RecordLifeCycle::liveCondition()).toInt(), 1);
        // poi is a real table too, but it can't be given a tombstone.
        QVERIFY(!RecordLifeCycle::tombstone(f.model->handle(), "poi", "X", "test"));
    }

    void photoTransfer()
    {
        // The pkid is set to 4 by hand because the upload mark finds the photo by pkid, whereas
        // the download mark finds it by code.
        QVERIFY(exec("insert into node_photos(pkid,code,dt_exec,code_node,geom,id_master,bin_sent) "
                     "values(4,'P1','2024-01-01','N1','{}',12,0)"));
        QVERIFY(RecordLifeCycle::markPhotoUploaded(f.model->handle(), "node_photos", 4, "test"));
        QCOMPARE(value("select bin_sent from node_photos").toInt(), 1);
        // Put back to 0 so that the 1 seen after the download mark can't be left over from the
        // upload mark.
        QVERIFY(exec("update node_photos set bin_sent=0"));
        QVERIFY(RecordLifeCycle::markPhotoDownloaded(f.model->handle(), "NODE_PHOTOS", "P1", "/pics/p1.jpg",
                                                     "test"));
        // In SQL, joining with || gives NULL if either part is NULL, so one comparison covers both
        // the mark and the path.
        QCOMPARE(value("select bin_sent || ' ' || photo_path from node_photos").toString(),
                 QString("1 /pics/p1.jpg"));
    }

    // The one test of "not sent", and of what the upload sends: a picture the server does not have from
    // the row (its record not known there, or a file of the device without a mark of 1, NULL included);
    // the upload takes a file not sent of a record the server knows.
    void photoConditions_data()
    {
        // The inputs are variants so that a row can carry NULL; a null variant with a type is
        // bound as SQL NULL.
        QTest::addColumn<QVariant>("idMaster");
        QTest::addColumn<QVariant>("path");
        QTest::addColumn<QVariant>("sent");
        QTest::addColumn<bool>("notSent");
        QTest::addColumn<bool>("toUpload");
        const QVariant none(QVariant::String);
        const QVariant noId(QVariant::Int);
        const QVariant noMark(QVariant::Int);
        const QVariant file("/card/DCIM/IMG_1.jpg");
        QTest::newRow("taken on the device") << QVariant(0) << file << QVariant(0) << true << false;
        QTest::newRow("no server id, no file") << noId << none << QVariant(0) << true << false;
        QTest::newRow("record known, file not sent") << QVariant(7) << file << QVariant(0) << true << true;
        QTest::newRow("record known, file with a NULL mark") << QVariant(7) << file << noMark << true << true;
        QTest::newRow("record known, file sent") << QVariant(7) << file << QVariant(1) << false << false;
        QTest::newRow("record known, no file") << QVariant(7) << none << QVariant(0) << false << false;
        QTest::newRow("record known, an empty path")
            << QVariant(7) << QVariant("") << noMark << false << false;
    }

    void photoConditions()
    {
        QFETCH(QVariant, idMaster);
        QFETCH(QVariant, path);
        QFETCH(QVariant, sent);
        QFETCH(bool, notSent);
        QFETCH(bool, toUpload);
        QSqlQuery q(f.model->handle());
        // bin_sent is named in the insert, so a NULL mark is stored as NULL. The column's default
        // of 0 would apply just if it were left out.
        QVERIFY(
            q.prepare("insert into node_photos(code,dt_exec,code_node,geom,id_master,photo_path,bin_sent) "
                      "values('P1','2024-01-01','N1','{}',?,?,?)"));
        q.addBindValue(idMaster);
        q.addBindValue(path);
        q.addBindValue(sent);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(value("select count(*) from node_photos where " + RecordLifeCycle::photoNotSentCondition())
                     .toInt(),
                 notSent ? 1 : 0);
        QCOMPARE(value("select count(*) from node_photos where " + RecordLifeCycle::photoToUploadCondition())
                     .toInt(),
                 toUpload ? 1 : 0);
        // Starts with the wrong answer, so a function that returned true without setting it would
        // fail the comparison. The return value tells whether the query worked, not what it found.
        bool asked = !notSent;
        QVERIFY(RecordLifeCycle::isPhotoNotSent(f.model->handle(), "node_photos", "P1", "test", asked));
        QCOMPARE(asked, notSent);
    }

    // The marks of an older version's downloads are mended as one unit: a statement that fails leaves
    // every mark as it was, and says so.
    void downloadsMarkedSentAsOneUnit()
    {
        QVERIFY(exec("delete from segment_photos"));
        QVERIFY(exec("insert into node_photos(code,dt_exec,code_node,geom,id_master,photo_path,bin_sent) "
                     "values('P1','2024-01-01','N1','{}',7,'/pictures/corvan/57/n_P1.jpg',0)"));
        QVERIFY(
            exec("insert into segment_photos(code,dt_exec,code_segment,geom,id_master,photo_path,bin_sent) "
                 "values('P1','2024-01-01','S1','{}',8,'/pictures/corvan/57/t_P1.jpg',0)"));
        // Any update of segment_photos now fails, while node_photos can still be changed. A mark
        // set there in the same call must be taken back, which the bin_sent check below confirms.
        QVERIFY(exec("create trigger refuse before update on segment_photos begin "
                     "select raise(abort, 'refused'); end"));
        // Registers the expected log line, which starts with the tag passed as the last argument.
        // Qt Test fails the test if that message doesn't appear.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^test Db error: .*refused"));
        QVERIFY(!RecordLifeCycle::markDownloadsSent(f.model->handle(), 57, "test"));
        QCOMPARE(value("select bin_sent from node_photos").toInt(), 0);
        // The database lives on after this test, so the trigger has to go, both for the second
        // attempt and for later tests.
        QVERIFY(exec("drop trigger refuse"));
        QVERIFY(RecordLifeCycle::markDownloadsSent(f.model->handle(), 57, "test"));
        QCOMPARE(value("select bin_sent || ' ' || (select bin_sent from segment_photos) from node_photos")
                     .toString(),
                 QString("1 1"));
        QVERIFY(exec("delete from segment_photos"));
    }

    // Minimums are rounded down and maximums up. -0.25 gives -1 and 0, where cutting off the
    // fraction would give 0 for both. A whole number such as 7.0 gives the same value twice, a box
    // without height.
    void integerBoxes_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QList<qint64>>("box");
        QTest::newRow("fraction") << 12.5 << 7.0 << QList<qint64>{12, 7, 13, 7};
        QTest::newRow("negative") << -12.5 << -0.25 << QList<qint64>{-13, -1, -12, 0};
        QTest::newRow("web mercator")
            << 1022545.123 << 5694444.9 << QList<qint64>{1022545, 5694444, 1022546, 5694445};
    }

    void integerBoxes()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QList<qint64>, box);
        const RecordLifeCycle::IntBox b = RecordLifeCycle::pointBox(x, y);
        QVERIFY(b.valid);
        QCOMPARE((QList<qint64>{b.xmin, b.ymin, b.xmax, b.ymax}), box);
    }

    // Not a number, infinity and 1e300 have no 64-bit integer value, and converting them in C++ is
    // undefined, so valid must be false. The last case rounds a rectangle outwards: -1.5, 2.2,
    // 3.1, 4.0 become -2, 2, 4, 4.
    void integerBoxRejectsNonNumbers()
    {
        QVERIFY(!RecordLifeCycle::pointBox(qQNaN(), 1).valid);
        QVERIFY(!RecordLifeCycle::rectBox(0, 0, qInf(), 1).valid);
        QVERIFY(!RecordLifeCycle::pointBox(1e300, 0).valid);
        const RecordLifeCycle::IntBox r = RecordLifeCycle::rectBox(-1.5, 2.2, 3.1, 4.0);
        QCOMPARE((QList<qint64>{r.xmin, r.ymin, r.xmax, r.ymax}), (QList<qint64>{-2, 2, 4, 4}));
    }
};

QTEST_GUILESS_MAIN(TestRecordLifeCycle)
#include "tst_RecordLifeCycle.moc"
