// Change-set bodies and the pending-changes check on a real database file.

#include "ModelFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

// The expected bodies hold these texts unquoted after "g": the stored geometry goes out as a JSON
// object, not as a string.
const char* const kPoint = "{\"type\":\"Point\",\"coordinates\":[1000.5,2000.25]}";
const char* const kLine = "{\"type\":\"MultiLineString\",\"coordinates\":[[[1,2],[3,4]]]}";

} // namespace

// Each data row gives SQL statements that fill a new schema, then the count and body that the
// model must produce from them. A record is pending when its id_master is null or 0; any other
// value in these rows means that the server already has it. Nodes and routes are compared as exact
// text, route details as JSON.
class TstChangeSets : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;

    // A failed QVERIFY2 returns from this helper alone, not from its caller, which is why
    // execAll() asks currentTestFailed() after each statement.
    void exec(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
    void execAll(const QStringList& statements)
    {
        for (const QString& sql : statements) {
            exec(sql);
            if (QTest::currentTestFailed())
                return;
        }
    }

private slots:
    void init();
    void cleanup();
    void nodes_data();
    void nodes();
    void routes_data();
    void routes();
    void routeDetails_data();
    void routeDetails();
    void localDateKeepsDigitsAcrossClockChange();
    void failedStatementLeavesOutputs();
    void hasUpdates_data();
    void hasUpdates();
};

void TstChangeSets::init()
{
    // Runs before every data row as well, so codes such as N_1 and S_1 can be used again without
    // clashing.
    QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema));
}

void TstChangeSets::cleanup()
{
    f.tearDown();
}

