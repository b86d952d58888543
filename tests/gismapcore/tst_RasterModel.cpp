// Raster tile cache on a real SQLite file: creation, ids, replace, missing images, reopening, two caches;
// and tile images judged by their header's size, by the cache and by the raster feature that shows them.
#include "FeatureRaster.h"
#include "RasterModel.h"
#include "TestUtils.h"

#include <QBuffer>
#include <QDataStream>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

namespace {

// The encoder writes through the buffer straight into the byte array, so no temporary file is
// involved. The picture is one flat colour, which makes two tiles differ only by that colour.
QByteArray encoded(QRgb colour, int side, const char* format)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A tile's image.
QByteArray pngBytes(QRgb colour)
{
    // 256 is the side the cache accepts; the 512 row of the header test shows another size being
    // refused.
    return encoded(colour, 256, "PNG");
}

// Builds length, type, data and checksum. The length counts the data alone while the CRC covers
// type and data together, which is why the two are joined first. An empty IEND comes to 12 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray chunk;
    // QDataStream writes big-endian by default, which is the byte order PNG requires.
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    // The stream's << for a QByteArray would put a length of its own in front, hence the raw
    // write.
    out.writeRawData(typed.constData(), typed.size());
    out << quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return chunk;
}

// A grey PNG of side x side pixels, deflated row by row: a huge picture in a small file.
QByteArray hugePng(int side)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // Width and height, then 8 bits per sample, colour type 0 for grey, and 0 for compression,
    // filter and interlace method: 13 bytes in all.
    out << quint32(side) << quint32(side) << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    // One row serves for the whole picture. For side 16384 the rows add up to 268,451,840 bytes,
    // yet only these 16385 are ever held in memory.
    const QByteArray row(side + 1, '\0'); // no filter, then the row's grey values
    QByteArray data;
    char block[64 * 1024];
    // Runs once more than there are rows: the extra pass brings no input and finishes the stream.
    for (int y = 0; y <= side; ++y) {
        const bool last = y == side;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        // A block that comes back full may mean that more output is waiting, so deflate is called
        // again until it leaves room. Stopping earlier would drop compressed bytes.
        do {
            z.next_out = reinterpret_cast<Bytef*>(block);
            z.avail_out = sizeof block;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(block, int(sizeof block - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
           pngChunk("IEND", QByteArray());
}

// The process's resident memory at its peak since the last reset, and its reset to the present.
qint64 peakResidentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Looks for a line such as "VmHWM:   51234 kB", cuts the six characters of the label and takes
    // the first word, here 51234. The field exists on Linux; without it the answer is -1.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
// Writing 5 to clear_refs makes Linux set the peak back to the memory now in use. Without it, an
// earlier and higher peak would hide the growth to be measured.
bool resetPeakResident()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// The tests share one home folder but no cache object. initTestCase() redirects the paths once,
// and cleanup() deletes the data folder after every test and table row, so each begins without a
// database file.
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
            // The block around the database and the query ends their lives before removeDatabase()
            // runs; Qt warns that the connection is still in use otherwise. The fixed name can
            // then be used again by the next call.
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
        // A failed open or statement also gives an empty list, so callers compare against expected
        // values.
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Set before any path is asked for, so that the standard locations resolve inside the
        // temporary folder and not in the user's own data.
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
        // The folder must be absent here, so that its existence later is the work of open().
        QVERIFY(!QFileInfo::exists(folder));
        kpx::RasterModel cache;
        QVERIFY(!cache.isOpened());
        QVERIFY(cache.open());
        // Opening an open cache again is allowed and answers true.
        QVERIFY(cache.open());
        QCOMPARE(cache.path(), folder + "/raster.db");
        QCOMPARE(cache.connection(), QStringLiteral("RASTERDB"));
        const QFileDevice::Permissions perms = QFileInfo(cache.path()).permissions();
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        // The mask is hexadecimal, as in Qt's flags: 0x0070 holds the group's bits and 0x0007
        // those of others.
        QCOMPARE(int(perms & 0x0077), 0); // nothing for group or others
        // SQLite's internal tables are filtered out, and the sort puts "tile_bin" before "tiles"
        // because an underscore comes before an s.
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
        // Looking up an unknown address succeeds and gives id 0. True therefore means only that
        // the question was answered; the id tells whether the tile exists. Starting from -1 shows
        // that the call wrote the 0.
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
        // The first number is part of the address, so the same remaining numbers under 2 get a row
        // of their own.
        QVERIFY(cache.getOrCreateTileId(2, 10, 20, 5, otherRaster));
        QVERIFY(otherRaster != created);

        // The address exists already: a plain insert is refused by the unique index.
        int dup = -1;
        QVERIFY(!cache.createTileIdLocking(1, 10, 20, 5, dup, true));
        QCOMPARE(dup, 0);
        // The two rows are those for 1 and 2; the refused insert left nothing behind.
        QCOMPARE(column(cache.path(), "select count(*) from tiles").value(0).toInt(), 2);
    }

    void imagesStoredReplacedAndMissing()
    {
        kpx::RasterModel cache;
        QVERIFY(cache.open());
        int id = 0;
        QVERIFY(cache.getOrCreateTileId(1, 1, 1, 1, id));

        // Starts with content to show that a missing image clears the array and does not leave old
        // bytes in it.
        QByteArray bytes("junk");
        QVERIFY(cache.getTile(id, bytes));
        QVERIFY(bytes.isEmpty());
        QVERIFY(!cache.existsTile(id, true));

        const QByteArray red = pngBytes(qRgb(255, 0, 0));
        const QByteArray blue = pngBytes(qRgb(0, 0, 255));
        QVERIFY(cache.createTile(id, red));
        QVERIFY(cache.existsTile(id, true));
        // Storing again under the same id replaces the image; the count below shows that no second
        // row appears.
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

    // A tile's size is read from the image's header: an image of another size is refused by the cache
    // and by the raster feature without being decoded, so a huge one costs next to no memory.
    void tileImagesJudgedByTheirHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tile");
        const QByteArray png = pngBytes(qRgb(10, 20, 30));
        const QByteArray huge = hugePng(16384);
        QVERIFY(huge.size() < 2 * 1024 * 1024);
        QTest::newRow("PNG tile") << png << true;
        QTest::newRow("JPEG tile") << encoded(qRgb(10, 20, 30), 256, "JPG") << true;
        QTest::newRow("16384 x 16384 PNG") << huge << false;
        QTest::newRow("512 x 512 PNG") << encoded(qRgb(10, 20, 30), 512, "PNG") << false;
        // Half the file still contains the header, which says 256 x 256, so the size alone does
        // not admit this one: the missing picture data has to be noticed as well.
        QTest::newRow("tile PNG cut short") << png.left(png.size() / 2) << false;
    }
    void tileImagesJudgedByTheirHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tile);
        kpx::RasterModel cache;
        QVERIFY(cache.open());
        int id = 0;
        QVERIFY(cache.getOrCreateTileId(1, 3, 4, 5, id));
        // A valid tile is stored first, so that a refusal can be seen to leave it untouched.
        const QByteArray earlier = pngBytes(qRgb(200, 0, 0));
        QVERIFY(cache.createTile(id, earlier));
        kpx::FeatureRaster feature(1, nullptr, nullptr);

        // Comes after the set-up, so that what the cache and the earlier tile needed does not
        // count towards the growth.
        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentKb();
        const bool kept = cache.createTile(id, bytes);
        const bool shown = feature.loadFromData(bytes);
        const qint64 growthKb = peakResidentKb() - before;
        // The huge picture has 256 MB of pixels at one byte each, so decoding it in full would go
        // far beyond 48 MB.
        QVERIFY2(growthKb < 48 * 1024, qPrintable(QString("peak grew by %1 KB").arg(growthKb)));
        QCOMPARE(kept, tile);
        QCOMPARE(shown, tile);

        // The feature counts as loaded even after a refusal; only the null pixmap shows that there
        // is no image.
        QVERIFY(feature.isLoaded());
        QCOMPARE(feature.pixmap()->isNull(), !tile);
        if (tile)
            QCOMPARE(feature.pixmap()->size(), QSize(256, 256));
        QByteArray stored;
        QVERIFY(cache.getTile(id, stored));
        QCOMPARE(stored, tile ? bytes : earlier);
    }

    void reopenKeepsData()
    {
        int id = 0;
        // The inner block destroys the first cache, so the second reads from the file and can take
        // the name RASTERDB again.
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
        // The name RASTERDB is taken by the first cache while it lives, and sharing a connection
        // would tie the two together.
        QVERIFY(first.connection() != second.connection());
        int a = 0;
        int b = 0;
        QVERIFY(first.getOrCreateTileId(1, 3, 3, 3, a));
        QVERIFY(second.getOrCreateTileId(1, 3, 3, 3, b));
        // Both work on the same file, so the second finds the row that the first created.
        QCOMPARE(a, b);
        QVERIFY(second.createTile(b, pngBytes(qRgb(1, 2, 3))));
        QVERIFY(first.existsTile(a, true));
    }

    void closedCacheAnswersFalse()
    {
        // Each of these lines absorbs one matching warning, and Qt Test fails the test if an
        // announced one does not come. Their number must not exceed the warnings given by the
        // calls below.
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
        // A cache that was opened and closed again refuses work like one never opened.
        QVERIFY(!cache.getOrCreateTileId(1, 1, 1, 1, id));
    }
};

// The raster feature draws from a pixmap, which needs the GUI application.
QTEST_MAIN(TestRasterModel)
#include "tst_RasterModel.moc"
