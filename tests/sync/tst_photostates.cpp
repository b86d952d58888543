// Every state of a photo row against the test project server over real TLS, on a real database file:
// through the record download, a whole synchronisation, the export's photo download, the photo list's
// download and the photo upload. The sent mark follows the row's picture: a photo not sent goes up
// once and is never replaced by what the server holds under its code; a sent one never goes up again
// when its record is written again. The export copies the picture the device holds, and brings the
// server's only for a photo sent whose file the device lacks.
#include "DownloadFixture.h"
#include "JobRunner.h"

#include <QtTest>

using testutils::jpeg;

namespace {

const char* const apiUser = testutils::TestServer::apiUser;
const char* const apiPassword = testutils::TestServer::apiPassword;
const char* const point = "{\"type\":\"Point\",\"coordinates\":[845000.25,5565000.5]}";

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("none");
}

} // namespace

class TstPhotoStates : public QObject
{
    Q_OBJECT

    downloads::Fixture f;
    QTemporaryDir files;

    // The photo of the row under test.
    QString code;
    QByteArray own;     // the picture the device holds for it
    QByteArray current; // the picture the server holds for it before the device sends any

    static QString pictures() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    void synchronise()
    {
        const jobs::Run run = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(run.finished);
        QVERIFY2(f.services->getSyncCanGo(), qPrintable(run.texts.join(", ")));
    }

    void sendPhotos()
    {
        const int count = f.services->syncPhotoCount();
        QVERIFY(jobs::run(*f.services, jobs::photoUpload(), count).finished);
        QVERIFY(f.services->getSyncCanGo());
    }

