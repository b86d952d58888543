// The test project server as a peer of the devices: the change sets one device builds, posted to the
// server as the synchronisation posts them, come back through the downloads, into the same device and
// into a second one, with the values the first device had; and a row changed on the server at a test's
// request reaches the device with the next download.
#include "DownloadFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

using downloads::Fixture;

namespace {

const char* const apiUser = testutils::TestServer::apiUser;
const char* const apiPassword = testutils::TestServer::apiPassword;

} // namespace

class TstServerPeer : public QObject
{
    Q_OBJECT
private:
    Fixture f;

    // A device's database holding the server's project 57, without resetting the server.
    bool newDevice()
    {
        f.services.reset();
        if (!f.setUp(Fixture::Start::Seeded, f.server.address()) ||
            !f.server.trustForCurl(HttpClient::caBundleFile()) ||
            !f.exec("insert into net_reference(pkid,code,descr,dt_load) values(57,'PRJ57','Via Roma',"
                    "'2024-01-05 08:00:00')"))
            return false;
        f.model->refreshSpatialIndex(0);
        f.services.reset(new downloads::Services(f.model.get(), &f.events));
        return true;
    }

    // The downloads of a synchronisation (newdwn 0) or of a project download (1) since "dt_sync".
    bool download(int newdwn)
    {
        return f.services->downloadNodes(newdwn) && f.services->downloadRoutes(newdwn) &&
               f.services->downloadRouteDetails(newdwn) &&
               f.services->downloadPhotos("node_photos", newdwn) &&
               f.services->downloadPhotos("segment_photos", newdwn);
    }

    // Posts a change set to the server as the upload steps do; true when the server took it.
    bool post(const QString& what, const QByteArray& body)
    {
        HttpClient http;
        QString reply;
        const int status = http.post(f.server.address() + "/tessa/API/uploadEdit?project=57&what=" + what,
                                     "application/json", body, reply, apiUser, apiPassword);
        if (status != 200 || !reply.contains("\"ok\"")) {
            qWarning() << what << status << reply;
            return false;
        }
        return true;
    }

    bool uploadChangeSets()
    {
        int count = 0;
        QString text;
        QByteArray details;
        if (!f.model->getModifiedNodes(count, text) || !post("nodes", text.toUtf8()))
            return false;
        if (!f.model->getModifiedRoutes(count, text) || !post("routes", text.toUtf8()))
            return false;
        if (!f.model->getModifiedRouteDetails(count, details) || !post("route_details", details))
            return false;
        for (const QString table : {"node_photos", "segment_photos"}) {
            if (!f.model->getModifiedPhotos(table, count, text) || !post(table, text.toUtf8()))
                return false;
        }
        return true;
    }

    int pending()
    {
        int n = 0;
        for (const QString table : {"nodes", "segments", "segment_details", "node_photos", "segment_photos"})
            n += f.scalar(
                      QString("select count(*) from %1 where id_master is null or id_master = 0").arg(table))
                     .toInt();
        return n;
    }

    // The survey as a device holds it, row by row, without the columns that only the device or only
    // the server sets (local row ids, server id and time, creation mark, photo file state). Segment
    // lines are compared by value: a download writes them back in its own compact form.
    QStringList survey()
    {
        static const char* const tables[][2] = {
            {"nodes", "code"},           {"node_pipes", "code,side"},    {"segments", "code"},
            {"segment_details", "code"}, {"segment_pipes", "code,pipe"}, {"node_photos", "code"},
            {"segment_photos", "code"}};
        const QStringList local{"pkid", "id_master", "dt_master", "created", "bin_sent", "photo_path"};
        QStringList out;
        for (const auto& table : tables) {
            for (QVariantMap row : f.rows(QString("select * from %1 order by %2").arg(table[0], table[1]))) {
                if (QString(table[0]) == "segments")
                    row["geom"] =
                        QJsonDocument::fromJson(row["geom"].toByteArray()).toJson(QJsonDocument::Compact);
                QStringList values;
                for (auto it = row.cbegin(); it != row.cend(); ++it) {
                    if (!local.contains(it.key()))
                        values << it.key() + "=" + (it.value().isNull() ? "NULL" : it.value().toString());
                }
                out << QString(table[0]) + ": " + values.join(", ");
            }
        }
        return out;
    }

