// The download's name for a photo's file and the recognition of such a file agree: a file the download
// named is known as its photo's under the pictures folder of today or any earlier one, a long code's cut
// name included; a file of another photo, project or table, a relative path and a code no file name holds
// are not.

#include "PhotoDownloadName.h"

#include <QtTest>

class TstPhotoDownloadName : public QObject
{
    Q_OBJECT

private slots:
    void downloadsKnownAgain_data();
    void downloadsKnownAgain();
};

void TstPhotoDownloadName::downloadsKnownAgain_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("project");
    QTest::addColumn<bool>("known");
    const QString today = "/home/rilievo/Pictures";
    const QString earlier = "/home/rilievo/Immagini";
    const QString longCode = "ab_P" + QString(300, 'L');
    const QString node = PhotoDownloadName::path(today, 57, "node_photos", "ab_P1");
    QTest::newRow("a node's photo") << node << "node_photos"
                                    << "ab_P1" << 57 << true;
    QTest::newRow("a segment's photo, an earlier pictures folder")
        << PhotoDownloadName::path(earlier, 57, "segment_photos", "ab_P1") << "segment_photos"
        << "ab_P1" << 57 << true;
    QTest::newRow("a long code's cut name, an earlier pictures folder")
        << PhotoDownloadName::path(earlier, 57, "node_photos", longCode) << "node_photos" << longCode << 57
        << true;
    QTest::newRow("another photo's file") << node << "node_photos"
                                          << "ab_P2" << 57 << false;
    QTest::newRow("another project's photo") << node << "node_photos"
                                             << "ab_P1" << 58 << false;
    QTest::newRow("a node's file for a segment's photo") << node << "segment_photos"
                                                         << "ab_P1" << 57 << false;
    QTest::newRow("a relative path") << "corvan/57/n_ab_P1.jpg"
                                     << "node_photos"
                                     << "ab_P1" << 57 << false;
    QTest::newRow("a name that only ends like the download's") << today + "/corvan/57/xn_ab_P1.jpg"
                                                               << "node_photos"
                                                               << "ab_P1" << 57 << false;
    QTest::newRow("a code no file name holds") << today + "/corvan/57/n_a/b.jpg"
                                               << "node_photos"
                                               << "a/b" << 57 << false;
}

void TstPhotoDownloadName::downloadsKnownAgain()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, code);
    QFETCH(int, project);
    QFETCH(bool, known);
    QVERIFY(!file.isEmpty());
    QCOMPARE(PhotoDownloadName::isDownloadOf(file, project, table, code), known);
}

QTEST_GUILESS_MAIN(TstPhotoDownloadName)
#include "tst_PhotoDownloadName.moc"