void TstChangeSets::nodes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("body");

    const QString node = "insert into nodes (code,node_type,dt_local,geom,id_master) values ";

    // The id_master 7 keeps the node out, and the body is still a complete JSON object with an
    // empty array.
    QTest::newRow("nothing pending") << QStringList{node + "('N_1',5,'2020-06-23 10:11:12',null,7)"} << 0
                                     << "{\"nodes\":[]}";
    // The node type 0 and the null columns give no member at all, while the date loses its
    // separators: 2020-06-23 10:11:12 becomes 20200623101112.
    QTest::newRow("zeros and nulls leave only code, date and geometry")
        << QStringList{node + QString("('N_1',0,'2020-06-23 10:11:12','%1',null)").arg(kPoint)} << 1
        << QString("{\"nodes\":[{\"code\":\"N_1\",\"dt_local\":\"20200623101112\",\"g\":%1}]}").arg(kPoint);
    // The date differs from the other members: dt_local is sent as an empty text when the column
    // is null, not left out.
    QTest::newRow("id_master 0 is pending, null date is empty")
        << QStringList{node + "('N_2',0,null,null,0)"} << 1
        << "{\"nodes\":[{\"code\":\"N_2\",\"dt_local\":\"\"}]}";
    QTest::newRow("a stored day that does not exist is sent empty")
        << QStringList{node + "('N_6',0,'2021-02-30 10:11:12',null,null)"} << 1
        << "{\"nodes\":[{\"code\":\"N_6\",\"dt_local\":\"\"}]}";
    // Both texts are as long as a valid date and have their separators in place, so checking
    // length and layout would not be enough; each digit position has to hold a digit.
    QTest::newRow("a stored time with a sign or a letter is sent empty")
        << QStringList{node + "('N_7',0,'-021-01-02 10:11:12',null,null)",
                       node + "('N_8',0,'2021-01-02 1x:11:12',null,null)"}
        << 2 << "{\"nodes\":[{\"code\":\"N_7\",\"dt_local\":\"\"},{\"code\":\"N_8\",\"dt_local\":\"\"}]}";
    // Fixes the short member names and their order, which is not the column order of the insert:
    // dt_local follows civ, and tipo, from node_type, follows dt_local. The quote, newline,
    // backslash and tab in the texts must each arrive escaped.
    QTest::newRow("every member in order")
        << QStringList{QString(
                           "insert into nodes (code,nome,indirizzo,civico,dt_local,node_type,node_schema,"
                           "lunghezza_cm,altezza_cm,profondita_cm,diameter_cm,obstructed,notes,source,geom,"
                           "ziv_type,photo_ok,notes_on_map,aperto,utilizzab,stato,prop,dim_poz) values "
                           "('VIN_N7','Poz \"A\"\n2','Via Roma','12b','2021-01-02 03:04:05',3,2,120,80,90,"
                           "60,1,'a\\b\ttab',2,'%1',4,1,1,1,2,'rotto',3,'60x60')")
                           .arg(kPoint)}
        << 1
        << QString(
               "{\"nodes\":[{\"code\":\"VIN_N7\",\"nome\":\"Poz \\\"A\\\"\\n2\",\"adr\":\"Via Roma\","
               "\"civ\":\"12b\",\"dt_local\":\"20210102030405\",\"tipo\":3,\"sche\":2,\"lun\":120,\"alt\":80,"
               "\"pro\":90,\"dia\":60,\"obs\":1,\"note\":\"a\\\\b\\ttab\",\"src\":2,\"g\":%1,\"timt\":4,"
               "\"phok\":1,\"notem\":1,\"ap\":1,\"ut\":2,\"st\":\"rotto\",\"prp\":3,\"dp\":\"60x60\"}]}")
               .arg(kPoint);
    // An empty text is not the same as null here: nome and notes are sent as "" because they are
    // stored as '', whereas null ones are left out.
    QTest::newRow("empty texts are sent, tombstone source")
        << QStringList{"insert into nodes (code,node_type,nome,notes,source,dt_local) "
                       "values ('N_3',1,'','',3,'2020-01-01 00:00:00')"}
        << 1
        << "{\"nodes\":[{\"code\":\"N_3\",\"nome\":\"\",\"dt_local\":\"20200101000000\",\"tipo\":1,"
           "\"note\":\"\",\"src\":3}]}";
    // Tests both ends of the range from 0x01 to 0x1f, which JSON does not allow unescaped inside a
    // string; the hex digits are expected in lower case.
    QTest::newRow("control characters are escaped")
        << QStringList{QString("insert into nodes (code,node_type,notes) values ('N_4',0,'a%1b%2c')")
                           .arg(QChar(0x01))
                           .arg(QChar(0x1f))}
        << 1 << "{\"nodes\":[{\"code\":\"N_4\",\"dt_local\":\"\",\"note\":\"a\\u0001b\\u001fc\"}]}";
    // Side 0 has num_tubi 1, so its object holds nothing but the side; side 1 has 0, which is sent
    // as ntub 0. The numbered columns keep their number in the member name, as in occ_tubo_9 to
    // occ9. The pipe of N_other must not slip into N_5.
    QTest::newRow("pipes: side 0 always, ntub 1 left out, 0 sent")
        << QStringList{"insert into nodes (code,node_type) values ('N_5',0)",
                       "insert into node_pipes (code,side,num_tubi) values ('N_5',0,1)",
                       "insert into node_pipes (code,side,num_tubi,occ_tubo_1,occ_tubo_9,diameter_mm_2,notes,"
                       "saturo1,saturo9) values ('N_5',1,0,50,100,110,'x\"y',1,1)",
                       "insert into node_pipes (code,side,num_tubi) values ('N_other',0,4)"}
        << 1
        << "{\"nodes\":[{\"code\":\"N_5\",\"dt_local\":\"\",\"pipes\":[{\"side\":0},{\"side\":1,\"ntub\":0,"
           "\"occ1\":50,\"occ9\":100,\"dia2\":110,\"note\":\"x\\\"y\",\"sat1\":1,\"sat9\":1}]}]}";
    QTest::newRow("two records")
        << QStringList{"insert into nodes (code,node_type) values ('A',0)",
                       "insert into nodes (code,node_type) values ('B',0)"}
        << 2 << "{\"nodes\":[{\"code\":\"A\",\"dt_local\":\"\"},{\"code\":\"B\",\"dt_local\":\"\"}]}";
}

