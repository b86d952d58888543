// Photo transfer against the test project server over real TLS: photo records and files go up from one
// database and come down into another, byte for byte; the record download's reply reading, with the
// records that cannot be stored left out; refused photo codes, bodies and tables for the single
// download, and the file names of long codes and of device names; request address values read back
// exactly by the server.
#include "CameraPhotos.h"
#include "DizEvents.h"
#include "DizServices.h"
#include "LogCapture.h"
#include "ModelFixture.h"
#include "NamedPipe.h"
#include "PictureDecoder.h"
#include "SizedPictures.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QSqlQuery>
#include <QtTest>
#include <geos/geom/Envelope.h>
#include <memory>

using testutils::TestServer;

using testutils::LogCapture;

using testutils::jpeg;

namespace {

// The photo index entries at one point.
std::vector<int> indexedAt(testutils::TestModel& model, int layer, double x, double y)
{
    // GEOS takes both x values first and then both y values, so this box has no width or height
    // and finds the entries that cover the one point. The ids found are those of table rows:
    // recordDownload compares them with a photo's pkid.
    std::vector<int> ids;
    model.index().search(layer, geos::geom::Envelope(x, x, y, y), ids);
    return ids;
}

// Lets the tests read the path that DizServices keeps of its last single download. After a refused
// download the tests expect it to be empty, after a kept one it is the full path of the new file.
class PhotoServices : public DizServices
{
public:
    using DizServices::DizServices;
    QString lastPath() const { return lastSinglePhotoPath; }
};

// Wraps an object as a reply whose body the test server writes as JSON. Replies that need other
// content are built by hand with "body" for plain text, "body_b64" for bytes, "status" for the
// HTTP status and "truncate" for a transfer cut short.
QJsonObject json(const QJsonObject& o)
{
    return QJsonObject{{"json", o}};
}

// The last value of a query item as the server read it.
QString param(const QJsonObject& request, const QString& name)
{
    // The server lists the query as pairs of name and value. The loop does not stop at the first
    // match, so a repeated name gives its last value, and a name that does not occur gives an
    // empty text.
    QString value;
    for (const QJsonValue pair : request.value("params").toArray()) {
        if (pair.toArray().at(0).toString() == name)
            value = pair.toArray().at(1).toString();
    }
    return value;
}

} // namespace

// One server runs for the whole class, while the database, the model and the services are made
// anew before each test. A test either lets the server answer from what it holds, as in the round
// trip of photoGoesUpAndComesDownElsewhere, or fixes one reply with setReply to see how the
// services judge it. The checks then compare three places: the requests the server recorded, the
// rows in the database and the files on disk.
class TstPhotoTransfer : public QObject
{
    Q_OBJECT
private:
    testutils::ModelFixture f;
    // A reference into the fixture, so the fixture must stay declared before it.
    QTemporaryDir& home = f.home;
    TestServer server;
    DizEvents events;
    // Borrowed from the fixture, which owns it. It changes with each newDatabase, so a test must
    // not keep a copy of the pointer across that call.
    testutils::TestModel* model = nullptr;
    // Works on the model above through a plain pointer, so it has to go before the model does.
    // newDatabase and cleanupTestCase both reset it first for this reason.
    std::unique_ptr<PhotoServices> services;

    QString pictures() const { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }
    // The last part is the project number that newDatabase sets in the model. Inside the folder a
    // node photo's file begins with "n_" and a segment photo's with "t_", so both tables can hold
    // the same code without sharing a file.
    QString photoFolder() const { return pictures() + "/corvan/57"; }

