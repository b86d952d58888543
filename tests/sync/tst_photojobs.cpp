// The photo jobs against the test project server over real TLS, on a real database file: the photo
// upload (what goes up, byte for byte, what is marked, where a refusal stops the job, rescued
// files, never a file a link in a pictures folder names nor one an earlier inventory recorded for a link,
// a photo chosen through a link, a file gone or swapped for a link named and left out), the photo
// download for the local export (missing files, and those sent whose local file is gone, fetched through
// the checked file writing, what the server cannot give and a photo not sent yet skipped and named at
// the end, every other photo copied into the export folder even when one copy fails, which the job then
// reports, as it reports copies it could not place; a photo whose file the device holds copied without a
// request; the photos held copied with no server, and at most one wait for a server lost; a fetch broken
// off half-way failing its photo alone, a gateway's error or a stalled answer tried once more and, twice
// in a row, ending the fetching; a redirect judged on where it leads; counts that open no photo file,
// each step looking at its own; a folder that holds every photo taking the job read-only), and the photo
// list's download of a single photo, which never replaces one not sent yet.
#include "DownloadFixture.h"
#include "JobRunner.h"
#include "StalledCard.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using downloads::Fixture;
using downloads::LogCapture;

using testutils::jpeg;
using testutils::OnItsOwnThread;
using testutils::StalledCard;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The photo the fixture's server holds for ab_P1 and ab_P2.
const QByteArray serverPhoto = QByteArray::fromBase64(
    "/9j//gAPZml4dHVyZSBwaG90b//bAEMAAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
    "EBAQEBAQEBAQEBAQEBAQEBAQEBAf/AAAsIAAgACAEBEQD/xAAmAAEAAAAAAAAAAAAAAAAAAAAAEAEAAAAAAAAAAAAA"
    "AAAAAAAA/9oACAEBAAA/AD//2Q==");

const char* const point = "{\"type\":\"Point\",\"coordinates\":[845000.25,5565000.5]}";

} // namespace

class TstPhotoJobs : public QObject
{
    Q_OBJECT

    Fixture f;
    QTemporaryDir files;