    // A picture taken into the card's DCIM folder; its path.
    QString takePicture(const QTemporaryDir& card, const QString& name, const QByteArray& bytes)
    {
        const QString path = card.filePath("DCIM/" + name);
        QFile file(path);
        if (!QDir().mkpath(card.filePath("DCIM")) || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The capture screen's save of a picture of node ab_N1; sets code.
    void takePhoto(const QString& path)
    {
        QVERIFY(f.model->saveNodePhoto("", "ab_N1", path, "", 45.1, 9.2, 3.5, 512, 4, 0, 0, 9.8, 90, 0, "",
                                       "", "", 0, 0, 0, 0));
        code = f.scalar("select code from node_photos where photo_path=?", {path}).toString();
        QVERIFY(!code.isEmpty());
    }

    // What the server serves for the node photo now; "none" when it has none.
    QByteArray served()
    {
        HttpClient http;
        QByteArray bytes;
        const QString address = f.server.address() + "/tessa/API/getPhoto?pkid=57&what=node&code=" + code;
        return http.getBytes(address, bytes, apiUser, apiPassword) == 200 ? bytes : QByteArray("none");
    }

    // A colleague's device sends its picture of the photo, as the photo upload does.
    void colleagueSends(const QByteArray& bytes)
    {
        QTemporaryFile file;
        QVERIFY(file.open() && file.write(bytes) == bytes.size() && file.seek(0));
        HttpClient http;
        QString reply;
        QCOMPARE(http.postFile(f.server.address() + "/tessa/API/uploadPhoto?pkid=57&what=0&code=" + code +
                                   "&ntt=ab_N1",
                               "application/octet-stream", file, reply, apiUser, apiPassword),
                 200);
    }

    // The photo's record changes on the server, so the next record download writes it again.
    void serverEditsRecord(double accuracy)
    {
        QVERIFY(f.server.changeRow(57, "node_photos", code, {{"hacc", accuracy}}).value("ok").toBool());
    }

    // The requests for this node photo's file.
    int fetches()
    {
        int n = 0;
        for (const QJsonValue r : f.server.requests("getPhoto"))
            n += r.toObject().value("query").toString().endsWith("&what=node&code=" + code) ? 1 : 0;
        return n;
    }

    // The bodies of this node photo's uploads.
    QList<QByteArray> sentBodies()
    {
        QList<QByteArray> out;
        for (const QJsonValue r : f.server.requests("uploadPhoto")) {
            if (r.toObject().value("query").toString().contains("&what=0&code=" + code + "&"))
                out << testutils::TestServer::bodyOf(r.toObject());
        }
        return out;
    }

    QString row() { return f.scalar("select photo_path from node_photos where code=?", {code}).toString(); }

    // The export page's photo export into a new folder; the photo's file there, "none" when absent.
    QByteArray exportPhotos()
    {
        const QString destination = files.filePath("export");
        QDir(destination).removeRecursively();
        if (!QDir().mkpath(destination) || !f.model->exportData(2, 0, destination, false, 3857).isEmpty())
            return "export failed";
        const int count = f.services->downloadPhotosCount();
        if (!jobs::run(*f.services, jobs::photoDownload(), count).finished || !f.services->getSyncCanGo())
            return "photo job failed";
        return fileBytes(destination + "/DCIM/nodi_ab_N1_" + code + ".jpg");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY(f.start());
    }
    void cleanupTestCase() { f.stop(); }

    // Each row makes its state by steps, on a device that holds the server's project (its node photo
    // ab_P1, 401, without a file here):
    //   take       the capture screen saves a picture of the card as a new photo of node ab_N1
    //   sync       a whole synchronisation: a new record goes up and comes back with the server's id
    //   send       the photo upload job
    //   stranger   another picture reaches the server under the photo's code
    //   replace    the user saves another picture of the card for the photo
    //   card out   the card is taken out, until the upload; "file gone": for good
    //   null mark  ab_P1 names a file of the card and has a NULL mark, as an older version left it
    //   edit       the photo's record changes on the server
    void states_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("sent");        // the mark once the record is written again, before any upload
        QTest::addColumn<QString>("exported"); // "own", "server" (fetched) or "none"
        QTest::addColumn<int>("uploads");      // of the device's own picture
        QTest::newRow("taken on the device, never sent")
            << QStringList{"take", "stranger"} << false << "own" << 1;
        QTest::newRow("its record back from the server, not yet uploaded")
            << QStringList{"take", "sync", "stranger", "edit"} << false << "own" << 1;
        QTest::newRow("sent, the record changed on the server")
            << QStringList{"take", "sync", "send", "edit"} << true << "own" << 0;
        QTest::newRow("sent, the record changed on the server, its file gone")
            << QStringList{"take", "sync", "send", "edit", "file gone"} << true << "server" << 0;
        QTest::newRow("sent, replaced by the user with a new picture, not yet sent, card out")
            << QStringList{"take", "sync", "send", "replace", "card out", "edit"} << false << "none" << 1;
        QTest::newRow("a path and a NULL mark") << QStringList{"null mark"} << false << "own" << 1;
        QTest::newRow("a path and a NULL mark, the record changed on the server")
            << QStringList{"null mark", "edit"} << false << "own" << 1;
    }
    void states()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, sent);
        QFETCH(QString, exported);
        QFETCH(int, uploads);
        QVERIFY(f.freshDatabase());
        QVERIFY(QDir(pictures()).removeRecursively() || !QDir(pictures()).exists());
        QVERIFY(QDir().mkpath(pictures()));
        QTemporaryDir card;
        QVERIFY(card.isValid());
        KPX_CHECKED(synchronise());
        code = "ab_P1";
        own = jpeg(2600, 'o');
        current = served();
        for (const QString& step : qAsConst(steps)) {
            if (step == "take") {
                KPX_CHECKED(takePhoto(takePicture(card, "IMG_1.jpg", own)));
                current = served();
            } else if (step == "sync") {
                KPX_CHECKED(synchronise());
            } else if (step == "send") {
                KPX_CHECKED(sendPhotos());
                current = served();
                QCOMPARE(current, own);
            } else if (step == "stranger") {
                current = jpeg(1900, 's');
                KPX_CHECKED(colleagueSends(current));
            } else if (step == "replace") {
                own = jpeg(2800, 'n');
                const QString newer = takePicture(card, "IMG_2.jpg", own);
                const int id = f.scalar("select id_master from node_photos where code=?", {code}).toInt();
                QVERIFY(id > 0);
                QVERIFY(f.model->saveNodePhoto(code, "ab_N1", newer, point, 0, 0, 3.5, 512, 4, 0, 0, 9.8, 90,
                                               id, "20240110120000", "20240110120000", "20240110", 0, 0, 0,
                                               0));
            } else if (step == "card out" || step == "file gone") {
                QVERIFY(QDir().rename(card.filePath("DCIM"), card.filePath(step)));
            } else if (step == "null mark") {
                QVERIFY(f.exec("update node_photos set photo_path=?, bin_sent=NULL where code=?",
                               {takePicture(card, "IMG_1.jpg", own), code}));
            } else if (step == "edit") {
                KPX_CHECKED(serverEditsRecord(9.5));
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        const QString path = row();
        f.server.clear();

        // The record download and a whole synchronisation write the record again: the row keeps its
        // file and its mark.
        QVERIFY(f.services->downloadPhotos("node_photos", 0));
        QCOMPARE(row(), path);
        QCOMPARE(f.model->isPhotoNotSent(code, "node_photos"), !sent);
        KPX_CHECKED(synchronise());
        QVERIFY(f.scalar("select id_master from node_photos where code=?", {code}).toInt() > 0);
        QCOMPARE(row(), path);
        QCOMPARE(f.model->isPhotoNotSent(code, "node_photos"), !sent);
        QCOMPARE(f.model->hasUpdates(), !sent);

        // The export copies the device's own picture, and brings the server's only where the device has
        // none of a photo sent.
        const int fetched = exported == "server" ? 1 : 0;
        QCOMPARE(exportPhotos(), exported == "own"      ? own
                                 : exported == "server" ? current
                                                        : QByteArray("none"));
        QCOMPARE(fetches(), fetched);
        // The photo list's download takes only a photo sent.
        QCOMPARE(f.services->downloadSinglePhoto("node_photos", code), sent);
        QCOMPARE(fetches(), fetched + (sent ? 1 : 0));
        if (sent) {
            QCOMPARE(fileBytes(row()), current);
        } else {
            // Nothing of the server's took the place of the device's picture.
            QCOMPARE(row(), path);
            QCOMPARE(f.model->isPhotoNotSent(code, "node_photos"), true);
        }

        // The card is back: the upload sends the device's own picture once, or nothing; then the photo
        // is sent. Its record written again after that sends nothing more.
        if (steps.contains("card out"))
            QVERIFY(QDir().rename(card.filePath("card out"), card.filePath("DCIM")));
        for (const double accuracy : {0.0, 7.5}) {
            if (accuracy > 0) {
                KPX_CHECKED(serverEditsRecord(accuracy));
                KPX_CHECKED(synchronise());
            }
            KPX_CHECKED(sendPhotos());
            const QList<QByteArray> bodies = sentBodies();
            QCOMPARE(bodies.size(), uploads);
            if (uploads > 0)
                QCOMPARE(bodies.first(), own);
            QCOMPARE(served(), uploads > 0 ? own : current);
            QVERIFY(!f.model->isPhotoNotSent(code, "node_photos"));
            QVERIFY(!f.model->hasUpdates());
        }
    }
};

QTEST_GUILESS_MAIN(TstPhotoStates)
#include "tst_photostates.moc"
