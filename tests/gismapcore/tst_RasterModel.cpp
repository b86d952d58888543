// Raster tile cache on a real SQLite file: creation, ids, replace, missing images, reopening, two caches.
#include "RasterModel.h"
#include "TestUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pngBytes(QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestRasterModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

    // Reads the file through a connection of its own, independent of the cache.
    static QVariantList column(const QString& path, const QString& sql)
    {
        QVariantList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql))
                    while (q.next())
                        values << q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        testutils::useTestLocations();
    }

    void cleanup()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    }

    void openCreatesPrivateFileAndSchema()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(!QFileInfo::exists(folder));
        kpx::RasterModel cache;
        QVERIFY(!cache.isOpened());
        QVERIFY(cache.open());
        QVERIFY(cache.open());
        QCOMPARE(cache.path(), folder + "/raster.db");
        QCOMPARE(cache.connection(), QStringLiteral("RASTERDB"));
        const QFileDevice::Permissions perms = QFileInfo(cache.path()).permissions();
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(int(perms & 0x0077), 0); // nothing for group or others
        QCOMPARE(column(cache.path(), "select name from sqlite_master where type in ('table','index') "
                                      "and name not like 'sqlite%' order by name"),
                 (QVariantList{"tile_bin", "tiles", "tiles_ix1"}));
    }

    void tileIds()
    {
        kpx::RasterModel cache;
        QVERIFY(cache.open());
        int id = -1;
        QVERIFY(cache.getTileId(1, 10, 20, 5, id));
        QCOMPARE(id, 0);

        int created = 0;
        QVERIFY(cache.getOrCreateTileId(1, 10, 20, 5, created));
        QVERIFY(created > 0);
        int again = 0;
        QVERIFY(cache.getOrCreateTileId(1, 10, 20, 5, again));
        QCOMPARE(again, created);
        QVERIFY(cache.getTileId(1, 10, 20, 5, id));
        QCOMPARE(id, created);

        int otherRaster = 0;
        QVERIFY(cache.getOrCreateTileId(2, 10, 20, 5, otherRaster));
        QVERIFY(otherRaster != created);

        // The address exists already: a plain insert is refused by the unique index.
        int dup = -1;
        QVERIFY(!cache.createTileIdLocking(1, 10, 20, 5, dup, true));
        QCOMPARE(dup, 0);
        QCOMPARE(column(cache.path(), "select count(*) from tiles").value(0).toInt(), 2);
    }

    void imagesStoredReplacedAndMissing()
    {
        kpx::RasterModel cache;
        QVERIFY(cache.open());
        int id = 0;
        QVERIFY(cache.getOrCreateTileId(1, 1, 1, 1, id));

        QByteArray bytes("junk");
        QVERIFY(cache.getTile(id, bytes));
        QVERIFY(bytes.isEmpty());
        QVERIFY(!cache.existsTile(id, true));

        const QByteArray red = pngBytes(qRgb(255, 0, 0));
        const QByteArray blue = pngBytes(qRgb(0, 0, 255));
        QVERIFY(cache.createTile(id, red));
        QVERIFY(cache.existsTile(id, true));
        QVERIFY(cache.createTile(id, blue));
        QVERIFY(cache.getTile(id, bytes));
        QCOMPARE(bytes, blue);
        QCOMPARE(column(cache.path(), QStringLiteral("select count(*) from tile_bin where pkid=%1").arg(id)),
                 QVariantList{1});

        // An error page instead of an image is not stored and does not spoil the tile already there.
        QVERIFY(!cache.createTile(id, "<html>rate limited</html>"));
        QVERIFY(!cache.createTile(id, QByteArray()));
        QVERIFY(cache.getTile(id, bytes));
        QCOMPARE(bytes, blue);
    }

    void reopenKeepsData()
    {
        int id = 0;
        const QByteArray green = pngBytes(qRgb(0, 255, 0));
        {
            kpx::RasterModel cache;
            QVERIFY(cache.open());
            QVERIFY(cache.getOrCreateTileId(1, 7, 8, 9, id));
            QVERIFY(cache.createTile(id, green));
        }
        kpx::RasterModel cache;
        QVERIFY(cache.open());
        QCOMPARE(cache.connection(), QStringLiteral("RASTERDB"));
        int found = 0;
        QVERIFY(cache.getTileId(1, 7, 8, 9, found));
        QCOMPARE(found, id);
        QByteArray bytes;
        QVERIFY(cache.getTile(id, bytes));
        QCOMPARE(bytes, green);
    }

    void twoCachesAtOnce()
    {
        kpx::RasterModel first;
        kpx::RasterModel second;
        QVERIFY(first.open());
        QVERIFY(second.open());
        QVERIFY(first.connection() != second.connection());
        int a = 0;
        int b = 0;
        QVERIFY(first.getOrCreateTileId(1, 3, 3, 3, a));
        QVERIFY(second.getOrCreateTileId(1, 3, 3, 3, b));
        QCOMPARE(a, b);
        QVERIFY(second.createTile(b, pngBytes(qRgb(1, 2, 3))));
        QVERIFY(first.existsTile(a, true));
    }

    void closedCacheAnswersFalse()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database not open"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database not open"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database not open"));
        kpx::RasterModel cache;
        int id = 0;
        QByteArray bytes;
        QVERIFY(!cache.getTileId(1, 1, 1, 1, id));
        QVERIFY(!cache.getTile(1, bytes));
        QVERIFY(!cache.createTile(1, pngBytes(qRgb(0, 0, 0))));
        QVERIFY(cache.open());
        cache.close();
        QVERIFY(!cache.getOrCreateTileId(1, 1, 1, 1, id));
    }
};

QTEST_GUILESS_MAIN(TestRasterModel)
#include "tst_RasterModel.moc"