    // A new, empty database with its own installation prefix, on project 57.
    void newDatabase(const QString& seed)
    {
        // The old services still point at the old model, which the fixture's setup replaces, so
        // they are dropped before it and built again at the end on the new pointer.
        services.reset();
        QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema, server.address()));
        model = f.model.get();
        // A new database comes with a new data folder: the bundle must trust the test authority again.
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
        // The seed becomes the beginning of the codes this installation gives out: with "t1" the
        // first new photo is t1_P1. Two databases with different seeds can therefore stand for two
        // devices that never give the same code.
        QVERIFY(model->setSeed(seed));
        QCOMPARE(model->getSeed(), seed);
        model->currentNetProject = 57;
        services.reset(new PhotoServices(model, &events));
    }

    // Gives the first column of the first row. A failed query, no row at all and a NULL in the
    // column all read as null, and toInt() then gives 0, so a check for null does not tell these
    // cases apart.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(model->handle());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The columns that travel with a photo record, as one text.
    QString travelling(const QString& table, const QString& code)
    {
        // The two tables differ in the name of the owner's column. Table and column names cannot
        // be bound as values, so they are put into the text, while the code is bound.
        const QString owner = table == "node_photos" ? "code_node" : "code_segment";
        QSqlQuery q(model->handle());
        q.prepare(QString("select %1,geom,h_accuracy,a_x,a_y,a_z,azimuth,altitude,v_accuracy,m_x,m_y,m_z,"
                          "angleCalc,dt_local,dt_exec from %2 where code=?")
                      .arg(owner, table));
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return QString();
        // The loop's 15 must match the number of columns selected above. Left out on purpose of
        // the comparison are pkid, id_master, dt_master, photo_path and bin_sent, which belong to
        // one database or are given by the server, so the text can be compared between two
        // devices.
        QStringList values;
        for (int i = 0; i < 15; ++i)
            values << q.value(i).toString();
        return values.join('|');
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The name may hold folders of its own, since the whole parent path is made first. A
        // failure to open or a short write gives an empty path, not a path to a partial file.
        const QString path = home.filePath("camera/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // This f is the file and hides the fixture of the same name until the function ends.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    static QByteArray readAll(const QString& path)
    {
        // A file that is absent or cannot be opened reads as empty bytes, which differ from each
        // picture the tests compare with.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Files anywhere under the pictures folder and the working folder's "corvan".
    QStringList picturesFiles()
    {
        // Hidden files are listed too, so a temporary file left behind by a download is counted.
        // The working folder is searched because a path built without a pictures folder would land
        // there. The order inside a folder is the disk's, so tests that expect more than one file
        // compare the count and not the list.
        QStringList found;
        for (const QString& root : {pictures(), QDir::currentPath() + "/corvan"}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
        }
        return found;
    }

    // A code that is not in the list gives a newly made PhotoToSend, whose path is empty just as
    // that of a photo without a file.
    PhotoToSend entryFor(const QString& code)
    {
        for (const PhotoToSend& p : qAsConst(model->photosToSend)) {
            if (p.photoCode == code)
                return p;
        }
        return PhotoToSend();
    }

private slots:
    void initTestCase()
    {
        // The fixture comes first because the certificate bundle lies in the data folder it
        // prepares. The HTTP library is set up once for the process, before the first request, and
        // cleanupTestCase undoes it last.
        QVERIFY(f.prepare());
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    }
    void cleanupTestCase()
    {
        // The services go before the model they point at, and the borrowed pointer is cleared once
        // the fixture has dropped its model.
        services.reset();
        f.tearDown();
        model = nullptr;
        HttpClient::globalCleanup();
    }
    void init()
    {
        // Qt Test calls init before each data row as well as each plain test, so every row starts
        // with an empty pictures folder, a new database and a server without the replies or
        // changes of the row before.
        server.reset();
        QDir(pictures()).removeRecursively();
        QVERIFY(QDir().mkpath(pictures()));
        newDatabase("t1");
    }

    // A photo taken on one device reaches another: its record through the change set and the record
    // download, its file through the upload and the single download.
    void photoGoesUpAndComesDownElsewhere()
    {
        QVERIFY(services->fetchAPIServer()); // step 0 of the job
        // The pictures have different lengths, 307,207 and 122,880 bytes, and different fill
        // letters, so a file that was cut or swapped with the other one would not compare equal.
        const QByteArray nodePicture = jpeg(300 * 1024 + 7, 'n');
        const QByteArray segmentPicture = jpeg(120 * 1024, 's');
        const QString nodeFile = writeFile("IMG_1.jpg", nodePicture);
        const QString segmentFile = writeFile("IMG_2.jpg", segmentPicture);
        // An empty code asks for a new photo, and the server id of 0 says that the server does not
        // know it yet. Each table counts by itself, so this photo and the segment's below both
        // become t1_P1, which also tests that the two kinds are kept apart.
        QVERIFY(model->saveNodePhoto("", "ab_N1", nodeFile, "", 45.1, 9.2, 3.5, 512.25, 4, 0.1, -0.2, 9.8,
                                     271.5, 0, "", "", "", 21, 22, 23, 12.5));
        QVERIFY(model->saveSegmentPhoto("", "ab_S1", segmentFile, "", 45.2, 9.3, 2, 0, 0, 0, 0, 0, 90, 0, "",
                                        "", "", 0, 0, 0, 0));

        // The records go up first; the server knows them from then on.
        for (const QString table : {"node_photos", "segment_photos"}) {
            int count = 0;
            QString body;
            // Reads the change set just to know the expected body. sendModifiedPhotos builds it
            // again for itself, so the comparison below holds only while reading the changes
            // leaves them unsent.
            QVERIFY(model->getModifiedPhotos(table, count, body));
            QVERIFY(services->sendModifiedPhotos(table));
            const QJsonArray sent = server.requests("uploadEdit");
            QCOMPARE(sent.size(), 1);
            const QJsonObject request = sent.at(0).toObject();
            QCOMPARE(request.value("method").toString(), QString("POST"));
            QCOMPARE(request.value("query").toString(), "project=57&what=" + table);
            QCOMPARE(request.value("headers").toObject().value("content-type").toString(),
                     QString("application/json"));
            QCOMPARE(TestServer::bodyOf(request), body.toUtf8());
            // Drops the recorded request so that the next table's upload is again the first and
            // only one.
            server.clear();
        }
        // Taken before the download, which writes the rows again from the server's reply.
        // Comparing with this text afterwards shows that the numbers, dates and position came
        // through the upload and the reply unchanged.
        const QString nodeRecord = travelling("node_photos", "t1_P1");
        const QString segmentRecord = travelling("segment_photos", "t1_P1");

        // The next record download brings them back with the server's ids; the files stay recorded.
        QVERIFY(services->downloadPhotos("node_photos", 0));
        QVERIFY(services->downloadPhotos("segment_photos", 0));
        // A positive id shows that the row really was written from the server's record, and the
        // next check that the path, which the server does not send, outlived it.
        QVERIFY(scalar("select id_master from node_photos where code='t1_P1'").toInt() > 0);
        QCOMPARE(scalar("select photo_path from node_photos where code='t1_P1'").toString(), nodeFile);
        QCOMPARE(travelling("node_photos", "t1_P1"), nodeRecord);

        // Then the files: the upload list holds exactly the two photos with a file still to send.
        QVERIFY(model->getToSendPhotos(true));
        QCOMPARE(model->photosToSend.size(), 2);
        // Sending a file and marking it as sent are two calls, and the caller chooses the table
        // from tableKind: 0 is a node photo, the other kind a segment photo. After both marks the
        // list is read again and must be empty.
        for (const PhotoToSend& photo : qAsConst(model->photosToSend)) {
            QVERIFY(services->sendSinglePhoto(photo));
            QVERIFY(model->markPhotoAsUploaded(photo.tableKind == 0 ? "node_photos" : "segment_photos",
                                               photo.pkid));
        }
        const QJsonArray files = server.requests("uploadPhoto");
        QCOMPARE(files.size(), 2);
        // Requests come in the order of the list, nodes before segments. The upload names the kind
        // by number, 0 or 1, and carries the owner's code in "ntt", while the download further
        // down names it by word.
        QCOMPARE(files.at(0).toObject().value("query").toString(),
                 QString("pkid=57&what=0&code=t1_P1&ntt=ab_N1"));
        QCOMPARE(files.at(1).toObject().value("query").toString(),
                 QString("pkid=57&what=1&code=t1_P1&ntt=ab_S1"));
        QCOMPARE(files.at(0).toObject().value("headers").toObject().value("content-type").toString(),
                 QString("application/octet-stream"));
        QCOMPARE(files.at(0).toObject().value("body_size").toInt(), nodePicture.size());
        QVERIFY(model->getToSendPhotos(true));
        QVERIFY(model->photosToSend.isEmpty());

        // Another database downloads the records, without files, and then the files.
        newDatabase("t2");
        QVERIFY(services->downloadPhotos("node_photos", 1));
        QVERIFY(services->downloadPhotos("segment_photos", 1));
        QCOMPARE(travelling("node_photos", "t1_P1"), nodeRecord);
        QCOMPARE(travelling("segment_photos", "t1_P1"), segmentRecord);
        // A record brings no file with it, so the path stays NULL until the single download has
        // stored the picture.
        QVERIFY(scalar("select photo_path from node_photos where code='t1_P1'").isNull());
        QVERIFY(model->getToSendPhotos(false));
        QCOMPARE(entryFor("t1_P1").photoPath, QString());

        QVERIFY(services->downloadSinglePhoto("node_photos", "t1_P1"));
        const QString nodeTarget = photoFolder() + "/n_t1_P1.jpg";
        QCOMPARE(services->lastPath(), nodeTarget);
        QCOMPARE(readAll(nodeTarget), nodePicture);
        // The stored picture is for its owner alone: none of the read and write bits for the group
        // or for others may be set.
        QVERIFY(!(QFile::permissions(nodeTarget) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        QCOMPARE(scalar("select photo_path from node_photos where code='t1_P1'").toString(), nodeTarget);
        // A downloaded picture is already on the server, so the download sets the sent mark
        // together with the path. Without it the device would offer the same file for upload.
        QCOMPARE(scalar("select bin_sent from node_photos where code='t1_P1'").toInt(), 1);
        QVERIFY(services->downloadSinglePhoto("segment_photos", "t1_P1"));
        QCOMPARE(readAll(photoFolder() + "/t_t1_P1.jpg"), segmentPicture);
        QCOMPARE(server.requests("getPhoto").at(1).toObject().value("query").toString(),
                 QString("pkid=57&what=segment&code=t1_P1"));
        // Nothing else was left in the folder: no temporary file.
        QCOMPARE(QDir(photoFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void recordDownload_data()
    {
        // The "stored" texts hold the rows that have a server id, sorted by code and with columns
        // joined by "|". When "ok" is false the whole reply must leave the table as it was, while
        // a single bad record costs only itself.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("stored"); // code|owner|geom|h_accuracy|azimuth|id_master|dt_master
        QTest::addColumn<QString>("logged");
        const QJsonObject full{{"code", "ab_P8"},
                               {"pkid", 801},
                               {"dt_master", "20240110120000"},
                               {"dt_local", "20240110115000"},
                               {"dt_exec", "20240110114500"},
                               {"ncode", "ab_N1"},
                               {"hacc", 3.5},
                               {"azi", 45},
                               {"g", "POINT(1000.5 2000.25)"},
                               {"active", 1}};
        // The full record traced through: dt_master 20240110120000 is stored as 2024-01-10
        // 12:00:00, and POINT(1000.5 2000.25) becomes GeoJSON with six decimals. The "ncode",
        // "hacc", "azi" and "pkid" members land in the owner, accuracy, azimuth and id_master
        // columns.
        const QString fullRow =
            "ab_P8|ab_N1|{\"type\":\"Point\",\"coordinates\":[1000.500000,2000.250000]}|3.5|"
            "45|801|2024-01-10 12:00:00";
        QTest::newRow("a full record")
            << json({{"photos", QJsonArray{full}}}) << true << QStringList{fullRow} << "";
        // No value is converted from another type. The text "3.5" gives an accuracy of 0, the
        // number 5 gives an empty owner, the date written as a number gives an empty date, and a
        // null position gives the point 0, 0. Only code and pkid are needed for the record to be
        // stored.
        QTest::newRow("absent and wrongly typed members read as absent")
            << json({{"photos", QJsonArray{QJsonObject{{"code", "ab_P9"},
                                                       {"pkid", 9},
                                                       {"hacc", "3.5"},
                                                       {"ncode", 5},
                                                       {"dt_master", 20240110120000.0},
                                                       {"g", QJsonValue::Null}}}}})
            << true << QStringList{"ab_P9||{\"type\":\"Point\",\"coordinates\":[0.000000,0.000000]}|0|0|9|"}
            << "";
        // An empty list is a good answer that changes nothing, unlike a reply without the list,
        // which fails further down.
        QTest::newRow("no records") << json({{"photos", QJsonArray()}}) << true << QStringList() << "";
        // A record whose content cannot be stored is left out; the others are stored.
        QTest::newRow("an element that is not an object is left out")
            << json({{"photos", QJsonArray{5, full}}}) << true << QStringList{fullRow}
            << "DizServices::downloadPhotos left out record 0 that is not an object";
        QTest::newRow("an element without a text code is left out")
            << json({{"photos", QJsonArray{full, QJsonObject{{"code", 12}, {"pkid", 3}}}}}) << true
            << QStringList{fullRow}
            << "DizServices::downloadPhotos left out record 1 without a text \"code\"";
        // The number 1e12 is larger than a 32-bit integer holds, so storing it as an id would turn
        // it into some other record's number.
        QTest::newRow("an id that is no id is left out")
            << json({{"photos", QJsonArray{full, QJsonObject{{"code", "ab_P9"}, {"pkid", 1e12}}}}}) << true
            << QStringList{fullRow}
            << "DizServices::downloadPhotos left out record ab_P9 whose \"pkid\" is not an id";
        QTest::newRow("a position of nan is left out")
            << json(
                   {{"photos",
                     QJsonArray{QJsonObject{{"code", "ab_P9"}, {"pkid", 9}, {"g", "POINT(nan nan)"}}, full}}})
            << true << QStringList{fullRow}
            << "DizServices::downloadPhotos left out record ab_P9 whose position is not a finite point";
        // The records are there, but under a name the download does not read. Taking this for an
        // empty list would make a failed download look complete.
        QTest::newRow("no photos member")
            << json({{"records", QJsonArray{full}}}) << false << QStringList() << "";
        QTest::newRow("photos not an array") << json({{"photos", full}}) << false << QStringList() << "";
        QTest::newRow("not JSON") << QJsonObject{{"body", "<html>busy</html>"}} << false << QStringList()
                                  << "ERROR JSON parsing on DizServices::downloadPhotos: Invalid value. at 0";
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"json", QJsonObject{{"photos", 1}}}}
                                      << false << QStringList() << "";
    }
    void recordDownload()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(QStringList, stored);
        QFETCH(QString, logged);
        // A device photo that the first record replaces when the reply is stored whole.
        QVERIFY(model->saveNodePhoto("ab_P8", "ab_N7", "/pics/mine.jpg",
                                     "{\"type\":\"Point\",\"coordinates\":[5,5]}", 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, "", "", "", 0, 0, 0, 0));
        // A record written again gets a new row, while a rollback brings back the old one, so the
        // pkid tells the two apart after a failed reply.
        const int devicePkid = scalar("select pkid from node_photos where code='ab_P8'").toInt();
        // The query carries this time with its separators taken out, as 20240131235959. The
        // download's second argument travels as "newdwn".
        QVERIFY(model->setMetadata("dt_sync", "2024-01-31 23:59:59"));
        server.setReply("relPhotos", reply);
        {
            // The capture covers the download alone, so a line logged by the preparation or by the
            // checks cannot satisfy the search.
            LogCapture log;
            const bool got = services->downloadPhotos("node_photos", 1);
            QVERIFY2(got == ok, qPrintable(log.all()));
            if (!logged.isEmpty())
                QVERIFY2(log.contains(logged), qPrintable(log.all()));
        }
        QCOMPARE(server.requests("relPhotos").at(0).toObject().value("query").toString(),
                 QString("pkid=57&dt_update=20240131235959&what=node_photos&newdwn=1"));
        QSqlQuery q(model->handle());
        QVERIFY(q.exec("select code,code_node,geom,h_accuracy,azimuth,id_master,dt_master,photo_path "
                       "from node_photos order by code"));
        QStringList rows;
        QString keptPath;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 7; ++i)
                values << q.value(i).toString();
            // The path is read before rows without a server id are skipped. With an empty list or
            // a failed reply, ab_P8 is still the device's own row with id 0: it does not count as
            // stored, but its file must be kept all the same.
            if (q.value(0).toString() == "ab_P8")
                keptPath = q.value(7).toString();
            if (q.value(5).toInt() != 0)
                rows << values.join('|');
        }
        QCOMPARE(rows, stored);
        // The file recorded for the code is kept by the replacing record, or by the rollback.
        QCOMPARE(keptPath, QString("/pics/mine.jpg"));
        // One row with its old pkid shows that the rollback left nothing half done. The index
        // lives beside the tables and does not follow a database rollback by itself, so it is
        // checked at both positions: the device photo is found at 5, 5, and nothing at the
        // record's 1000.5, 2000.25.
        if (!ok) {
            QCOMPARE(scalar("select pkid from node_photos where code='ab_P8'").toInt(), devicePkid);
            QCOMPARE(scalar("select count(*) from node_photos").toInt(), 1);
            // The index holds what the tables hold after the rollback.
            QCOMPARE(indexedAt(*model, 3, 5, 5), std::vector<int>{devicePkid});
            QVERIFY(indexedAt(*model, 3, 1000.5, 2000.25).empty());
        }
    }

    // The download refuses before it writes: the code must make a file name inside the project's
    // folder, the table must be a photo table, and the body must be one whole picture. Each refusal
    // says why.
    void singleDownloadRefusals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QJsonObject>("reply");
        // False means that the refusal comes before any request, as for a bad code or table. True
        // means that the server was asked and its answer was refused. In the rows with "asked"
        // false the reply is a good picture, so only the code or the table can be the reason.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("logged");
        const QByteArray whole = jpeg(400, 'x');
        const QJsonObject picture{{"body_b64", QString::fromLatin1(whole.toBase64())}};
        const auto body = [](const QByteArray& bytes) {
            return QJsonObject{{"body_b64", QString::fromLatin1(bytes.toBase64())}};
        };
        const QString codeRefused = "photo code refused for a file name";
        QTest::newRow("code climbing out of the folder") << "node_photos"
                                                         << "../../x" << picture << false << codeRefused;
        QTest::newRow("code with a separator") << "node_photos"
                                               << "a/b" << picture << false << codeRefused;
        QTest::newRow("code with a backslash") << "segment_photos"
                                               << "a\\b" << picture << false << codeRefused;
        QTest::newRow("code with a drive colon") << "node_photos"
                                                 << "C:x" << picture << false << codeRefused;
        QTest::newRow("code with a control character") << "node_photos"
                                                       << "a\nb" << picture << false << codeRefused;
        QTest::newRow("code with a wildcard") << "node_photos"
                                              << "a*b" << picture << false << codeRefused;
        QTest::newRow("empty code") << "node_photos"
                                    << "" << picture << false << codeRefused;
        QTest::newRow("table that is not a photo table")
            << "poi"
            << "ab_P1" << picture << false << "not a photo table";
        // A login page often comes with status 200, so the status alone does not show that a
        // picture arrived.
        QTest::newRow("HTML page with status 200")
            << "node_photos"
            << "ab_P1"
            << QJsonObject{{"body", "<html><body>Login</body></html>"}, {"content_type", "text/html"}} << true
            << "not a JPEG or PNG picture";
        // These three bytes begin every JPEG, so the body passes the look at its signature and
        // fails only when decoded. The text must not start with a hexadecimal digit: the compiler
        // would read it as part of the last escape, which now ends at the "n".
        QTest::newRow("picture signature and text")
            << "node_photos"
            << "ab_P1" << body("\xFF\xD8\xFFnot really a picture") << true
            << "the JPEG picture cannot be decoded: Unsupported marker type";
        // A JPEG ends with a two-byte marker, and chopping two bytes takes off just that. The
        // picture before it is complete, so the end has to be looked for in its own right.
        QTest::newRow("picture without its end")
            << "node_photos"
            << "ab_P1" << body(whole.chopped(2)) << true << "no end marker";
        QTest::newRow("empty body") << "node_photos"
                                    << "ab_P1" << QJsonObject{{"body", ""}} << true << "nothing was received";
        QTest::newRow("not found") << "node_photos"
                                   << "ab_P1" << QJsonObject{{"status", 404}, {"body", "no"}} << true
                                   << "the server answered 404";
        // The bytes are those of the good picture, but the connection ends before all have come.
        // The reason logged is the transfer and not the picture.
        QTest::newRow("cut short") << "node_photos"
                                   << "ab_P1"
                                   << QJsonObject{{"body_b64", picture.value("body_b64")}, {"truncate", true}}
                                   << true << "the transfer failed";
    }
    void singleDownloadRefusals()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, asked);
        QFETCH(QString, logged);
        // The record exists with server id 5 and no file, so that a refused download has a row it
        // could wrongly write to. The checks at the end expect its path and its mark untouched.
        QVERIFY(model->saveNodePhoto("ab_P1", "ab_N1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "", 0, 0,
                                     0, 0));
        // A good earlier copy of the file stays as it was.
        QVERIFY(QDir().mkpath(photoFolder()));
        // This file has the very name that the download of ab_P1 would take. Had the download
        // written to it directly, a bad body would have destroyed the good copy.
        const QByteArray earlier = jpeg(500, 'e');
        {
            QFile f(photoFolder() + "/n_ab_P1.jpg");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        server.setReply("getPhoto", reply);
        {
            LogCapture log;
            QVERIFY(!services->downloadSinglePhoto(table, code));
            QVERIFY2(log.all().contains("DizServices::downloadSinglePhoto") && log.all().contains(logged),
                     qPrintable(log.all()));
        }
        QCOMPARE(services->lastPath(), QString());
        // Counts the requests, then the files: the earlier copy must be the only one, with no
        // temporary file beside it, and must hold its old bytes.
        QCOMPARE(server.requests("getPhoto").size(), asked ? 1 : 0);
        QCOMPARE(picturesFiles(), QStringList{photoFolder() + "/n_ab_P1.jpg"});
        QCOMPARE(readAll(photoFolder() + "/n_ab_P1.jpg"), earlier);
        QVERIFY(scalar("select photo_path from node_photos where code='ab_P1'").isNull());
        QCOMPARE(scalar("select bin_sent from node_photos where code='ab_P1'").toInt(), 0);
    }

    // A photo's file takes a name that holds on every disk: a device name as a code is no device name
    // after the prefix, and a code too long for a name is cut before ".jpg", ending in a digest of the
    // whole, so that a photo whose code begins alike takes a file of its own.
    void downloadedFileNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name"); // empty: cut
        // With "n_" before and ".jpg" after it the name would be 306 bytes, more than the 255 that
        // common file systems allow.
        QTest::newRow("code of 300 letters") << "node_photos" << QString(300, 'P') << "";
        // One letter of two bytes, 150 times: the code has only 150 letters but 300 bytes. A limit
        // counted in letters would let this name through.
        QTest::newRow("code of two-byte letters")
            << "segment_photos" << QString::fromUtf8("\xC3\xA8").repeated(150) << "";
        // Windows keeps CON for a device, with or without an extension. The prefix makes it the
        // ordinary name n_CON.jpg, so the code needs no refusal.
        QTest::newRow("code that is a device name") << "node_photos"
                                                    << "CON"
                                                    << "n_CON.jpg";
        QTest::newRow("code that is a device name with an extension") << "segment_photos"
                                                                      << "lpt1.txt"
                                                                      << "t_lpt1.txt.jpg";
    }
    void downloadedFileNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const QString prefix = table == "node_photos" ? "n_" : "t_";
        // One letter longer than the code under test, so both share their whole beginning and a
        // plain cut would give them the same name. Only the digest of the whole code tells them
        // apart.
        const QString other = code + "Q";
        for (const QString& c : {code, other}) {
            if (table == "node_photos")
                QVERIFY(model->saveNodePhoto(c, "ab_N1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "", 0,
                                             0, 0, 0));
            else
                QVERIFY(model->saveSegmentPhoto(c, "ab_S1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "",
                                                0, 0, 0, 0));
        }
        const QByteArray picture = jpeg(1000, 'c');
        const QByteArray otherPicture = jpeg(1200, 'o');
        server.setReply("getPhoto", QJsonObject{{"body_b64", QString::fromLatin1(picture.toBase64())}});
        QVERIFY(services->downloadSinglePhoto(table, code));
        const QString target = services->lastPath();
        QCOMPARE(QFileInfo(target).absolutePath(), photoFolder());
        const QString made = QFileInfo(target).fileName();
        // The size is taken in UTF-8 bytes, which is what the disk counts.
        QVERIFY2(made.toUtf8().size() <= 255, qPrintable(QString::number(made.toUtf8().size())));
        if (!name.isEmpty()) {
            QCOMPARE(made, name);
        } else {
            // A cut name ends in "~", 16 hexadecimal digits and ".jpg", 21 bytes in all, which
            // leaves at most 234 for the beginning. That part must be the start of prefix and code
            // as they were; a two-byte letter cut in half would no longer compare equal.
            const QRegularExpressionMatch cut = QRegularExpression("^(.+)~[0-9a-f]{16}\\.jpg$").match(made);
            QVERIFY2(cut.hasMatch(), qPrintable(made));
            QVERIFY((prefix + code).startsWith(cut.captured(1)));
        }
        QCOMPARE(readAll(target), picture);
        QCOMPARE(scalar(QString("select photo_path from %1 where code=?").arg(table), {code}).toString(),
                 target);

        // The code that begins alike.
        server.setReply("getPhoto", QJsonObject{{"body_b64", QString::fromLatin1(otherPicture.toBase64())}});
        QVERIFY(services->downloadSinglePhoto(table, other));
        // Both files must stand side by side at the end: the second download takes another path,
        // and the first file is read again to show that it was not written over.
        QVERIFY(services->lastPath() != target);
        QCOMPARE(readAll(services->lastPath()), otherPicture);
        QCOMPARE(readAll(target), picture);
        QCOMPARE(picturesFiles().size(), 2);
    }

    // A picture larger than a camera makes, one its decoder would hold whole in more memory than allowed,
    // one without its header within the bytes a header is looked for in, and any other format whatever
    // its name, is refused like any bad body: no file and nothing recorded. The download holds none of
    // it; a progressive JPEG's decoder holds its coefficients while it takes in every scan, within its
    // bound.
    void pictureSizeBounded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refusal"); // empty: kept
        const QString camera = "the picture is larger than a camera makes";
        const QString whole = "the picture takes too much memory to decode whole";
        const QString other = "the content is not a JPEG or PNG picture";
        using testutils::jpegOf;
        using testutils::JpegShape;
        using testutils::pngOf;
        using testutils::PngShape;
        // Three components, each with a sampling of 1 x 1, so none of them is stored smaller than
        // the picture.
        const QVector<QPair<int, int>> threeFull{{1, 1}, {1, 1}, {1, 1}};
        QTest::newRow("PNG of 60,000 x 60,000 pixels") << testutils::pngOfSize(60000, 60000) << camera;
        QTest::newRow("JPEG of 60,000 x 60,000 pixels") << testutils::jpegOfSize(60000, 60000) << camera;
        // This has one row more than a square of 20,000 pixels, 400,020,000 pixels in all. The
        // pixel count decides here, whatever the number of bytes in the file.
        QTest::newRow("JPEG of 20,000 x 20,001 pixels") << testutils::jpegOfSize(20000, 20001) << camera;
        // At 8 bytes a pixel this picture is 1.6 billion bytes when held whole. It is kept because
        // its rows can be taken one after the other, and the memory check in the test proves that
        // they are.
        QTest::newRow("16-bit RGBA PNG of 20,000 x 10,000 pixels: its rows scaled as they come")
            << testutils::pngOf(PngShape{20000, 10000, 16, 6, false}) << "";
        QTest::newRow("progressive JPEG of 16,000 x 12,000 pixels")
            << testutils::jpegOfSize(16000, 12000, true) << whole + ": progressive JPEG";
        // When each component comes in a scan of its own, no row of pixels is complete until the
        // last scan. The decoder has to hold the picture although it is not progressive, and so it
        // is refused at sizes that are accepted in the usual layout.
        QTest::newRow("baseline JPEG of one component a scan, 20,000 x 10,000 pixels")
            << jpegOf(JpegShape{20000, 10000, threeFull, false, true})
            << whole + ": JPEG whose first scan holds 1 of its 3 components, 20000 x 10000 pixels";
        QTest::newRow("baseline JPEG of one component a scan, 8000 x 6000 pixels")
            << jpegOf(JpegShape{8000, 6000, threeFull, false, true})
            << whole + ": JPEG whose first scan holds 1 of its 3 components, 8000 x 6000 pixels";
        // The picture has 67,108,864 pixels. Four full components with coefficients of two bytes
        // come to 512 MB before any other memory, and the message gives 576 MB as the total.
        QTest::newRow("CMYK progressive JPEG of 8192 x 8192 pixels")
            << jpegOf(JpegShape{8192, 8192, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true, false})
            << whole + ": progressive JPEG, 8192 x 8192 pixels, 576 MB";
        // An interlaced PNG brings its rows in several passes, so no row is final until the last
        // pass and it cannot be scaled as it comes. The pixels alone take 256 MB at four bytes
        // each.
        QTest::newRow("interlaced 8-bit RGBA PNG of 8192 x 8193 pixels")
            << pngOf(PngShape{8192, 8193, 8, 6, true})
            << whole + ": interlaced PNG, 8192 x 8193 pixels, 320 MB";
        // The format is judged by the content's own beginning. The PNG inside does not make the
        // icon a PNG.
        QTest::newRow("icon holding a 16-bit PNG of 8192 x 4096 pixels")
            << testutils::icoHolding(pngOf(PngShape{8192, 4096, 16, 6, false})) << other;
        QTest::newRow("SVG drawing of 4 MB") << testutils::svgOfSize(4 * 1024 * 1024) << other;
        // Every row must arrive before the end chunk.
        QTest::newRow("grey PNG of 64 x 64 pixels holding 10 rows")
            << testutils::pngOf(PngShape{64, 64, 8, 0, false, 10})
            << "the PNG picture is cut short: its image data ends before its last row";
        QTest::newRow("RGB PNG of 4000 x 3000 pixels holding 100 rows")
            << testutils::pngOf(PngShape{4000, 3000, 8, 2, false, 100})
            << "the PNG picture is cut short: its image data ends before its last row";
        // Fill bytes may stand before a JPEG marker in any number, so a search for the header
        // needs an end. Here 9,437,184 of them follow the start, more than the 8,388,608 bytes
        // searched.
        QTest::newRow("JPEG start and 9 MB of fill bytes")
            << QByteArray("\xFF\xD8", 2) + QByteArray(9 * 1024 * 1024, char(0xFF))
            << "the picture has no header within 8388608 bytes";
        QTest::newRow("camera photo of 4032 x 3024 pixels") << testutils::jpegOfSize(4032, 3024) << "";
        QTest::newRow("16-bit RGBA PNG of 2000 x 1500 pixels")
            << testutils::pngOf(PngShape{2000, 1500, 16, 6, false}) << "";
        // As cameras and their writers make them.
        QTest::newRow("12 MP camera photo, 4000 x 3000 pixels")
            << testutils::cameraPhoto(4000, 3000, "JPEG") << "";
        // Progressive pictures are not refused as such. With colour at a quarter of the pixels, 24
        // million pixels need about 72 MB of coefficients, which is within the bound.
        QTest::newRow("24 MP progressive 4:2:0 photo, 6000 x 4000 pixels")
            << testutils::cameraPhoto(6000, 4000, "progressive JPEG") << "";
        QTest::newRow("8-bit PNG of 4000 x 3000 pixels") << testutils::cameraPhoto(4000, 3000, "PNG") << "";
        QTest::newRow("8-bit grey PNG of 4000 x 3000 pixels")
            << testutils::cameraPhoto(4000, 3000, "grey PNG") << "";
    }
    void pictureSizeBounded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        const bool kept = refusal.isEmpty();
        QVERIFY(model->saveNodePhoto("ab_P1", "ab_N1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "", 0, 0,
                                     0, 0));
        // The record above has no file, and the pictures folder is empty, so the target path and
        // an empty list of files describe the two possible ends.
        server.setReply("getPhoto", QJsonObject{{"body_b64", QString::fromLatin1(body.toBase64())}});
        const QString target = photoFolder() + "/n_ab_P1.jpg";
        LogCapture log;
        // Made after the body and its base64 text, so that their memory is not counted as the
        // download's. What grows from here on is the download, the check of the picture and the
        // server's answer as this process receives it.
        const testutils::PeakMemory memory;
        QCOMPARE(services->downloadSinglePhoto("node_photos", "ab_P1"), kept);
        const qint64 grown = memory.growthKb();
        QVERIFY(grown >= 0);
        // The bytes FF C2 begin the frame of a progressive JPEG, whose decoder holds coefficients
        // for the whole picture. Such a body may use kMaxWholeBytes on top of the 64 MB that the
        // others have.
        const qint64 coefficientsKb = body.contains("\xFF\xC2") ? PictureDecoder::kMaxWholeBytes / 1024 : 0;
        QVERIFY2(grown < 64 * 1024 + coefficientsKb, qPrintable(QString("peak grew by %1 KB").arg(grown)));
        QCOMPARE(server.requests("getPhoto").size(), 1);
        if (kept) {
            // The file holds the bytes as the server sent them, not a picture encoded again. A PNG
            // is kept as a PNG too, although its name ends in ".jpg".
            QCOMPARE(readAll(target), body);
            QCOMPARE(scalar("select photo_path from node_photos where code='ab_P1'").toString(), target);
            return;
        }
        QVERIFY2(log.all().contains("DizServices::downloadSinglePhoto photo refused:") &&
                     log.all().contains(refusal),
                 qPrintable(log.all()));
        QCOMPARE(services->lastPath(), QString());
        QCOMPARE(picturesFiles(), QStringList());
        QVERIFY(scalar("select photo_path from node_photos where code='ab_P1'").isNull());
        QCOMPARE(scalar("select bin_sent from node_photos where code='ab_P1'").toInt(), 0);
    }

    // A new home folder may have no pictures folder: it is made, with corvan/<project> below it, and
    // nothing lands in the working folder.
    void missingPicturesFolderIsMade()
    {
        // init made this folder, so it is taken away again before the download.
        QVERIFY(QDir(pictures()).removeRecursively());
        QVERIFY(model->saveNodePhoto("ab_P1", "ab_N1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "", 0, 0,
                                     0, 0));
        const QByteArray picture = jpeg(2000, 'm');
        server.setReply("getPhoto", QJsonObject{{"body_b64", QString::fromLatin1(picture.toBase64())}});
        QVERIFY(services->downloadSinglePhoto("node_photos", "ab_P1"));
        const QString target = photoFolder() + "/n_ab_P1.jpg";
        QCOMPARE(services->lastPath(), target);
        QCOMPARE(readAll(target), picture);
        QCOMPARE(scalar("select photo_path from node_photos where code='ab_P1'").toString(), target);
        QCOMPARE(picturesFiles(), QStringList{target});
        // A relative path is looked up in the working folder, where the files would go if the
        // pictures folder's path were empty.
        QVERIFY(!QDir("corvan").exists());
    }

    // Values with the address's own delimiters reach the server as they were, each encoded once.
    void addressValuesReadBackExactly()
    {
        // In a query "&" ends a value, "=" ends a name and "+" is often read as a space. A value
        // left unencoded would arrive cut or changed, and one encoded twice would arrive with
        // percent signs in it. These characters are still allowed in a file name.
        const QString code = "ab P&1+x";
        const QString owner = "N=1&b c+";
        const QByteArray picture = jpeg(2048, 'a');
        const QString file = writeFile("a&b c+d.jpg", picture);
        PhotoToSend photo;
        photo.tableKind = 0;
        photo.photoPath = file;
        photo.photoCode = code;
        photo.ownerCode = owner;
        QVERIFY(services->fetchAPIServer());
        QVERIFY(services->sendSinglePhoto(photo));
        const QJsonObject upload = server.requests("uploadPhoto").at(0).toObject();
        QCOMPARE(param(upload, "code"), code);
        QCOMPARE(param(upload, "ntt"), owner);

        QVERIFY(
            model->saveNodePhoto(code, owner, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "", "", 0, 0, 0, 0));
        // No reply was set, so the server gives back the file uploaded just above under the same
        // code. The row saved before this gives the download a place to record the path.
        QVERIFY(services->downloadSinglePhoto("node_photos", code));
        QCOMPARE(param(server.requests("getPhoto").at(0).toObject(), "code"), code);
        QCOMPARE(readAll(photoFolder() + "/n_" + code + ".jpg"), picture);

        // A rescued file, in the pictures folder where such files are found: its query is sent as the
        // data store built it.
        const QString rescued = pictures() + "/a&b c+d.jpg";
        QVERIFY(QDir().mkpath(pictures()) && QFile::copy(file, rescued));
        // The first row is a photo wanted from a device, the second a file found on this one. The
        // size is the one column they have in common, so both must hold the picture's real length,
        // 2048 bytes.
        QSqlQuery q(model->handle());
        QVERIFY(q.exec(QString("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                               "values(57,1,'r&1+ x','S=2','20240101',%1)")
                           .arg(picture.size())));
        QVERIFY(q.prepare("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,?,'20240102','',0)"));
        q.addBindValue(rescued);
        q.addBindValue(picture.size());
        QVERIFY(q.exec());
        QVERIFY(model->getToSendPhotos(true));
        // The photo downloaded above is marked as sent and does not appear, so the one entry is
        // the rescued file.
        QCOMPARE(model->photosToSend.size(), 1);
        server.clear();
        QVERIFY(services->sendSinglePhotoRescue(model->photosToSend.at(0)));
        const QJsonObject rescue = server.requests("uploadPhoto").at(0).toObject();
        QCOMPARE(param(rescue, "code"), QString("r&1+ x"));
        QCOMPARE(param(rescue, "ntt"), QString("S=2"));
        QCOMPARE(param(rescue, "path"), rescued);
        // The second date was stored empty and goes out as 19700101, so the server gets a date in
        // each case.
        QCOMPARE(param(rescue, "dt2"), QString("19700101"));
        QCOMPARE(param(rescue, "rescue"), QString("1"));
        QCOMPARE(rescue.value("body_size").toInt(), picture.size());
    }

    void uploadsJudged_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        // An upload counts as done only with a good HTTP status and the exact text "ok". Capital
        // letters are not accepted, nor is "ok" in an answer with status 500.
        QTest::newRow("ok") << json({{"status", "ok"}}) << true;
        QTest::newRow("OK is not ok") << json({{"status", "OK"}}) << false;
        QTest::newRow("server error")
            << QJsonObject{{"status", 500}, {"json", QJsonObject{{"status", "ok"}}}} << false;
        QTest::newRow("html page") << QJsonObject{{"body", "<html/>"}} << false;
    }
    void uploadsJudged()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QVERIFY(services->fetchAPIServer());
        // Both ways of uploading get the same reply, so one row judges the record upload and the
        // file upload by the same rule.
        server.setReply("uploadEdit", reply);
        server.setReply("uploadPhoto", reply);
        // Leaves a changed record to send. Without one, sendModifiedPhotos would succeed without
        // asking the server, and the reply would not be judged.
        QVERIFY(
            model->saveNodePhoto("", "ab_N1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0));
        QCOMPARE(services->sendModifiedPhotos("node_photos"), ok);
        PhotoToSend photo;
        photo.photoPath = writeFile("judged.jpg", jpeg(10, 'j'));
        photo.photoCode = "ab_P1";
        QCOMPARE(services->sendSinglePhoto(photo), ok);
    }

    // Nothing to send, a file that cannot be read, an unknown table: no request at all.
    void uploadsWithoutRequest()
    {
        QVERIFY(services->fetchAPIServer());
        // Drops what was recorded while the API address was fetched, so that the last check counts
        // only the calls below.
        server.clear();
        // Nothing to send is a success, while a table that is not a photo table is a failure. Both
        // end before a request.
        QVERIFY(services->sendModifiedPhotos("segment_photos"));
        QVERIFY(!services->sendModifiedPhotos("nodes"));
        PhotoToSend photo;
        photo.photoPath = home.filePath("camera/none.jpg");
        photo.photoCode = "ab_P1";
        QVERIFY(!services->sendSinglePhoto(photo));
        // The same entry, still with a path to no file, now goes the rescue way, which must look
        // at the file for itself.
        photo.isRescue = true;
        photo.rescueQuery = "pkid=1";
        QVERIFY(!services->sendSinglePhotoRescue(photo));
        QVERIFY(!services->downloadPhotos("poi", 0));
        QVERIFY(server.requests().isEmpty());
    }

    // A photo whose file was replaced by a named pipe is left out by the upload's step, and its upload
    // fails at once: no request, and no job step held waiting on the pipe.
    void pipeInPlaceOfAPhotoFailsAtOnce()
    {
        QVERIFY(services->fetchAPIServer());
        const QString photoFile = writeFile("IMG_8.jpg", jpeg(2000, 'p'));
        // Opening a named pipe for reading normally waits until something opens it for writing.
        // Nothing does so here, so an upload that opened it in the plain way would hang and not
        // fail.
        testutils::NamedPipe pipe(home.filePath("camera/IMG_9.jpg"));
        QVERIFY(pipe.isMade());
        QVERIFY(model->saveNodePhoto("ab_P1", "ab_N1", photoFile, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", "",
                                     "", 0, 0, 0, 0));
        QVERIFY(model->saveNodePhoto("ab_P2", "ab_N1", pipe.path(), "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, "", "",
                                     "", 0, 0, 0, 0));
        QVERIFY(model->getToSendPhotos(true));
        // The list is made from the rows and still holds both photos. checkPhotoToSend looks at
        // one file at a time, by its place in the list, and is what leaves the pipe out.
        QCOMPARE(model->photosToSend.size(), 2);
        QCOMPARE(model->photosToSend.at(0).photoPath, photoFile);
        // The step's look at its file.
        QVERIFY(model->checkPhotoToSend(0, true));
        QVERIFY(!model->checkPhotoToSend(1, true));
        QVERIFY2(!pipe.wasWaitedOn(), "the look at the files to send waited on the pipe");

        server.clear();
        // Built by hand so that the upload gets the pipe without the check before it, as when the
        // file is replaced between the two. Each way of sending has to refuse it by itself.
        PhotoToSend photo;
        photo.photoPath = pipe.path();
        photo.photoCode = "ab_P2";
        photo.ownerCode = "ab_N1";
        QVERIFY(!services->sendSinglePhoto(photo));
        QVERIFY2(!pipe.wasWaitedOn(), "the upload waited on the pipe");
        photo.isRescue = true;
        photo.rescueQuery = "pkid=1";
        QVERIFY(!services->sendSinglePhotoRescue(photo));
        QVERIFY2(!pipe.wasWaitedOn(), "the rescue upload waited on the pipe");
        QVERIFY(server.requests().isEmpty());
    }

    void readJsonNumber_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << R"({"n": 12})" << 12.0;
        QTest::newRow("negative floating") << R"({"n": -0.125})" << -0.125;
        QTest::newRow("exponent") << R"({"n": 1.5e3})" << 1500.0;
        // This is 2 to the power of 53, plus 1, which a double cannot hold. It reads as the
        // nearest value it can hold, one less, so whole numbers are exact only up to that size.
        QTest::newRow("large integer") << R"({"n": 9007199254740993})" << 9007199254740992.0;
        // In this and the next three rows the member is absent or of another type, and the default
        // of 7 given in the test comes back. The text "12" is not converted to a number.
        QTest::newRow("absent") << R"({"m": 1})" << 7.0;
        QTest::newRow("null") << R"({"n": null})" << 7.0;
        QTest::newRow("text") << R"({"n": "12"})" << 7.0;
        QTest::newRow("boolean") << R"({"n": true})" << 7.0;
    }
    void readJsonNumber()
    {
        QFETCH(QString, member);
        QFETCH(double, value);
        const QJsonObject o = QJsonDocument::fromJson(member.toUtf8()).object();
        QCOMPARE(DizServices::readJsonNumber(o, "n", 7), value);
    }
};

// Runs the tests with a core application and no window system, so they work on a machine without a
// display. The moc file is included below because the class with Q_OBJECT stands in this source
// and not in a header.
QTEST_GUILESS_MAIN(TstPhotoTransfer)
#include "tst_phototransfer.moc"