    static QString storedTime(const QString& wire)
    {
        return QDateTime::fromString(wire, "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss");
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init() { f.server.reset(); }

    void editsReachTheServerAndAnotherDevice()
    {
        // Device A holds the server's project, then surveys; a reviewer may delete the server's rows.
        QVERIFY(newDevice());
        QVERIFY(download(1));
        QVERIFY(f.model->setMetadata("last_role", "REV"));
        QVERIFY(f.model->saveNode("ab_N1", 3, 1, 60, 70, 80, 0, 1, "nota \"x\"\nriga", "Pozzetto 1 bis", "",
                                  QString(), -1, 2, 0, 1, 2, 1, "buono", 4, "60x60"));
        QVERIFY(f.model->saveNodeTubi("ab_N1", 0, 110, 50, 0, 0, 0, 0, 0, 0, 40, 0, 1, 2, 0, 0, 0, 0, 0, 0, 3,
                                      -1, "lato 0", 0, 1, 0, 0, 0, 0, 0, 0, 1));
        QVERIFY(f.model->markToUpdate("ab_N1", "nodes"));
        QVERIFY(f.model->createNode("", GPoint3d(845010.5, 5565020.25), 0, "", ""));
        const QString added = f.model->lastNodeCode;
        QVERIFY(f.model->saveNode(added, 1, 0, 0, 0, 0, 0, 0, QString(), "Nuovo", QString(), "3", -1, 0, 0, 0,
                                  0, 0, QString(), 0, QString()));
        QString segment;
        QVERIFY(
            f.model->addNewSegmentGeom(R"({"type":"MultiLineString","coordinates":)"
                                       R"([[[845000.25,5565000.5],[845005,5565010],[845010.5,5565020.25]]]})",
                                       f.model->getNttId(0, "ab_N1"), f.model->getNttId(0, added), segment));
        QVERIFY(f.model->saveSegmentDetails(segment, 2, 50, 30, 1, 0, "nuova", 1, 0, 0, 3, "Tratta nuova", -1,
                                            1, 2, 2, 1, "libera", 0, 1));
        QVERIFY(f.model->saveSegmentPipe(segment, 0, 50, 10));
        QVERIFY(f.model->saveSegmentPipe(segment, 2, 110, 0));
        QCOMPARE(f.model->deleteSegment(f.model->getNttId(1, "ab_S1")), QString("OK"));
        QCOMPARE(f.model->deleteNode(f.model->getNttId(0, "ab_N2")), QString("OK"));
        QVERIFY(f.model->saveNodePhoto("", added, f.home.filePath("IMG_1.jpg"), "", 45.1, 9.2, 3.5, 512.25, 4,
                                       0.1, -0.2, 9.8, 271.5, 0, "", "", "", 21, 22, 23, 12.5));
        QVERIFY(f.model->saveSegmentPhoto("", segment, QString(), "", 45.2, 9.3, 2, 0, 0, 0, 0, 0, 90, 0, "",
                                          "", "", 0, 0, 0, 0));
        const QStringList surveyed = survey();
        QVERIFY(pending() > 0);

        // The uploads, then the downloads of the same synchronisation since the time read before them:
        // every row comes back with a server id and the values it went up with.
        const QString before = f.server.clock();
        QVERIFY(uploadChangeSets());
        QVERIFY(f.model->setMetadata("dt_sync", storedTime(before)));
        QVERIFY(download(0));
        QCOMPARE(pending(), 0);
        const QStringList synced = survey();
        // A text left NULL on the device travels as an absent member and comes down as the empty text.
        QStringList emptied = surveyed;
        emptied.replaceInStrings(QRegularExpression("=NULL(?=,|$)"), "=");
        QStringList syncedEmptied = synced;
        syncedEmptied.replaceInStrings(QRegularExpression("=NULL(?=,|$)"), "=");
        QCOMPARE(syncedEmptied, emptied);
        // The deletions stay as deleted rows, known to the server.
        QCOMPARE(f.scalar("select source from nodes where code='ab_N2'").toInt(), 3);
        QCOMPARE(f.scalar("select source from segment_details where code='ab_S1'").toInt(), 3);

        // A second device downloading the project holds exactly what the first one holds now.
        QVERIFY(newDevice());
        QVERIFY(download(1));
        QCOMPARE(survey(), synced);
        QCOMPARE(pending(), 0);
    }

    // A row the server changes between two synchronisations replaces the device's copy at the next one.
    void serverChangeReachesTheDevice()
    {
        QVERIFY(newDevice());
        QVERIFY(download(1));
        const QString synced = f.server.clock();
        QVERIFY(f.model->setMetadata("dt_sync", storedTime(synced)));
        const QJsonObject changed =
            f.server.changeRow(57, "nodes", "ab_N1", QJsonObject{{"nome", "Rinominato"}});
        QVERIFY(changed.value("dt_master").toString() > synced);
        QVERIFY(f.server.deleteRow(57, "routes", "ab_S1").value("ok").toBool());
        const int untouched = f.model->getNttId(0, "ab_N2");
        QVERIFY(download(0));
        QCOMPARE(f.scalar("select nome from nodes where code='ab_N1'").toString(), QString("Rinominato"));
        QCOMPARE(f.scalar("select dt_master from nodes where code='ab_N1'").toString(),
                 storedTime(changed.value("dt_master").toString()));
        QCOMPARE(f.scalar("select source from segment_details where code='ab_S1'").toInt(), 3);
        QCOMPARE(f.model->getNttId(0, "ab_N2"), untouched); // not sent again: its row was not replaced
    }
};

QTEST_GUILESS_MAIN(TstServerPeer)
#include "tst_serverpeer.moc"
