// A database that an older version left, opened by this one, against the test project server over real
// TLS: the photos the older version downloaded carry marks other than 1 (0, NULL, 2), and their files are
// the download's own, where and as the download names them. The photo upload sends none of them back over
// what the server holds; the user's own photos, with mark 0, go up once.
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
            const QString owner = QString(row.table) == "node_photos" ? "code_node" : "code_segment";
            QVERIFY(f.exec(QString("insert into %1(code,%2,geom,dt_exec,id_master,photo_path,bin_sent) "
                                   "values(?,'ab_N1','{}','2024-01-10',?,?,?)")
                               .arg(row.table, owner),
                           {row.code, ++id, row.path, row.mark}));
        }
        QVERIFY(longCode.size() > QFileInfo(rows[3].path).fileName().size());

        // Opened as the program opens its database at its start.
        f.model->closeDb();
        QVERIFY(f.model->openDb());
        QVERIFY(f.model->createDbStructure());
        QVERIFY(f.model->hasUpdates());
        QCOMPARE(sendPhotos(), QString("ab_P5, ab_P6"));
        QVERIFY(!f.model->hasUpdates());
        for (const auto& row : rows)
            QVERIFY2(!f.model->isPhotoNotSent(row.code, row.table), qPrintable(row.code));
        // Once: the next upload has nothing to send.
        QCOMPARE(sendPhotos(), QString());
    }
};

QTEST_GUILESS_MAIN(TstOldPhotoMarks)
#include "tst_oldphotomarks.moc"
