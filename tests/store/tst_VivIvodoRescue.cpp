// The rescue list (kept whole or not at all), the one-time inventory of local picture files, and which
// of its rows the photo transfer list may send.
#include "LogCapture.h"
#include "ModelFixture.h"

#include <QtTest>

// Checks the list of photos to rescue, the inventory of picture files on the device, and the step
// that decides whether a listed file may be sent. The tests write real files and links under the
// pictures folder and the DCIM folder beside it, then compare the rows the model records in rescue
// and loc_rescue. Files can outlast the test that wrote them, so tests that depend on the exact
// content of the folders empty them first. Aborting triggers stand in for a database failure
// halfway through a write.
class TestVivIvodoRescue : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Gives each row as one text joined with '|', in rowid order, which here is the order of
    // insertion. typeof(dt_exec) is among the columns because the day arrives as a JSON number and
    // must be stored as text, a difference the value alone would not show.
    QStringList rescueRows()
    {
        QStringList rows;
        QSqlQuery q(f.model->handle());
        q.exec("select project,tbl,code,ntt,dt_exec,typeof(dt_exec),filesize from rescue order by rowid");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 7; ++i)
                values << q.value(i).toString();
            rows << values.join('|');
        }
        return rows;
    }

    // Creates the missing folders too, and answers true only if all the bytes were written. The
    // tests give files different sizes so that a row can be traced to its file.
    static bool writeFile(const QString& path, int size)
    {
        QFile file(path);
        return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
               file.write(QByteArray(size, 'x')) == size;
    }

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    void importReplacesTheList()
    {
        QVERIFY(!f.model->hasRescue());
        // Two entries are unusable: a string in place of a row, and a row with three values where
        // six are needed. They are skipped one by one; 12, 13 and 15 are stored in the order
        // received, and the extra key "other" does no harm.
        QVERIFY(f.model->importRescue(R"({"rows": [[12, 0, "ab_P1", "ab_N4", 20200115, 1000],
                                                  "not a row", [13, 1, "ab_P2", "ab_S1", 20200116, 2000],
                                                  [14, 1, "short"], [15, 0, "ab_P3", "ab_N5", 20200117, 3000]],
                                         "other": 1})"));
        QCOMPARE(rescueRows(),
                 (QStringList{"12|0|ab_P1|ab_N4|20200115|text|1000", "13|1|ab_P2|ab_S1|20200116|text|2000",
                              "15|0|ab_P3|ab_N5|20200117|text|3000"}));
        QVERIFY(f.model->hasRescue());
    }

    // Replies that bring no usable list keep what is stored; an empty list empties it.
    void repliesWithoutAList_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("rowsAfter");
        // The only reply here that is answered with false. The others are valid JSON, so the
        // answer is true even when nothing was imported; a caller can't take true to mean that the
        // list changed.
        QTest::newRow("not JSON") << "rows: none" << false << 1;
        QTest::newRow("no rows") << R"({"list": []})" << true << 1;
        QTest::newRow("rows not an array") << R"({"rows": 5})" << true << 1;
        QTest::newRow("not an object") << R"([[1, 0, "a", "b", 1, 1]])" << true << 1;
        // An array without rows is still a list, so it replaces the stored one and leaves nothing.
        QTest::newRow("empty rows") << R"({"rows": []})" << true << 0;
    }
    void repliesWithoutAList()
    {
        QFETCH(QString, reply);
        QFETCH(bool, answer);
        QFETCH(int, rowsAfter);
        // One row is stored first, so that "kept" (1 row) and "emptied" (0 rows) give different
        // counts.
        QVERIFY(f.model->importRescue(R"({"rows": [[1, 0, "ab_P9", "ab_N9", 20200101, 10]]})"));
        // Announced only where the error is expected: QtTest fails a test whose ignored message
        // never comes.
        if (!answer)
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^ERROR JSON parsing on VivIvodo::importRescue: "));
        QCOMPARE(f.model->importRescue(reply), answer);
        QCOMPARE(rescueRows().size(), rowsAfter);
        QCOMPARE(f.model->hasRescue(), rowsAfter > 0);
    }

    void failedInsertKeepsThePreviousList()
    {
        QVERIFY(f.model->importRescue(R"({"rows": [[1, 0, "ab_P9", "ab_N9", 20200101, 10]]})"));
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON rescue WHEN NEW.code='bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The trigger lets the first new row in and refuses the second. By then the import has
        // already begun to write, so finding the old row alone shows that the whole exchange was
        // undone.
        QVERIFY(!f.model->importRescue(R"({"rows": [[2, 0, "ab_P1", "n", 1, 1], [2, 0, "bad", "n", 1, 1],
                                                   [2, 0, "ab_P3", "n", 1, 1]]})"));
        QCOMPARE(rescueRows(), QStringList{"1|0|ab_P9|ab_N9|20200101|text|10"});
    }

    void inventoryOfPictureFiles()
    {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // DCIM is taken as a sibling of the pictures folder, not as a folder inside it.
        const QString dcim = QFileInfo(pictures).absolutePath() + "/DCIM";
        // What counts as a picture: .JPG and .jpeg are taken, whatever the case of the letters,
        // while .png is not. The file in sub shows that folders are not searched in depth.
        QVERIFY(writeFile(pictures + "/a.JPG", 100));
        QVERIFY(writeFile(pictures + "/b.jpeg", 200));
        QVERIFY(writeFile(pictures + "/c.png", 300));
        QVERIFY(writeFile(pictures + "/sub/d.jpg", 400));
        QVERIFY(writeFile(dcim + "/e.jpg", 500));
        // Links are not recorded, whatever they point at: a picture elsewhere, a private file of the
        // user's under a picture's name, nothing.
        const QString home = QFileInfo(pictures).absolutePath();
        QVERIFY(writeFile(home + "/archivio/rilievo.jpg", 700));
        QVERIFY(QFile::link(home + "/archivio/rilievo.jpg", pictures + "/g.jpg"));
        // No file is ever written at gone.jpg, so this link points at nothing.
        QVERIFY(QFile::link(home + "/archivio/gone.jpg", pictures + "/h.jpg"));
        QVERIFY(writeFile(home + "/.ssh/id_ed25519", 411));
        QVERIFY(QFile::setPermissions(home + "/.ssh/id_ed25519", QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(home + "/.ssh/id_ed25519", dcim + "/IMG_20240110_0001.jpg"));

        QVERIFY(f.model->tryToRescue());
        QSqlQuery q(f.model->handle());
        QVERIFY(q.exec("select fname,filesize,fpath,dt1,done from loc_rescue order by fname"));
        QStringList rows;
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        while (q.next()) {
            // dt1 is the day of the inventory as yyyyMMdd, the same for all rows; it is checked
            // here and left out of the texts compared below.
            QCOMPARE(q.value(3).toString(), today);
            rows << QString("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(4).toString());
        }
        QCOMPARE(rows, (QStringList{QString("a.JPG|100|%1/a.JPG|0").arg(pictures),
                                    QString("b.jpeg|200|%1/b.jpeg|0").arg(pictures),
                                    QString("e.jpg|500|%1/e.jpg|0").arg(dcim)}));

        // Made once: files that appear later are not recorded.
        QVERIFY(writeFile(pictures + "/f.jpg", 600));
        // The second call succeeds without looking at the folders again: f.jpg fits all the
        // conditions, yet the count stays at 3.
        QVERIFY(f.model->tryToRescue());
        QCOMPARE(f.scalar("select count(*) from loc_rescue").toInt(), 3);
    }

    // A row of the inventory is sent only when it names a picture directly in a searched folder, a
    // regular file opened without following a link. Rows an earlier version recorded for a link name the
    // link itself or the file it pointed at, which may be a private file anywhere: those, and any other
    // file, are named and left out.
    void listTakesOnlyPicturesOfTheSearchedFolders_data()
    {
        // The real folders are put in for these marks by the test function itself. An empty reason
        // means that the picture must be sent.
        QTest::addColumn<QString>("fpath"); // <pictures>, <dcim> and <home> stand for those folders
        QTest::addColumn<QString>("reason");
        QTest::newRow("a picture of the pictures folder") << "<pictures>/IMG_1.jpg" << QString();
        QTest::newRow("a picture of the DCIM folder") << "<dcim>/IMG_2.JPEG" << QString();
        QTest::newRow("a link to a private file, recorded as the link") << "<pictures>/IMG_3.jpg"
                                                                        << "not a regular file";
        QTest::newRow("the private file a link named, outside the searched folders")
            << "<home>/.ssh/id_ed25519"
            << "not a picture of the searched folders";
        QTest::newRow("a picture a link named, outside the searched folders")
            << "<home>/archivio/rilievo.jpg"
            << "not a picture of the searched folders";
        QTest::newRow("a file a link named in a searched folder, not a picture")
            << "<pictures>/note.txt"
            << "not a picture of the searched folders";
        QTest::newRow("a picture in a subfolder") << "<pictures>/sub/IMG_4.jpg"
                                                  << "not a picture of the searched folders";
        // The text begins with the pictures folder and ends in .jpg, yet the ".." leads out of it.
        // Comparing the beginning of the path is therefore not enough.
        QTest::newRow("a path that leaves the searched folder") << "<pictures>/../archivio/rilievo.jpg"
                                                                << "not a picture of the searched folders";
    }
    void listTakesOnlyPicturesOfTheSearchedFolders()
    {
        QFETCH(QString, fpath);
        QFETCH(QString, reason);
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString home = QFileInfo(pictures).absolutePath();
        const QString dcim = home + "/DCIM";
        // Earlier tests and data rows leave files here, and QFile::link() does not overwrite:
        // without this, making IMG_3.jpg would fail from the second data row on. Removing a folder
        // that does not exist counts as success.
        QVERIFY(QDir(pictures).removeRecursively() && QDir(dcim).removeRecursively());
        for (const QString& file : {pictures + "/IMG_1.jpg", dcim + "/IMG_2.JPEG", pictures + "/note.txt",
                                    pictures + "/sub/IMG_4.jpg", home + "/archivio/rilievo.jpg"})
            QVERIFY(writeFile(file, 400));
        // Also 400 bytes, like the other files, so the size can't be what gets a file left out.
        QVERIFY(writeFile(home + "/.ssh/id_ed25519", 400));
        QVERIFY(QFile::setPermissions(home + "/.ssh/id_ed25519", QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(home + "/.ssh/id_ed25519", pictures + "/IMG_3.jpg"));
        const QString path =
            QString(fpath).replace("<pictures>", pictures).replace("<dcim>", dcim).replace("<home>", home);
        // This row and the one below agree in size (400) and day (20240110). The code ab_P7 does
        // not occur in the file's row, so the pair is not found by name.
        QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                       "values(57,0,'ab_P7','ab_N1','20240110',400)"));
        QVERIFY(f.exec("insert into loc_rescue(fpath,fname,filesize,dt1,dt2,done) "
                       "values(?,?,400,'20240110','',0)",
                       {path, QFileInfo(path).fileName()}));

        testutils::LogCapture log;
        // Listed from the rows; the upload's step looks at the file.
        QVERIFY(f.model->getToSendPhotos(true));
        // The list holds one entry in each case, even for a file that will be refused. Being
        // listed is no permission to send: checkPhotoToSend() has to be asked for the index first.
        QCOMPARE(f.model->photosToSend.size(), 1);
        const bool sent = f.model->checkPhotoToSend(0, true);
        // The log lines of this check carry the name getToSendPhotos, whichever of the two steps
        // wrote them.
        const QStringList named = log.lines().filter("VivIvodo::getToSendPhotos");
        if (reason.isEmpty()) {
            QVERIFY(sent);
            QCOMPARE(f.model->photosToSend.at(0).photoPath, path);
            QCOMPARE(named, QStringList());
            return;
        }
        QVERIFY(!sent);
        // One line for one file left out. The path is looked for with its quotes, so a longer path
        // that merely contains it would not match.
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.at(0).contains("rescued file left out") && named.at(0).contains('"' + path + '"') &&
                     named.at(0).contains(reason),
                 qPrintable(named.at(0)));
    }

    // A failed insert records nothing, so the next call makes the whole inventory.
    void failedInventoryIsMadeAgain()
    {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The folders must hold exactly the two files written below, or the final count of 2 would
        // be wrong.
        QVERIFY(QDir(pictures).removeRecursively());
        QVERIFY(QDir(QFileInfo(pictures).absolutePath() + "/DCIM").removeRecursively());
        QVERIFY(writeFile(pictures + "/a.jpg", 100));
        QVERIFY(writeFile(pictures + "/b.jpg", 200));
        // Refuses b.jpg but not a.jpg, so a row already inserted for a.jpg has to be undone as
        // well.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON loc_rescue WHEN NEW.fname='b.jpg' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(!f.model->tryToRescue());
        // The inventory is made once, so a single row left here would matter: the next call could
        // take it for a finished one and never record b.jpg.
        QCOMPARE(f.scalar("select count(*) from loc_rescue").toInt(), 0);
        QVERIFY(f.exec("DROP TRIGGER refuse"));
        QVERIFY(f.model->tryToRescue());
        QCOMPARE(f.scalar("select count(*) from loc_rescue").toInt(), 2);
    }
};

QTEST_MAIN(TestVivIvodoRescue)
#include "tst_VivIvodoRescue.moc"
