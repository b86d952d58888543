// LocalFileUrl: a local path and its file address turn into each other through Qt's own reading of
// addresses, whatever the file name holds; addresses that name no file here give no path.
#include "LocalFileUrl.h"

#include <QtTest>

class TstLocalFileUrl : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/home/u/Pictures/a.jpg";
        QTest::newRow("spaces") << "/home/u/Pictures/foto del pozzo.jpg";
        QTest::newRow("hash") << "/home/u/Pictures/pozzo #12.jpg";
        QTest::newRow("question mark") << "/home/u/Pictures/chi?.jpg";
        QTest::newRow("percent") << "/home/u/Pictures/pieno 100%.jpg";
        QTest::newRow("encoded-looking name") << "/home/u/Pictures/a%20b%23.jpg";
        QTest::newRow("accented folder") << "/home/u/Immagini/città.jpg";
    }
    void roundTrip()
    {
        QFETCH(QString, path);
        LocalFileUrl urls;
        const QString address = urls.fromLocalFile(path);
        QVERIFY(address.startsWith("file:///"));
        // Nothing of the name is left for an address reader to take as a query or a fragment.
        QVERIFY(!address.contains('#') && !address.contains('?') && !address.contains(' '));
        QCOMPARE(QUrl(address).toLocalFile(), path);
        QCOMPARE(urls.toLocalFile(address), path);
        QCOMPARE(urls.folderOf(path), path.left(path.lastIndexOf('/')));
    }

    void addressToPath_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("file address") << "file:///home/u/a%20b.jpg"
                                      << "/home/u/a b.jpg";
        QTest::newRow("decoded space") << "file:///home/u/a b.jpg"
                                       << "/home/u/a b.jpg";
        QTest::newRow("plain path kept") << "/home/u/a #1?.jpg"
                                         << "/home/u/a #1?.jpg";
        QTest::newRow("another host") << "file://server/share/a.jpg" << QString();
        QTest::newRow("another scheme") << "https://example.org/a.jpg" << QString();
        QTest::newRow("resource") << "qrc:/kelto/assets/images/image_not_sync.png" << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void addressToPath()
    {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QCOMPARE(LocalFileUrl().toLocalFile(address), path);
    }

    void emptyPathGivesNoAddress()
    {
        QCOMPARE(LocalFileUrl().fromLocalFile(QString()), QString());
        QCOMPARE(LocalFileUrl().folderOf(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TstLocalFileUrl)
#include "tst_localfileurl.moc"
