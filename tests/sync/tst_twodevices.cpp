// Two devices on one project of the test server, over real TLS, each on its own database file: both
// survey (edits, new nodes and segments, deletions, photos), one row changed on both; A, then B, then
// A again synchronise, each sending its photo files after its first synchronisation. Afterwards both
// devices hold what the server holds, row by row and column by column, nothing waits for upload, and
// the reference time is the server's time read after the uploads.
#include "DeviceFixture.h"
#include "JobRunner.h"
#include "RecordLifeCycle.h"

#include <QtTest>

namespace {

const char* const apiUser = testutils::TestServer::apiUser;
const char* const apiPassword = testutils::TestServer::apiPassword;

} // namespace

class TstTwoDevices : public QObject
{
    Q_OBJECT

    devices::Fixture f;
    QMap<QString, QByteArray> photoFiles; // photo code -> the bytes its device took

    // The whole synchronisation job on the open device; the reference time it leaves is the server's
    // time after the run, which its uploads moved past the time the run read first.
    void synchronise(bool uploads)
    {
        const QString before = f.server.clock();
        const jobs::Run run = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(run.finished);
        QVERIFY2(!run.texts.contains("Errore"), qPrintable(run.texts.join(", ")));
        QVERIFY(f.services->getSyncCanGo());
        const QString after = f.server.clock();
        QCOMPARE(after > before, uploads);
        QCOMPARE(f.model->getMetadata("dt_sync"), devices::Fixture::storedTime(after));
        QCOMPARE(f.pending(), QStringList());
    }