void TstChangeSets::nodes()
{
    QFETCH(QStringList, rows);
    QFETCH(int, count);
    QFETCH(QString, body);
    execAll(rows);
    int gotCount = 0;
    QString gotBody;
    QVERIFY(f.model->getModifiedNodes(gotCount, gotBody));
    QCOMPARE(gotBody, body);
    QCOMPARE(gotCount, count);
    // The exact comparison above would accept an expected text that is itself malformed, so the
    // body is also parsed.
    QVERIFY(!QJsonDocument::fromJson(gotBody.toUtf8()).isNull());
}

void TstChangeSets::routes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("body");

    QTest::newRow("nothing pending") << QStringList{"insert into segments (code,id_master) values ('S_1',3)"}
                                     << 0 << "{\"routes\":[]}";
    QTest::newRow("without end nodes or geometry")
        << QStringList{"insert into segments (code,dt_local) values ('S_1','2020-06-23 10:11:12')"} << 1
        << "{\"routes\":[{\"code\":\"S_1\",\"dt_local\":\"20200623101112\"}]}";
    // S_2 has id_master 0 and is sent; S_3 has 9 and is not, so the count is 1 although two rows
    // are stored.
    QTest::newRow("full")
        << QStringList{QString("insert into segments (code,dt_local,node_a,node_b,geom,id_master) values "
                               "('S_2','2020-12-31 23:59:59','N_1','N_2','%1',0)")
                           .arg(kLine),
                       "insert into segments (code,id_master) values ('S_3',9)"}
        << 1
        << QString("{\"routes\":[{\"code\":\"S_2\",\"dt_local\":\"20201231235959\",\"nodea\":\"N_1\","
                   "\"nodeb\":\"N_2\",\"g\":%1}]}")
               .arg(kLine);
}

void TstChangeSets::routes()
{
    QFETCH(QStringList, rows);
    QFETCH(int, count);
    QFETCH(QString, body);
    execAll(rows);
    int gotCount = 0;
    QString gotBody;
    QVERIFY(f.model->getModifiedRoutes(gotCount, gotBody));
    QCOMPARE(gotBody, body);
    QCOMPARE(gotCount, count);
}

