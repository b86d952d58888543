// A database that an older version left, opened by this one, against the test project server over real
// TLS: the photos the older version downloaded carry marks other than 1 (0, NULL, 2), and their files are
// the download's own, where and as the download names them. The photo upload sends none of them back over
// what the server holds; the user's own photos, with mark 0, go up once, a photo the server does not know
// yet among them whatever its file's name. A mend of the marks that fails leaves the project open and is
// done at the next opening.
#include "DownloadFixture.h"
#include "JobRunner.h"
#include "PhotoFileDownload.h"

#include <QtTest>

using testutils::jpeg;

class TstOldPhotoMarks : public QObject
{
    Q_OBJECT

    downloads::Fixture f;
    const QString longCode = "ab_P" + QString(300, 'L');

    static QString pictures() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size();
    }

    // The photo codes the uploads named, in their order; the long code as "<long code>".
    QStringList uploaded()
    {
        QStringList codes;
        for (const QJsonValue r : f.server.requests("uploadPhoto")) {
            for (const QJsonValue pair : r.toObject().value("params").toArray()) {
                if (pair.toArray().at(0).toString() == "code")
                    codes << (pair.toArray().at(1).toString() == longCode ? "<long code>"
                                                                          : pair.toArray().at(1).toString());
            }
        }
        return codes;
    }

    // A photo row as an older version left it, its owner ab_N1.
    bool insert(const QString& table, const QString& code, const QVariant& id, const QString& path,
                const QVariant& mark)
    {
        const QString owner = table == "node_photos" ? "code_node" : "code_segment";
        return f.exec(QString("insert into %1(code,%2,geom,dt_exec,id_master,photo_path,bin_sent) "
                              "values(?,'ab_N1','{}','2024-01-10',?,?,?)")
                          .arg(table, owner),
                      {code, id, path, mark});
    }

    // Closed and opened again as the program opens its database at its start.
    bool reopened()
    {
        f.model->closeDb();
        return f.model->openDb() && f.model->createDbStructure();
    }

    void synchronise()
    {
        const jobs::Run run = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(run.finished);
        QVERIFY2(f.services->getSyncCanGo(), qPrintable(run.texts.join(", ")));
    }

    // The photo upload job; the photo codes it sent, in their order.
    QString sendPhotos()
    {
        f.server.clear();
        const int count = f.services->syncPhotoCount();
        if (!jobs::run(*f.services, jobs::photoUpload(), count).finished || !f.services->getSyncCanGo())
            return "the job failed after " + uploaded().join(", ");
        return uploaded().join(", ");
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }

    void downloadsAreNotSentBack()
    {
        QVERIFY(f.freshDatabase());
        QVERIFY(QDir(pictures()).removeRecursively());
        QTemporaryDir card;
        QVERIFY(card.isValid());
        // The downloads, named by the download itself: a long code's name is cut and ends in a digest.
        const struct
        {
            const char* table;
            QString code;
            QString path;
            QVariant mark;
        } rows[] = {
            {"node_photos", "ab_P1", PhotoFileDownload::prepareTarget(pictures(), 57, "n", "ab_P1"), 0},
            {"node_photos", "ab_P2", PhotoFileDownload::prepareTarget(pictures(), 57, "n", "ab_P2"),
             QVariant(QVariant::Int)},
            {"segment_photos", "ab_P3", PhotoFileDownload::prepareTarget(pictures(), 57, "t", "ab_P3"), 2},
            {"node_photos", longCode, PhotoFileDownload::prepareTarget(pictures(), 57, "n", longCode), 0},
            // The user's own: a picture of the card, and one put into the project's folder by hand.
            {"node_photos", "ab_P5", card.filePath("DCIM/IMG_5.jpg"), 0},
            {"segment_photos", "ab_P6", pictures() + "/corvan/57/IMG_6.jpg", 0},
        };
        int id = 400;
        for (const auto& row : rows) {
            QVERIFY2(!row.path.isEmpty() && write(row.path, jpeg(2000, char('a' + id % 26))),
                     qPrintable(row.code));
            QVERIFY(insert(row.table, row.code, ++id, row.path, row.mark));
        }
        QVERIFY(longCode.size() > QFileInfo(rows[3].path).fileName().size());

        QVERIFY(reopened());
        QVERIFY(f.model->hasUpdates());
        QCOMPARE(sendPhotos(), QString("ab_P5, ab_P6"));
        QVERIFY(!f.model->hasUpdates());
        for (const auto& row : rows)
            QVERIFY2(!f.model->isPhotoNotSent(row.code, row.table), qPrintable(row.code));
        // Once: the next upload has nothing to send.
        QCOMPARE(sendPhotos(), QString());
    }

    // A photo of the device whose picture lies where the download would put its code's file (a code
    // given again after its photo was removed, or that file chosen in the photo list's chooser, which
    // opens in the pictures folder): the server does not know its record, so the picture is the
    // device's own. The opening leaves its mark; its record goes up, then its picture, once.
    void devicePhotoAtItsDownloadNameGoesUpOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("idMaster");
        QTest::newRow("a node's photo, id 0") << "node_photos" << QVariant(0);
        QTest::newRow("a node's photo, NULL id") << "node_photos" << QVariant(QVariant::Int);
        QTest::newRow("a segment's photo, id 0") << "segment_photos" << QVariant(0);
    }
    void devicePhotoAtItsDownloadNameGoesUpOnce()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, idMaster);
        QVERIFY(f.freshDatabase());
        QVERIFY(QDir(pictures()).removeRecursively());
        KPX_CHECKED(synchronise());
        const bool node = table == "node_photos";
        const QString code = "ab_P7";
        const QString path = PhotoFileDownload::prepareTarget(pictures(), 57, node ? "n" : "t", code);
        QVERIFY(!path.isEmpty() && write(path, jpeg(2400, 'd')));
        QVERIFY(node ? f.model->saveNodePhoto(code, "ab_N1", path, "", 45.1, 9.2, 3.5, 512, 4, 0, 0, 9.8, 90,
                                              0, "", "", "", 0, 0, 0, 0)
                     : f.model->saveSegmentPhoto(code, "ab_S1", path, "", 45.1, 9.2, 3.5, 512, 4, 0, 0, 9.8,
                                                 90, 0, "", "", "", 0, 0, 0, 0));
        QVERIFY(f.exec(QString("update %1 set id_master=? where code=?").arg(table), {idMaster, code}));

        QVERIFY(reopened());
        QCOMPARE(f.scalar("select quote(bin_sent) from " + table + " where code=?", {code}).toString(),
                 QString("0"));
        // Its record goes up and comes back with the server's id; no picture went with it.
        KPX_CHECKED(synchronise());
        QVERIFY(f.scalar("select id_master from " + table + " where code=?", {code}).toInt() > 0);
        QCOMPARE(uploaded(), QStringList());
        QVERIFY(f.model->isPhotoNotSent(code, table));
        QCOMPARE(sendPhotos(), code);
        QVERIFY(!f.model->isPhotoNotSent(code, table));
        QVERIFY(reopened());
        QCOMPARE(sendPhotos(), QString());
    }

    // A mend that fails (a full disk, a locked file) leaves the project open and usable, says why, and
    // marks nothing: its marks are one unit, and the node's download marked before the segment's failed is
    // undone. The next opening mends them.
    void aFailedMendLeavesTheProjectOpen()
    {
        QVERIFY(f.freshDatabase());
        QVERIFY(QDir(pictures()).removeRecursively());
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString nodeDownload = PhotoFileDownload::prepareTarget(pictures(), 57, "n", "ab_P1");
        const QString segmentDownload = PhotoFileDownload::prepareTarget(pictures(), 57, "t", "ab_P3");
        const QString own = card.filePath("DCIM/IMG_5.jpg");
        for (const QString& path : {nodeDownload, segmentDownload, own})
            QVERIFY(!path.isEmpty() && write(path, jpeg(2000, 'm')));
        QVERIFY(insert("node_photos", "ab_P1", 401, nodeDownload, 0));
        QVERIFY(insert("segment_photos", "ab_P3", 403, segmentDownload, QVariant(QVariant::Int)));
        QVERIFY(insert("node_photos", "ab_P5", 405, own, 0));
        QVERIFY(f.exec("create trigger full before update of bin_sent on segment_photos begin "
                       "select raise(abort, 'database or disk is full'); end"));

        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression("^VivIvodo::markDownloadedPhotosSent Db error: .*database or disk is full"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^VivIvodo::createDbStructure .*next opening"));
        QVERIFY(reopened());
        QCOMPARE(f.scalar("select group_concat(quote(bin_sent)) from (select bin_sent from node_photos "
                          "union all select bin_sent from segment_photos)")
                     .toString(),
                 QString("0,0,NULL"));
        // The project is open: a photo is taken, the photo lists are built.
        QCOMPARE(f.model->getCurrentNetProject(), 57);
        QVERIFY(f.model->saveNodePhoto("", "ab_N1", own, "", 45.1, 9.2, 3.5, 512, 4, 0, 0, 9.8, 90, 0, "", "",
                                       "", 0, 0, 0, 0));
        QVERIFY(f.model->getToSendPhotos(true));
        QCOMPARE(f.model->photosToSend.size(), 3);

        QVERIFY(f.exec("drop trigger full"));
        QVERIFY(reopened());
        QVERIFY(!f.model->isPhotoNotSent("ab_P1", "node_photos"));
        QVERIFY(!f.model->isPhotoNotSent("ab_P3", "segment_photos"));
        QCOMPARE(sendPhotos(), QString("ab_P5"));
    }
};

QTEST_GUILESS_MAIN(TstOldPhotoMarks)
#include "tst_oldphotomarks.moc"