    // The photo upload job on the open device: every photo file it holds reaches the server.
    void sendPhotos(int expected)
    {
        const int count = f.services->syncPhotoCount();
        QCOMPARE(count, expected + 1);
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), count);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());
        const QString notSent = RecordLifeCycle::photoFileNotSentCondition();
        QCOMPARE(f.scalar("select count(*) from (select code from node_photos where " + notSent +
                          " union all select code from segment_photos where " + notSent + ")")
                     .toInt(),
                 0);
        QVERIFY(!f.model->hasUpdates());
    }

    QByteArray serverPhoto(const QString& what, const QString& code)
    {
        HttpClient http;
        QByteArray bytes;
        const QString address =
            f.server.address() + "/tessa/API/getPhoto?pkid=57&what=" + what + "&code=" + code;
        return http.getBytes(address, bytes, apiUser, apiPassword) == 200 ? bytes : QByteArray("none");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.start());
        // A second stretch of the project on the server, so that each device has rows of its own to
        // delete.
        QVERIFY(
            f.server
                .changeRow(57, "nodes", "ab_N3",
                           {{"g", "POINT(845080 5565060)"}, {"tipo", 2}, {"nome", "Cameretta 3"}, {"src", 0}})
                .value("ok")
                .toBool());
        QVERIFY(
            f.server
                .changeRow(57, "nodes", "ab_N4",
                           {{"g", "POINT(845120 5565090)"}, {"tipo", 1}, {"nome", "Pozzetto 4"}, {"src", 0}})
                .value("ok")
                .toBool());
        const QJsonObject g =
            QJsonDocument::fromJson(
                QString(devices::line).arg(845080).arg(5565060).arg(845120).arg(5565090).toUtf8())
                .object();
        QVERIFY(f.server.changeRow(57, "routes", "ab_S3", {{"nodea", "ab_N3"}, {"nodeb", "ab_N4"}, {"g", g}})
                    .value("ok")
                    .toBool());
        QVERIFY(f.server
                    .changeRow(57, "route_details", "ab_S3",
                               {{"t", 1}, {"diam", 50}, {"nome", "Tratta 3"}, {"src", 0}, {"ncav", 0}})
                    .value("ok")
                    .toBool());
    }
    void cleanupTestCase()
    {
        f.close();
        f.stop();
    }

    void devicesConverge()
    {
        // Both devices start from the server's project.
        QVERIFY(f.use("A", "ab"));
        KPX_CHECKED(synchronise(false));
        QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 4);
        QVERIFY(f.use("B", "cd"));
        KPX_CHECKED(synchronise(false));
        const QStringList startB = f.survey(devices::localColumns);
        QCOMPARE(startB, f.serverSurvey());

        // A surveys: ab_N1 changed, a new node and segment with a photo, ab_S1 and ab_N2 deleted.
        QVERIFY(f.use("A"));
        QVERIFY(f.model->setMetadata("last_role", "REV")); // a reviewer may delete the server's rows
        QVERIFY(f.renameNode("ab_N1", "Pozzetto 1 di A", 3));
        QVERIFY(f.model->saveNodeTubi("ab_N1", 0, 110, 50, 0, 0, 0, 0, 0, 0, 40, 0, 1, 2, 0, 0, 0, 0, 0, 0, 3,
                                      -1, "lato A", 0, 1, 0, 0, 0, 0, 0, 0, 1));
        QString segmentA;
        const QString nodeA = f.newNodeAndSegment("ab_N1", 845010.5, 5565020.25, "di A", segmentA);
        QVERIFY(!nodeA.isEmpty());
        QCOMPARE(f.model->deleteSegment(f.model->getNttId(1, "ab_S1")), QString("OK"));
        QCOMPARE(f.model->deleteNode(f.model->getNttId(0, "ab_N2")), QString("OK"));
        const QString photoA = f.takePhoto("A", "IMG_A.jpg", 'a');
        QVERIFY(f.model->saveNodePhoto("", nodeA, photoA, "", 45.1, 9.2, 3.5, 512.25, 4, 0.1, -0.2, 9.8,
                                       271.5, 0, "", "", "", 21, 22, 23, 12.5));
        const QString photoCodeA =
            f.scalar("select code from node_photos where code_node=?", {nodeA}).toString();
        photoFiles.insert("node/" + photoCodeA, devices::picture('a'));
        QVERIFY(f.pending().size() >= 6);

        // B surveys other rows, and ab_N1 too: ab_N3 changed, ab_S3 and ab_N4 deleted, its own new
        // node and segment with a photo of the segment.
        QVERIFY(f.use("B"));
        QVERIFY(f.model->setMetadata("last_role", "REV")); // a reviewer may delete the server's rows
        QVERIFY(f.renameNode("ab_N1", "Pozzetto 1 di B", 9));
        QVERIFY(f.renameNode("ab_N3", "Cameretta 3 di B", 2));
        QString segmentB;
        const QString nodeB = f.newNodeAndSegment("ab_N3", 845100.75, 5565110.5, "di B", segmentB);
        QVERIFY(nodeB.startsWith("cd_"));
        QCOMPARE(f.model->deleteSegment(f.model->getNttId(1, "ab_S3")), QString("OK"));
        QCOMPARE(f.model->deleteNode(f.model->getNttId(0, "ab_N4")), QString("OK"));
        const QString photoB = f.takePhoto("B", "IMG_B.jpg", 'b');
        QVERIFY(f.model->saveSegmentPhoto("", segmentB, photoB, "", 45.2, 9.3, 2, 0, 0, 0, 0, 0, 90, 0, "",
                                          "", "", 0, 0, 0, 0));
        const QString photoCodeB =
            f.scalar("select code from segment_photos where code_segment=?", {segmentB}).toString();
        photoFiles.insert("segment/" + photoCodeB, devices::picture('b'));
        const QStringList surveyedB = f.survey(devices::serverColumns);

        // A, then B, then A again synchronise; each sends its photo files once its records are known.
        QVERIFY(f.use("A"));
        KPX_CHECKED(synchronise(true));
        KPX_CHECKED(sendPhotos(1));
        QVERIFY(f.use("B"));
        KPX_CHECKED(synchronise(true));
        // B kept its own change of ab_N1 over A's, which had reached the server meanwhile, and sent it.
        QCOMPARE(
            f.survey(devices::serverColumns).filter(QRegularExpression("^nodes: .*\\bcode=(ab_N1|ab_N3),")),
            surveyedB.filter(QRegularExpression("^nodes: .*\\bcode=(ab_N1|ab_N3),")));
        KPX_CHECKED(sendPhotos(1));
        QVERIFY(f.use("A"));
        KPX_CHECKED(synchronise(false));
        const QStringList deviceA = f.survey(devices::localColumns);

        // Both devices hold the server's rows, with the server's ids and times.
        const QStringList server = f.serverSurvey();
        QVERIFY2(deviceA == server, qPrintable(devices::difference(deviceA, server)));
        QVERIFY(f.use("B"));
        const QStringList deviceB = f.survey(devices::localColumns);
        QVERIFY2(deviceB == server, qPrintable(devices::difference(deviceB, server)));
        QCOMPARE(f.model->getMetadata("dt_sync"), devices::Fixture::storedTime(f.server.clock()));

        // Who did what: B's change of ab_N1 went up last and its values stand, beside the pipe side
        // that only A had surveyed; each side's new rows and deletions are there.
        QCOMPARE(f.scalar("select nome||' '||node_type from nodes where code='ab_N1'").toString(),
                 QString("Pozzetto 1 di B 9"));
        QCOMPARE(f.scalar("select group_concat(side||':'||ifnull(notes,'')) from (select side,notes from "
                          "node_pipes where code='ab_N1' order by side)")
                     .toString(),
                 QString("0:lato A,1:lato strada"));
        for (const QString& code : {nodeA, nodeB})
            QVERIFY2(f.scalar("select id_master from nodes where code=?", {code}).toInt() > 0,
                     qPrintable(code));
        for (const QString& code : {segmentA, segmentB})
            QCOMPARE(f.scalar("select count(*) from segment_pipes where code=?", {code}).toInt(), 2);
        QCOMPARE(
            f.scalar("select group_concat(code) from (select code from nodes where source=3 order by code)")
                .toString(),
            QString("ab_N2,ab_N4"));
        QCOMPARE(f.scalar("select group_concat(code) from (select code from segment_details where source=3 "
                          "order by code)")
                     .toString(),
                 QString("ab_S1,ab_S3"));
        QCOMPARE(f.scalar("select count(*) from node_photos").toInt(), 2);
        QCOMPARE(f.scalar("select count(*) from segment_photos").toInt(), 2);

        // The photo files on the server are those the devices took.
        for (auto it = photoFiles.cbegin(); it != photoFiles.cend(); ++it)
            QCOMPARE(serverPhoto(it.key().section('/', 0, 0), it.key().section('/', 1)), it.value());
    }
};

QTEST_GUILESS_MAIN(TstTwoDevices)
#include "tst_twodevices.moc"