void TstChangeSets::routeDetails_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("body");

    // The values follow this column order in the rows below: code, date, count, name, notes,
    // fruibilit, id_master.
    const QString detail =
        "insert into segment_details (code,dt_local,numero_cav,nome,notes,fruibilit,id_master) "
        "values ";
    QTest::newRow("nothing pending") << QStringList{detail + "('S_1',null,-1,null,null,null,4)"} << 0
                                     << "{\"route_details\":[]}";
    // Unlike in nodes, empty texts are left out here. The count -1 is itself sent, but without a
    // pipes member.
    QTest::newRow("count not surveyed: ncav -1, no pipes, empty texts left out")
        << QStringList{detail + "('S_1','2020-06-23 10:11:12',-1,'','',null,null)"} << 1
        << "{\"route_details\":[{\"code\":\"S_1\",\"dt_local\":\"20200623101112\",\"ncav\":-1}]}";
    // With a count of 3, pipe numbers 0 to 2 are accepted: 0 and 2 are sent, 3 and -1 are dropped,
    // and the missing 1 is not filled in. Each entry is pipe number, diameter, occupation.
    QTest::newRow("pipes present below the count only")
        << QStringList{detail + "('S_2',null,3,'Tratta 2','nota','F',null)",
                       "insert into segment_pipes (code,pipe,diameter_cm,occupation) values ('S_2',0,11,50)",
                       "insert into segment_pipes (code,pipe,diameter_cm,occupation) values ('S_2',2,12,100)",
                       "insert into segment_pipes (code,pipe,diameter_cm,occupation) values ('S_2',3,13,0)",
                       "insert into segment_pipes (code,pipe,diameter_cm,occupation) values ('S_2',-1,14,0)"}
        << 1
        << "{\"route_details\":[{\"code\":\"S_2\",\"dt_local\":\"\",\"fr\":\"F\",\"ncav\":3,\"nome\":"
           "\"Tratta 2\","
           "\"note\":\"nota\",\"pipes\":[[0,11,50],[2,12,100]]}]}";
    // The array is present but empty, which differs from a count of -1 or 0, where the member is
    // missing.
    QTest::newRow("count without pipe rows gives an empty array")
        << QStringList{detail + "('S_3',null,2,null,null,null,0)"} << 1
        << "{\"route_details\":[{\"code\":\"S_3\",\"dt_local\":\"\",\"ncav\":2,\"pipes\":[]}]}";
    // The writer has to go through the stored pipe rows rather than count up to 2000000000; the
    // one row, pipe 7, is below the count and is sent.
    QTest::newRow("a huge typed count costs nothing")
        << QStringList{detail + "('S_4',null,2000000000,null,null,null,null)",
                       "insert into segment_pipes (code,pipe,diameter_cm,occupation) values ('S_4',7,10,5)"}
        << 1
        << "{\"route_details\":[{\"code\":\"S_4\",\"dt_local\":\"\",\"ncav\":2000000000,\"pipes\":[[7,10,5]]}"
           "]}";
    // The columns get the distinct values 1 to 14, so two swapped members would show:
    // obstruction_cm 5 must come out as obs, fk_pavi 12 as pv. The count 0 gives neither ncav nor
    // pipes.
    QTest::newRow("numbers and control characters")
        << QStringList{QString(
                           "insert into segment_details (code,numero_cav,segment_type,diameter_cm,occupation,"
                           "status,obstruction_cm,proprietario,posa_area,diam_testa,source,notes_on_map,"
                           "sondata,fk_pavi,utilizzab,fl_tecnologica,notes) values "
                           "('S_5',0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,'a%1\"b')")
                           .arg(QChar(0x02))}
        << 1
        << "{\"route_details\":[{\"code\":\"S_5\",\"diam\":2,\"dt_local\":\"\",\"note\":\"a\\u0002\\\"b\","
           "\"notem\":10,\"obs\":5,\"occ\":3,\"posa\":7,\"prop\":6,\"pv\":12,\"so\":11,\"src\":9,\"stat\":4,"
           "\"t\":1,\"tecno\":14,\"testa\":8,\"ut\":13}]}";
}

void TstChangeSets::routeDetails()
{
    QFETCH(QStringList, rows);
    QFETCH(int, count);
    QFETCH(QString, body);
    execAll(rows);
    int gotCount = 0;
    QByteArray gotBody;
    QVERIFY(f.model->getModifiedRouteDetails(gotCount, gotBody));
    QCOMPARE(gotCount, count);
    // Member order is the writer's; compare as JSON, and check the text is compact.
    const QJsonDocument got = QJsonDocument::fromJson(gotBody);
    QVERIFY2(got.isObject(), gotBody.constData());
    QCOMPARE(got.object(), QJsonDocument::fromJson(body.toUtf8()).object());
    // Qt writes object members sorted by key, so equality with its compact output also requires
    // the body to be in that order, without spaces.
    QCOMPARE(gotBody, got.toJson(QJsonDocument::Compact));
}

void TstChangeSets::localDateKeepsDigitsAcrossClockChange()
{
    // 02:30 does not exist on that night in Rome; the stored digits must still be sent as they are.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Rome");
    // The C library reads TZ again on this call; changing the variable alone may not take effect.
    tzset();
    exec("insert into segments (code,dt_local) values ('S_1','2021-03-28 02:30:00')");
    int count = 0;
    QString body;
    const bool ok = f.model->getModifiedRoutes(count, body);
    // A null value means that TZ was not set, which is not the same as set but empty. The zone is
    // restored before the checks, because a failing QVERIFY returns at once and would leave Rome
    // in place for the tests after it.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    QVERIFY(ok);
    QCOMPARE(body, QString("{\"routes\":[{\"code\":\"S_1\",\"dt_local\":\"20210328023000\"}]}"));
}