    QString pictures() const { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    // A photo row; a file of its own when seed is not 0.
    QString photo(const QString& table, const QString& code, const QString& owner, int idMaster, char seed,
                  int binSent = 0)
    {
        QString path;
        if (seed != 0) {
            path = files.filePath(code + ".jpg");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg(3000 + seed, seed)) < 0)
                return QString();
        }
        photoRow(table, code, owner, idMaster, path, binSent);
        return path;
    }

    // A photo row with this path (NULL when empty).
    bool photoRow(const QString& table, const QString& code, const QString& owner, int idMaster,
                  const QString& path, int binSent = 0)
    {
        const QString ownerColumn = table == "node_photos" ? "code_node" : "code_segment";
        return f.exec(
            QString("insert into %1(code,%2,geom,dt_exec,id_master,photo_path,bin_sent) values(?,?,?,"
                    "'2024-01-10',?,?,?)")
                .arg(table, ownerColumn),
            {code, owner, point, idMaster, path.isEmpty() ? QVariant(QVariant::String) : path, binSent});
    }

    // A picture of size bytes on a card: <card>/DCIM/<code>.jpg; empty when it cannot be written.
    static QString cardPicture(const QTemporaryDir& card, const QString& code, int size, char seed)
    {
        const QString path = card.filePath("DCIM/" + code + ".jpg");
        QFile file(path);
        if (!QDir().mkpath(card.filePath("DCIM")) || !file.open(QIODevice::WriteOnly) ||
            file.write(jpeg(size, seed)) != size)
            return QString();
        return path;
    }

    // The export page's photo export: the "DCIM" folder in a new destination.
    QString exportFolder()
    {
        const QString destination = files.filePath("export");
        QDir(destination).removeRecursively();
        if (!QDir().mkpath(destination) || !f.model->exportData(2, 0, destination, false, 3857).isEmpty())
            return QString();
        return destination + "/DCIM";
    }

    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        QVERIFY(f.freshDatabase());
        QVERIFY(QDir(pictures()).removeRecursively() || !QDir(pictures()).exists());
        QVERIFY(QDir().mkpath(pictures()));
    }

    void upload_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("every photo goes up")
            << QString() << QStringList{"Contatto il server", "Send photo 1", "Send photo 2"}
            << QStringList{"what=0&code=ab_P1&ntt=ab_N1", "what=1&code=ab_P2&ntt=ab_S1"}
            << QStringList{"ab_P1", "ab_P2"};
        QTest::newRow("the first refused: the job stops there")
            << "ab_P1" << QStringList{"Contatto il server", "Send photo 1", "Errore"}
            << QStringList{"what=0&code=ab_P1&ntt=ab_N1"} << QStringList{};
        QTest::newRow("the second refused: the first stays marked")
            << "ab_P2" << QStringList{"Contatto il server", "Send photo 1", "Send photo 2"}
            << QStringList{"what=0&code=ab_P1&ntt=ab_N1", "what=1&code=ab_P2&ntt=ab_S1"}
            << QStringList{"ab_P1"};
    }
    void upload()
    {
        QFETCH(QString, refused);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, marked);
        const QString first = photo("node_photos", "ab_P1", "ab_N1", 401, 'a');
        const QString second = photo("segment_photos", "ab_P2", "ab_S1", 402, 'b');
        // Not in the list: a file already sent, a record the server does not know yet.
        photo("node_photos", "ab_P3", "ab_N1", 403, 'c', 1);
        photo("node_photos", "ab_P4", "ab_N1", 0, 'd');
        if (!refused.isEmpty())
            f.server.setReply("uploadPhoto", QJsonObject{{"status", 500}, {"body", "errore"}},
                              QJsonObject{{"code", refused}});

        const int count = f.services->syncPhotoCount();
        QCOMPARE(count, 3);
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), count);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, texts);
        QCOMPARE(f.services->getSyncCanGo(), refused.isEmpty());

        const QJsonArray requests = f.server.requests("uploadPhoto");
        QStringList queries;
        for (const QJsonValue r : requests)
            queries << r.toObject().value("query").toString().remove("pkid=57&");
        QCOMPARE(queries, sent);
        // Each file goes up as it is on disk.
        QCOMPARE(testutils::TestServer::bodyOf(requests.at(0).toObject()), fileBytes(first));
        if (requests.size() > 1)
            QCOMPARE(testutils::TestServer::bodyOf(requests.at(1).toObject()), fileBytes(second));
        QStringList done;
        for (const QVariantMap& row :
             f.rows("select code from node_photos where bin_sent=1 and code!='ab_P3' "
                    "union all select code from segment_photos where bin_sent=1"))
            done << row.value("code").toString();
        QCOMPARE(done, marked);
    }

    // A photo chosen through a link (a picture library of links) is kept as the file the link named and
    // goes up. One whose file is removed or replaced by a link after it was saved is named and left
    // out; the job sends the others and succeeds as before.
    void uploadOfChosenFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("chosen through a link: the file it named goes up") << QString() << QString();
        QTest::newRow("file removed after saving") << "remove"
                                                   << "No such file or directory";
        QTest::newRow("file replaced by a link after saving") << "link"
                                                              << "not a regular file";
    }
    void uploadOfChosenFiles()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        photo("node_photos", "ab_P1", "ab_N1", 401, 'a');
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        const QString picture = root + "/pictures/IMG_5.jpg";
        const QString link = root + "/library/IMG_5.jpg";
        QVERIFY(QDir().mkpath(root + "/pictures") && QDir().mkpath(root + "/library"));
        {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg(2500, 'l')) == 2500);
        }
        QVERIFY(QFile::link(picture, link));

        // Chosen on the photo list screen, then written again by the record download with the
        // server's id and no path.
        QVERIFY(f.model->saveNodePhoto("", "ab_N2", link, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0,
                                       0, 0));
        const QString code = f.scalar("select code from node_photos where code_node='ab_N2'").toString();
        QVERIFY(f.model->saveNodePhoto(code, "ab_N2", QString(), point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 405,
                                       "20240110120000", "20240110120000", "20240110", 0, 0, 0, 0));
        QCOMPARE(f.scalar("select photo_path from node_photos where code=?", {code}).toString(), picture);
        const QByteArray bytes = fileBytes(picture);
        if (!change.isEmpty())
            QVERIFY(QFile::remove(picture));
        if (change == "link")
            QVERIFY(QFile::link(files.filePath("ab_P1.jpg"), picture));

        LogCapture log;
        const int count = f.services->syncPhotoCount();
        const bool sent = change.isEmpty();
        // Counted from the rows: the file is looked at by the job's step.
        QCOMPARE(count, 3);
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), count);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());

        const QJsonArray requests = f.server.requests("uploadPhoto");
        QStringList queries;
        for (const QJsonValue r : requests)
            queries << r.toObject().value("query").toString().remove("pkid=57&");
        QStringList expected{"what=0&code=ab_P1&ntt=ab_N1"};
        if (sent)
            expected << "what=0&code=" + code + "&ntt=ab_N2";
        QCOMPARE(queries, expected);
        if (sent)
            QCOMPARE(testutils::TestServer::bodyOf(requests.at(1).toObject()), bytes);
        QCOMPARE(f.scalar("select bin_sent from node_photos where code='ab_P1'").toInt(), 1);
        QCOMPARE(f.scalar("select bin_sent from node_photos where code=?", {code}).toInt(), sent ? 1 : 0);

        const QStringList named = log.lines().filter("VivIvodo::getToSendPhotos");
        QCOMPARE(named.size(), sent ? 0 : 1);
        if (!sent)
            QVERIFY2(named.at(0).contains('"' + code + '"') && named.at(0).contains('"' + picture + '"') &&
                         named.at(0).contains(reason),
                     qPrintable(named.at(0)));
    }

    void uploadWithNothingToSend()
    {
        photo("node_photos", "ab_P3", "ab_N1", 403, 'c', 1);
        f.server.clear();
        QCOMPARE(f.services->syncPhotoCount(), 1);
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), 1);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, QStringList{"Contatto il server"});
        QVERIFY(f.services->getSyncCanGo());
        QVERIFY(f.server.requests("uploadPhoto").isEmpty());
    }

    void rescuedPhoto()
    {
        const QString path = pictures() + "/IMG_0001.jpg";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(jpeg(1000, 'r')) == 1000);
        }
        QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                       "values(57,0,'ab_P7','ab_N1','20240110',1000)"));
        QVERIFY(f.exec("insert into loc_rescue(fpath,fname,filesize,dt1,dt2,done) "
                       "values(?,'IMG_0001.jpg',1000,'20240111','',0)",
                       {path}));
        QCOMPARE(f.services->syncPhotoCount(), 2);
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), 2);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());
        const QJsonArray requests = f.server.requests("uploadPhoto");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).toObject().value("query").toString(),
                 "pkid=57&tbl=0&code=ab_P7&ntt=ab_N1&dt_exec=20240110&fsize=1000&path=" +
                     QString::fromLatin1(QUrl::toPercentEncoding(path)) +
                     "&dt1=20240111&dt2=19700101&rescue=1");
        QCOMPARE(testutils::TestServer::bodyOf(requests.at(0).toObject()), fileBytes(path));
        QCOMPARE(f.scalar("select done from loc_rescue").toInt(), 1);
    }

    // A pictures folder holding a link, named like a photo, to a private file of the user's: nothing of
    // that file goes up, even when the server's rescue list names a missing photo of exactly its size,
    // whether the inventory is made now (it does not record the link) or an earlier version recorded the
    // link itself or the file it pointed at, outside the searched folders. Such a row is named and left
    // out; a picture beside it goes up as before.
    void rescueSendsNoLinkedFile_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::newRow("inventory made now") << QString();
        QTest::newRow("recorded as the link") << "link";
        QTest::newRow("recorded as the file the link named") << "target";
    }
    void rescueSendsNoLinkedFile()
    {
        QFETCH(QString, recorded);
        const QString secret = files.filePath("ssh/id_ed25519");
        const QByteArray secretBytes = QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----\n").repeated(11);
        QVERIFY(QDir().mkpath(files.filePath("ssh")));
        {
            QFile file(secret);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(secretBytes) == secretBytes.size());
        }
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        const QString link = pictures() + "/IMG_20240110_0001.jpg";
        QVERIFY(QFile::link(secret, link));
        const QString picture = pictures() + "/IMG_20240110_0002.jpg";
        {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg(1200, 'p')) == 1200);
        }
        const QString named = recorded == "link" ? link : QFileInfo(secret).canonicalFilePath();
        if (!recorded.isEmpty()) {
            QVERIFY(f.exec("insert into loc_rescue(fpath,fname,filesize,dt1,dt2,done) values"
                           "(?,'IMG_20240110_0001.jpg',?,'20240110','',0),"
                           "(?,'IMG_20240110_0002.jpg',1200,'20240110','',0)",
                           {named, secretBytes.size(), picture}));
        }
        f.server.setJson(
            "rescue",
            QJsonObject{{"rows", QJsonArray{QJsonArray{57, 0, "ab_P7", "ab_N1", 20240110, secretBytes.size()},
                                            QJsonArray{57, 1, "ab_P8", "ab_S1", 20240110, 1200}}}});

        LogCapture log;
        const int count = f.services->syncPhotoCount();
        const jobs::Run run = jobs::run(*f.services, jobs::photoUpload(), count);
        QVERIFY(run.finished);
        const QJsonArray requests = f.server.requests("uploadPhoto");
        for (const QJsonValue r : requests)
            QVERIFY2(testutils::TestServer::bodyOf(r.toObject()) != secretBytes,
                     qPrintable("the private file went up: " + r.toObject().value("query").toString()));
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.at(0).toObject().value("query").toString().contains("&code=ab_P8&"));
        QCOMPARE(testutils::TestServer::bodyOf(requests.at(0).toObject()), fileBytes(picture));
        QVERIFY(f.services->getSyncCanGo());
        // Counted from the rows: a recorded file is looked at by the job's step.
        QCOMPARE(count, recorded.isEmpty() ? 2 : 3);
        if (recorded.isEmpty()) {
            QCOMPARE(f.scalar("select group_concat(fpath) from loc_rescue").toString(), picture);
            return;
        }
        const QStringList leftOut = log.lines().filter("VivIvodo::getToSendPhotos rescued file left out");
        QCOMPARE(leftOut.size(), 1);
        QVERIFY2(leftOut.at(0).contains('"' + named + '"'), qPrintable(leftOut.at(0)));

        // The upload opens by the same rule, whatever list it is given.
        PhotoToSend entry;
        entry.isRescue = true;
        entry.photoPath = named;
        entry.photoCode = "ab_P7";
        entry.rescueQuery = "pkid=57&tbl=0&code=ab_P7&rescue=1";
        f.server.clear();
        QVERIFY(!f.services->sendSinglePhotoRescue(entry));
        QVERIFY(f.server.requests("uploadPhoto").isEmpty());
    }

    // The edge cases of the export's photo download: a photo the server holds is fetched, one it
    // misses and one whose reply is no picture are skipped; the job goes on to the last photo, names
    // the two at its end and succeeds.
    void downloadForExport()
    {
        photo("node_photos", "ab_P1", "ab_N1", 401, 0);
        photo("node_photos", "ab_P3", "ab_N1", 403, 0);
        photo("node_photos", "ab_P4", "ab_N2", 404, 0);
        const QString local = photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        photo("segment_photos", "ab_P2", "ab_S1", 402, 0);
        f.server.setReply("getPhoto", QJsonObject{{"body", "<html>non una foto</html>"}},
                          QJsonObject{{"code", "ab_P4"}});
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());

        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 6);
        LogCapture log;
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, (QStringList{"Contatto il server", "Download photo 1", "Download photo 2",
                                         "Download photo 3", "Download photo 4", "Download photo 5"}));
        QVERIFY(f.services->getSyncCanGo());
        const QStringList named =
            log.lines().filter("DizServices::downloadPhotosRun photo not in the export folder");
        QCOMPARE(named.size(), 2);
        QVERIFY2(named.at(0).endsWith("\"ab_P3\"") && named.at(1).endsWith("\"ab_P4\""),
                 qPrintable(named.join('\n')));

        QCOMPARE(entries(dcim),
                 (QStringList{"nodi_ab_N1_ab_P1.jpg", "nodi_ab_N2_ab_P5.jpg", "tratte_ab_S1_ab_P2.jpg"}));
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N1_ab_P1.jpg"), serverPhoto);
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N2_ab_P5.jpg"), fileBytes(local));
        // The fetched files are in the pictures folder and recorded; nothing else was left there.
        const QString fetched = pictures() + "/corvan/57";
        QCOMPARE(entries(fetched), (QStringList{"n_ab_P1.jpg", "t_ab_P2.jpg"}));
        QCOMPARE(f.scalar("select photo_path||' '||bin_sent from node_photos where code='ab_P1'").toString(),
                 fetched + "/n_ab_P1.jpg 1");
        QVERIFY(f.scalar("select photo_path from node_photos where code='ab_P4'").isNull());
        QCOMPARE(f.server.requests("getPhoto").size(), 4);
    }

    // A photo whose local file is gone (a card taken out, a file moved, a link in its place) is fetched
    // from the server and placed like one never downloaded. One the server cannot give either is named
    // at the end of the job.
    void exportOfPhotoWhoseFileIsGone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("byLink"); // the file replaced by a link, else removed
        QTest::addColumn<bool>("placed");
        QTest::newRow("file removed, the server has the photo") << "ab_P1" << false << true;
        QTest::newRow("file replaced by a link, the server has the photo") << "ab_P1" << true << true;
        QTest::newRow("file removed, the server lacks the photo") << "ab_P3" << false << false;
    }
    void exportOfPhotoWhoseFileIsGone()
    {
        QFETCH(QString, code);
        QFETCH(bool, byLink);
        QFETCH(bool, placed);
        const QString local = photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        photo("node_photos", code, "ab_N1", 401, 0);
        // The photo's own file, in a folder of this row.
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString gone = cardPicture(card, code, 2000, 'g');
        QVERIFY(!gone.isEmpty());
        QVERIFY(f.exec("update node_photos set photo_path=?, bin_sent=1 where code=?", {gone, code}));
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        QVERIFY(QFile::remove(gone));
        if (byLink)
            QVERIFY(QFile::link(local, gone));

        LogCapture log;
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 3);
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, (QStringList{"Contatto il server", "Download photo 1", "Download photo 2"}));
        QVERIFY(f.services->getSyncCanGo());

        const QString name = "nodi_ab_N1_" + code + ".jpg";
        QStringList expected{"nodi_ab_N2_ab_P5.jpg"};
        if (placed)
            expected.prepend(name);
        QCOMPARE(entries(dcim), expected);
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N2_ab_P5.jpg"), fileBytes(local));
        if (placed) {
            QCOMPARE(fileBytes(dcim + "/" + name), serverPhoto);
            QCOMPARE(f.scalar("select photo_path from node_photos where code=?", {code}).toString(),
                     pictures() + "/corvan/57/n_" + code + ".jpg");
        }
        const QStringList named =
            log.lines().filter("DizServices::downloadPhotosRun photo not in the export folder");
        QCOMPARE(named, placed ? QStringList()
                               : QStringList{"DizServices::downloadPhotosRun photo not in the export folder, "
                                             "its file could not be fetched: \"" +
                                             code + '"'});
    }

    // A photo whose file the device holds is copied from that file, sent or not: a photo's picture never
    // changes once its code exists, so the server's is the one the device holds. Nothing is asked of the
    // server for it, whatever it would answer, and its record keeps the user's own file: no second copy in
    // the pictures folder.
    void exportOfPhotosWithTheirFiles_data()
    {
        QTest::addColumn<QJsonObject>("reply"); // the server's answer to a fetch of a photo
        QTest::newRow("the server holds the same pictures") << QJsonObject();
        QTest::newRow("the server answers another picture")
            << QJsonObject{{"body_b64", QString::fromLatin1(jpeg(9000, 'h').toBase64())}};
        QTest::newRow("the server lacks them") << QJsonObject{{"status", 404}, {"body", "no"}};
    }
    void exportOfPhotosWithTheirFiles()
    {
        QFETCH(QJsonObject, reply);
        const QString node = photo("node_photos", "ab_P1", "ab_N1", 401, 's', 1);
        const QString segment = photo("segment_photos", "ab_P2", "ab_S1", 402, 't', 1);
        const QString notSent = photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        if (reply.isEmpty()) {
            QVERIFY(f.services->fetchAPIServer());
            QVERIFY(f.services->sendSinglePhoto({0, 0, node, "ab_P1", "ab_N1", false, QString()}));
            QVERIFY(f.services->sendSinglePhoto({1, 0, segment, "ab_P2", "ab_S1", false, QString()}));
        } else {
            f.server.setReply("getPhoto", reply);
        }
        const QStringList before = f.snapshot({"node_photos", "segment_photos"});
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        f.server.clear();

        LogCapture log;
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 4);
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, (QStringList{"Contatto il server", "Download photo 1", "Download photo 2",
                                         "Download photo 3"}));
        QVERIFY(f.services->getSyncCanGo());
        QCOMPARE(f.server.requests("getPhoto").size(), 0);
        QCOMPARE(entries(dcim),
                 (QStringList{"nodi_ab_N1_ab_P1.jpg", "nodi_ab_N2_ab_P5.jpg", "tratte_ab_S1_ab_P2.jpg"}));
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N1_ab_P1.jpg"), fileBytes(node));
        QCOMPARE(fileBytes(dcim + "/tratte_ab_S1_ab_P2.jpg"), fileBytes(segment));
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N2_ab_P5.jpg"), fileBytes(notSent));
        QCOMPARE(entries(pictures()), QStringList());
        QCOMPARE(f.snapshot({"node_photos", "segment_photos"}), before);
        QCOMPARE(log.lines().filter("DizServices::downloadPhotosRun"), QStringList());
    }

    // Offline, or with a server that never answers, from the job's start or from its second step on:
    // every photo the device holds goes into the export folder, and the job succeeds. The photos it
    // lacks cost at most one wait for the server in the whole job: once a fetch finds the server
    // unreachable, no later photo asks it again. Those not placed are named at the end.
    void exportWithoutTheServer_data()
    {
        QTest::addColumn<bool>("refusing");  // the server stopped, else it stops answering
        QTest::addColumn<bool>("fromStart"); // before the job's first step, else after it
        QTest::newRow("stopped before the job") << true << true;
        QTest::newRow("silent before the job") << false << true;
        QTest::newRow("stopped after the first step") << true << false;
        QTest::newRow("silent after the first step") << false << false;
    }
    void exportWithoutTheServer()
    {
        QFETCH(bool, refusing);
        QFETCH(bool, fromStart);
        photo("node_photos", "ab_P1", "ab_N1", 401, 0);
        const QString notSent = photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        photo("node_photos", "ab_P3", "ab_N1", 403, 0);
        const QString sent = photo("node_photos", "ab_P6", "ab_N1", 406, 's', 1);
        const QString segment = photo("segment_photos", "ab_P2", "ab_S1", 402, 't', 1);
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        // The server waited for is given up quickly: the test counts the waits, not their length.
        f.services->httpClient().setTimeouts(HttpClient::Timing::Long, {3000, 3000});
        f.services->httpClient().setStallTimeout(1);
        // Whatever happens, the next test has a server.
        auto restart = qScopeGuard([this] { f.server.start("server.json"); });
        const auto lose = [&] {
            if (refusing) {
                f.server.stop();
                return;
            }
            f.server.clear();
            f.server.setReply("ver", QJsonObject{{"silent", true}});
            f.server.setReply("rescue", QJsonObject{{"silent", true}});
            f.server.setReply("getPhoto", QJsonObject{{"silent", true}});
        };
        if (fromStart)
            lose();

        LogCapture log;
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 6);
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count, [&](int step) {
            if (step == 0 && !fromStart)
                lose();
        });
        QVERIFY(run.finished);
        QCOMPARE(run.texts, (QStringList{"Contatto il server", "Download photo 1", "Download photo 2",
                                         "Download photo 3", "Download photo 4", "Download photo 5"}));
        QVERIFY(f.services->getSyncCanGo());

        // The first photo to fetch is the only one asked for, and only when the first step reached
        // the server.
        const int asked = fromStart ? 0 : 1;
        const QStringList attempts = log.lines().filter(QRegularExpression("HttpClient: .*/getPhoto"));
        QVERIFY2(attempts.size() == asked, qPrintable(attempts.join('\n')));
        if (!refusing)
            QCOMPARE(f.server.requests("getPhoto").size(), asked);
        QCOMPARE(entries(dcim),
                 (QStringList{"nodi_ab_N1_ab_P6.jpg", "nodi_ab_N2_ab_P5.jpg", "tratte_ab_S1_ab_P2.jpg"}));
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N1_ab_P6.jpg"), fileBytes(sent));
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N2_ab_P5.jpg"), fileBytes(notSent));
        QCOMPARE(fileBytes(dcim + "/tratte_ab_S1_ab_P2.jpg"), fileBytes(segment));
        QCOMPARE(log.lines().filter("DizServices::downloadPhotosRun photo not in the export folder"),
                 (QStringList{"DizServices::downloadPhotosRun photo not in the export folder, its file could "
                              "not be fetched: \"ab_P1\"",
                              "DizServices::downloadPhotosRun photo not in the export folder, its file could "
                              "not be fetched: \"ab_P3\""}));
        QVERIFY(f.scalar("select photo_path from node_photos where code='ab_P1'").isNull());
    }

    // A fetch that breaks off after the server began its answer fails that photo alone: the server is
    // there, and the next photo is fetched. A gateway's 502, 503 or 504, or an answer that stalls, may
    // pass: the photo is tried once more after a pause, and a second such answer in a row means the
    // server is gone, so no later photo waits for it. A redirect is judged on where it leads: one to an
    // address that never answers is a server gone at once. Either way the photos the device holds are
    // placed, and the job succeeds and names those it lacks.
    void exportAfterAFailedFetch_data()
    {
        QTest::addColumn<QJsonObject>("reply"); // the server's answer to the first photo's fetch
        QTest::addColumn<int>("times");         // how many times it answers so; -1: always
        QTest::addColumn<QStringList>("asked"); // the photos asked for, in order
        QTest::addColumn<QStringList>("fetched");
        const QString picture = QString::fromLatin1(jpeg(200000, 'r').toBase64());
        const QStringList next{"ab_P1", "ab_P2"};
        QTest::newRow("connection reset after part of the reply")
            << QJsonObject{{"body_b64", picture}, {"reset", 100000}} << -1 << next << QStringList{"ab_P2"};
        QTest::newRow("reply cut short by a close")
            << QJsonObject{{"body_b64", picture}, {"truncate", true}} << -1 << next << QStringList{"ab_P2"};
        const QString page = "<html><body>Gateway</body></html>";
        const QStringList twice{"ab_P1", "ab_P1"};
        for (const int status : {502, 503, 504})
            QTest::newRow(qPrintable(QString("gateway answers %1 every time").arg(status)))
                << QJsonObject{{"status", status}, {"body", page}, {"content_type", "text/html"}} << -1
                << twice << QStringList();
        QTest::newRow("gateway answers 503 once, then the server is back")
            << QJsonObject{{"status", 503}, {"body", page}, {"content_type", "text/html"}} << 1
            << QStringList{"ab_P1", "ab_P1", "ab_P2"} << next;
        QTest::newRow("headers, then a stall, every time")
            << QJsonObject{{"stall", true}, {"body", page}} << -1 << twice << QStringList();
        QTest::newRow("redirect to an address that never answers")
            << QJsonObject{{"location", "https://127.0.0.1:{mute}/tessa/API/getPhoto"}} << -1
            << QStringList{"ab_P1"} << QStringList();
    }
    void exportAfterAFailedFetch()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, times);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, fetched);
        photo("node_photos", "ab_P1", "ab_N1", 401, 0);
        const QString held = photo("node_photos", "ab_P6", "ab_N1", 406, 's', 1);
        photo("segment_photos", "ab_P2", "ab_S1", 402, 0);
        const QString location = reply.value("location").toString();
        if (!location.isEmpty())
            reply.insert("location",
                         QString(location).replace("{mute}", QString::number(f.server.listenerPort("mute"))));
        f.server.setReply("getPhoto", reply, QJsonObject{{"code", "ab_P1"}}, times);
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        f.server.clear();
        // A server that stalls, or an address that never answers, is given up quickly: the test counts
        // the waits, not their length.
        f.services->httpClient().setTimeouts(HttpClient::Timing::Long, {5000, 60000});
        f.services->httpClient().setStallTimeout(2);

        LogCapture log;
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 4);
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());

        QStringList codes;
        for (const QJsonValue r : f.server.requests("getPhoto")) {
            const QString query = r.toObject().value("query").toString();
            QVERIFY2(query.startsWith("pkid=57&what="), qPrintable(query));
            codes << query.section("&code=", 1);
        }
        QCOMPARE(codes, asked);

        const QMap<QString, QString> exported{{"ab_P1", "nodi_ab_N1_ab_P1.jpg"},
                                              {"ab_P2", "tratte_ab_S1_ab_P2.jpg"}};
        const QMap<QString, QString> downloaded{{"ab_P1", "n_ab_P1.jpg"}, {"ab_P2", "t_ab_P2.jpg"}};
        QStringList placed{"nodi_ab_N1_ab_P6.jpg"};
        QStringList kept;
        QStringList said;
        for (const QString& code : {QString("ab_P1"), QString("ab_P2")}) {
            if (fetched.contains(code)) {
                placed << exported.value(code);
                kept << downloaded.value(code);
            } else {
                said
                    << "DizServices::downloadPhotosRun photo not in the export folder, its file could not be "
                       "fetched: \"" +
                           code + '"';
            }
        }
        placed.sort();
        kept.sort();
        QCOMPARE(entries(dcim), placed);
        QCOMPARE(fileBytes(dcim + "/nodi_ab_N1_ab_P6.jpg"), fileBytes(held));
        for (const QString& code : fetched)
            QCOMPARE(fileBytes(dcim + "/" + exported.value(code)), serverPhoto);
        // Nothing of a broken fetch is kept, nor recorded.
        QCOMPARE(entries(pictures() + "/corvan/57"), kept);
        QCOMPARE(f.scalar("select photo_path from node_photos where code='ab_P1'").isNull(),
                 !fetched.contains("ab_P1"));
        QCOMPARE(log.lines().filter("DizServices::downloadPhotosRun photo not in the export folder"), said);
    }

    // A photo not sent yet whose card is out while the user exports: the server holds another
    // picture for its code (a colleague's photo of the same record, or another device's picture under a
    // code the server gave no record yet). The export leaves the photo out and names it; its record keeps
    // the user's file, nothing of the server's takes its place, and once the card is back the photo
    // upload sends the user's own picture, once.
    void exportLeavesAnUnsentPhotoAlone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("idMaster");
        QTest::newRow("record on the server, its file not sent") << "ab_P1" << 401;
        QTest::newRow("record not on the server yet") << "ab_P9" << 0;
    }
    void exportLeavesAnUnsentPhotoAlone()
    {
        QFETCH(QString, code);
        QFETCH(int, idMaster);
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString own = cardPicture(card, code, 2600, 'u');
        QVERIFY(!own.isEmpty());
        const QByteArray ownBytes = fileBytes(own);
        QVERIFY(photoRow("node_photos", code, "ab_N1", idMaster, own));
        if (idMaster == 0) {
            // Another device sends a picture under the same code.
            PhotoToSend other;
            other.photoCode = code;
            other.ownerCode = "ab_N7";
            other.photoPath = files.filePath("other.jpg");
            QFile file(other.photoPath);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg(1800, 'o')) == 1800);
            file.close();
            QVERIFY(f.services->fetchAPIServer());
            QVERIFY(f.services->sendSinglePhoto(other));
        }
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        // The card is out.
        QVERIFY(QDir().rename(card.filePath("DCIM"), card.filePath("out")));
        f.server.clear();

        LogCapture log;
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 2);
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());
        QVERIFY(f.server.requests("getPhoto").isEmpty());
        QCOMPARE(entries(pictures()), QStringList());
        QCOMPARE(entries(dcim), QStringList());
        QCOMPARE(
            f.scalar("select photo_path||' '||bin_sent from node_photos where code=?", {code}).toString(),
            own + " 0");
        QCOMPARE(
            log.lines().filter("DizServices::downloadPhotosRun photo not in the export folder"),
            QStringList{"DizServices::downloadPhotosRun photo not in the export folder, its file could not "
                        "be fetched: \"" +
                        code + '"'});

        // The card is back; a record the server had not known comes back with its id, as the
        // synchronisation's record download writes it.
        QVERIFY(QDir().rename(card.filePath("out"), card.filePath("DCIM")));
        if (idMaster == 0)
            QVERIFY(f.model->saveNodePhoto(code, "ab_N1", QString(), point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 409,
                                           "20240110120000", "20240110120000", "20240110", 0, 0, 0, 0));
        f.server.clear();
        const int toSend = f.services->syncPhotoCount();
        QCOMPARE(toSend, 2);
        QVERIFY(jobs::run(*f.services, jobs::photoUpload(), toSend).finished);
        QVERIFY(f.services->getSyncCanGo());
        const QJsonArray requests = f.server.requests("uploadPhoto");
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.at(0).toObject().value("query").toString().contains("&code=" + code + "&"));
        QCOMPARE(testutils::TestServer::bodyOf(requests.at(0).toObject()), ownBytes);
        QCOMPARE(
            f.scalar("select photo_path||' '||bin_sent from node_photos where code=?", {code}).toString(),
            own + " 1");
    }

    // The photo list's download of a photo without a file at hand: a photo the server has from this
    // record (never downloaded, or sent and its file gone since) is fetched and recorded; one not sent
    // yet is not fetched, whatever the server holds for its code, and keeps its record.
    void singleDownload_data()
    {
        QTest::addColumn<int>("idMaster");
        QTest::addColumn<bool>("withFile"); // a path to a file that is not at hand, else no path
        QTest::addColumn<int>("binSent");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("server photo never downloaded") << 401 << false << 0 << true;
        QTest::newRow("sent, its file gone") << 401 << true << 1 << true;
        QTest::newRow("not sent, its card out") << 401 << true << 0 << false;
        QTest::newRow("taken on the device, its card out") << 0 << true << 0 << false;
        QTest::newRow("taken on the device, no file") << 0 << false << 0 << false;
    }
    void singleDownload()
    {
        QFETCH(int, idMaster);
        QFETCH(bool, withFile);
        QFETCH(int, binSent);
        QFETCH(bool, fetched);
        QVERIFY(photoRow("node_photos", "ab_P1", "ab_N1", idMaster,
                         withFile ? files.filePath("card-out/DCIM/ab_P1.jpg") : QString(), binSent));
        const QString before =
            f.scalar("select ifnull(photo_path,'NULL')||' '||bin_sent from node_photos").toString();
        const int changes = f.model->getPhotosChanged();
        f.server.clear();

        QCOMPARE(f.services->downloadSinglePhoto("node_photos", "ab_P1"), fetched);
        QCOMPARE(f.server.requests("getPhoto").size(), fetched ? 1 : 0);
        const QString target = pictures() + "/corvan/57/n_ab_P1.jpg";
        QCOMPARE(f.scalar("select ifnull(photo_path,'NULL')||' '||bin_sent from node_photos").toString(),
                 fetched ? target + " 1" : before);
        QCOMPARE(f.model->getPhotosChanged(), changes + (fetched ? 1 : 0));
        if (fetched)
            QCOMPARE(fileBytes(target), serverPhoto);
        else
            QCOMPARE(entries(pictures()), QStringList());
    }

    void failedCopyIsReported()
    {
        photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        // A file that opens and fails at its first read, as one on a card with a bad block does.
        QVERIFY(photoRow("node_photos", "ab_P6", "ab_N2", 0, "/proc/self/mem"));
        photo("node_photos", "ab_P7", "ab_N2", 0, 'g');
        const QString dcim = exportFolder();
        QCOMPARE(f.services->downloadPhotosCount(), 4);

        LogCapture log;
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), 4);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, (QStringList{"Contatto il server", "Download photo 1", "Download photo 2",
                                         "Download photo 3"}));
        QVERIFY(!f.services->getSyncCanGo());
        QCOMPARE(entries(dcim), (QStringList{"nodi_ab_N2_ab_P5.jpg", "nodi_ab_N2_ab_P7.jpg"}));
        QVERIFY2(log.all().contains("photo not copied into the export folder: \"ab_P6\""),
                 qPrintable(log.all()));
    }

    // A copy that the last step cannot place fails the job: here it is taken from the job's hidden work
    // folder before that step, as a file system that lost it would. Success would say it is on the stick.
    void failedPlacingIsReported()
    {
        photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        photo("node_photos", "ab_P7", "ab_N2", 0, 'g');
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        const int count = f.services->downloadPhotosCount();
        QCOMPARE(count, 3);

        LogCapture log;
        QString taken;
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count, [&](int step) {
            if (step != count - 2)
                return;
            const QStringList work =
                QDir(dcim).entryList({".vindo-partial-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            const QString copy = dcim + "/" + work.value(0) + "/nodi_ab_N2_ab_P5.jpg";
            if (work.size() == 1 && QFile::remove(copy))
                taken = copy;
        });
        QVERIFY(run.finished);
        QVERIFY2(!taken.isEmpty(), "the first photo's copy waits in the work folder before the last step");
        QVERIFY(!f.services->getSyncCanGo());
        QVERIFY(!entries(dcim).contains("nodi_ab_N2_ab_P5.jpg"));
        QVERIFY2(log.all().contains("placePhotoCopies"), qPrintable(log.all()));
    }

    // A count while a step of a job runs would change what the step reads: it is refused.
    void countRefusedWhileAStepRuns()
    {
        photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        exportFolder();
        QCOMPARE(f.services->downloadPhotosCount(), 2);
        f.server.setReply("ver", QJsonObject{{"delay", 1.0}, {"json", QJsonObject{{"ver_win", 1}}}});
        QSignalSpy next(f.services.get(), &DizServices::downloadNext);
        QVERIFY(f.services->downloadPhotosDo(0));
        QCOMPARE(f.services->downloadPhotosCount(), 0);
        QCOMPARE(f.services->syncPhotoCount(), 0);
        QCOMPARE(f.model->photosToSend.size(), 1);
        QVERIFY(next.wait(testutils::untilTestLimit));
        QVERIFY(f.services->getSyncCanGo());
    }
    // A job's count is asked on the GUI thread: it opens no photo file, so a card whose reader stalls
    // holds nothing. Each step then looks at its own photo's file, off the GUI thread: a file the card
    // fails is fetched for the export, as one the device lacks, and left out of the upload, whose job
    // goes on.
    void countWithTheCardStalled_data()
    {
        QTest::addColumn<bool>("forExport");
        QTest::newRow("photo download for the export") << true;
        QTest::newRow("photo upload") << false;
    }
    void countWithTheCardStalled()
    {
        QFETCH(bool, forExport);
        StalledCard card(files.filePath("card"));
        if (!card.why().isEmpty())
            QSKIP(qPrintable(card.why()));
        // Sent already for the export, whose fetch takes only what the server has from the record.
        QVERIFY(
            photoRow("node_photos", "ab_P1", "ab_N1", 401, card.path() + "/IMG_1.jpg", forExport ? 1 : 0));
        const QString dcim = forExport ? exportFolder() : QString();
        QVERIFY(!forExport || !dcim.isEmpty());
        f.server.clear();

        int count = 0;
        {
            OnItsOwnThread counting(card, [&] {
                count = forExport ? f.services->downloadPhotosCount() : f.services->syncPhotoCount();
            });
            QVERIFY(
                QTest::qWaitFor([&] { return counting.done() || card.asked(); }, testutils::untilTestLimit));
            QVERIFY2(!card.asked(), "the count opened a photo's file");
            QVERIFY(counting.done());
        }
        QCOMPARE(count, 2);
        card.letGo();

        LogCapture log;
        const jobs::Run run =
            jobs::run(*f.services, forExport ? jobs::photoDownload() : jobs::photoUpload(), count);
        QVERIFY(run.finished);
        QVERIFY(f.services->getSyncCanGo());
        QCOMPARE(log.lines().filter("VivIvodo::getToSendPhotos").size(), 1);
        if (forExport) {
            QCOMPARE(f.server.requests("getPhoto").size(), 1);
            QCOMPARE(entries(dcim), QStringList{"nodi_ab_N1_ab_P1.jpg"});
            QCOMPARE(fileBytes(dcim + "/nodi_ab_N1_ab_P1.jpg"), serverPhoto);
        } else {
            QVERIFY(f.server.requests("uploadPhoto").isEmpty());
            QCOMPARE(f.scalar("select bin_sent from node_photos where code='ab_P1'").toInt(), 0);
        }
    }
    // A photo export again into a folder that holds its photos, now read-only (a card whose lock switch
    // is on): with every photo in place there is nothing to copy, no work folder is made, and the job
    // succeeds. A photo the folder lacks cannot be copied there: the job fails.
    void exportAgainOntoAReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("oneMissing");
        QTest::newRow("every photo in place") << false;
        QTest::newRow("one photo missing") << true;
    }
    void exportAgainOntoAReadOnlyFolder()
    {
        QFETCH(bool, oneMissing);
        photo("node_photos", "ab_P6", "ab_N1", 406, 's', 1);
        photo("node_photos", "ab_P5", "ab_N2", 0, 'e');
        const QString dcim = exportFolder();
        QVERIFY(!dcim.isEmpty());
        int count = f.services->downloadPhotosCount();
        QVERIFY(jobs::run(*f.services, jobs::photoDownload(), count).finished);
        QVERIFY(f.services->getSyncCanGo());
        const QStringList placed{"nodi_ab_N1_ab_P6.jpg", "nodi_ab_N2_ab_P5.jpg"};
        QCOMPARE(entries(dcim), placed);
        if (oneMissing)
            QVERIFY(QFile::remove(dcim + "/nodi_ab_N2_ab_P5.jpg"));

        // Read-only as its mount says, whoever writes: as root, a read-only mount of the folder on itself.
        const QByteArray where = QFile::encodeName(dcim);
        const bool mounted = ::geteuid() == 0;
        if (mounted) {
            QVERIFY2(::mount(where.constData(), where.constData(), nullptr, MS_BIND, nullptr) == 0,
                     std::strerror(errno));
        }
        const auto writable = qScopeGuard([&] {
            if (mounted)
                ::umount2(where.constData(), MNT_DETACH);
            else
                QFile::setPermissions(dcim, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (mounted)
            QVERIFY2(
                ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0,
                std::strerror(errno));
        else
            QVERIFY(QFile::setPermissions(dcim, QFile::ReadOwner | QFile::ExeOwner));

        LogCapture log;
        QCOMPARE(f.model->exportData(2, 0, QFileInfo(dcim).absolutePath(), false, 3857), QString());
        count = f.services->downloadPhotosCount();
        const jobs::Run run = jobs::run(*f.services, jobs::photoDownload(), count);
        QVERIFY(run.finished);
        QCOMPARE(f.services->getSyncCanGo(), !oneMissing);
        QCOMPARE(log.lines().filter("no work folder can be made").isEmpty(), !oneMissing);
        QCOMPARE(entries(dcim), oneMissing ? QStringList{"nodi_ab_N1_ab_P6.jpg"} : placed);
    }
};

QTEST_GUILESS_MAIN(TstPhotoJobs)
#include "tst_photojobs.moc"