void TstChangeSets::failedStatementLeavesOutputs()
{
    exec("drop table nodes");
    exec("drop table segment_details");
    // The starting values 5 and "before" are ones that a query would not produce, so any write to
    // the outputs on the failing path is noticed.
    int count = 5;
    QString body = "before";
    // This has to be registered before the call. It is also a check: Qt Test fails the test if the
    // expected message does not come.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::getModifiedNodes Db error: .*nodes"));
    QVERIFY(!f.model->getModifiedNodes(count, body));
    QCOMPARE(count, 5);
    QCOMPARE(body, QString("before"));
    QByteArray bytes = "before";
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::getModifiedRouteDetails Db error: "));
    QVERIFY(!f.model->getModifiedRouteDetails(count, bytes));
    QCOMPARE(bytes, QByteArray("before"));
    // A check that cannot be made answers that changes may wait, never that none do.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VivIvodo::hasUpdates Db error: "));
    QVERIFY(f.model->hasUpdates());
}

void TstChangeSets::hasUpdates_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("pending");

    // The two-argument arg() fills in the table and the name of its code column together, so both
    // photo tables share the remaining columns and their order.
    const QString photo = "insert into %1 (code,%2,dt_exec,geom,id_master,photo_path,bin_sent) values ";
    const QString nodePhoto = photo.arg("node_photos", "code_node");
    const QString segmentPhoto = photo.arg("segment_photos", "code_segment");
    const QString clean = "insert into nodes (code,node_type,id_master) values ('N_0',1,10)";

    QTest::newRow("empty database") << QStringList{} << false;
    // Puts a row the server already has into several tables at once, so a condition that is too
    // wide in any of them turns the answer to true.
    QTest::newRow("only server rows")
        << QStringList{clean, "insert into segments (code,id_master) values ('S_0',2)",
                       "insert into segment_details (code,id_master) values ('S_0',2)",
                       nodePhoto + "('P_1','N_0','x','g',3,'/p.jpg',1)",
                       "insert into net_reference (pkid,code,descr,dt_load) "
                       "values (1,'P','d','2020-01-01 00:00:00')"}
        << false;
    QTest::newRow("node") << QStringList{"insert into nodes (code,node_type) values ('N_1',1)"} << true;
    QTest::newRow("segment") << QStringList{"insert into segments (code,id_master) values ('S_1',0)"} << true;
    QTest::newRow("detail") << QStringList{"insert into segment_details (code) values ('S_1')"} << true;
    // The missing id_master is enough, even with bin_sent 1.
    QTest::newRow("node photo not on the server")
        << QStringList{nodePhoto + "('P_1','N_0','x','g',null,null,1)"} << true;
    // The server knows the photo by id 3, but a path with bin_sent 0 means that its bytes still
    // have to go.
    QTest::newRow("node photo bytes not sent")
        << QStringList{nodePhoto + "('P_1','N_0','x','g',3,'/p.jpg',0)"} << true;
    // The same bin_sent 0 does not count without a path, since there is no file to send.
    QTest::newRow("node photo without a path")
        << QStringList{nodePhoto + "('P_1','N_0','x','g',3,null,0)"} << false;
    QTest::newRow("segment photo bytes not sent")
        << QStringList{segmentPhoto + "('P_2','S_0','x','g',3,'/p.jpg',0)"} << true;
    // The node is not pending here, so the answer must come from has_updates in net_reference
    // alone.
    QTest::newRow("project state")
        << QStringList{clean, "insert into net_reference (pkid,code,descr,dt_load,has_updates) "
                              "values (1,'P','d','2020-01-01 00:00:00',1)"}
        << true;
}

void TstChangeSets::hasUpdates()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, pending);
    execAll(rows);
    QCOMPARE(f.model->hasUpdates(), pending);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include is there
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstChangeSets)
#include "tst_changesets.moc"
