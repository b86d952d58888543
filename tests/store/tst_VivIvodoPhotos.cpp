// Photo records on a real survey database: codes, saves that replace a row and keep its sent mark while
// they keep its file, the file a photo chosen through a link keeps, positions, dates, counts and lists by
// photo mode built without asking a stalled card for anything, deletion answers, refused table names, one
// reading of "not sent" by every reader of the mark, the marks an older version left on its downloads, a
// download recorded only over a photo the server has from its record, the photo transfer list with its
// rescue entries, built from the rows alone, and the files a job's step names and leaves out or keeps to be
// fetched, opened with the store free, and the photo change set.
#include "LogCapture.h"
#include "ModelFixture.h"
#include "StalledCard.h"
#include "TestLimit.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QtTest>
#include <geos/geom/Envelope.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

using geos::geom::Envelope;
using testutils::OnItsOwnThread;
using testutils::StalledCard;

namespace {

// The local time zone for one scope.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray& zone) : old(qgetenv("TZ"))
    {
        if (zone.isEmpty())
            return;
        active = true;
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (!active)
            return;
        if (old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old);
        tzset();
    }

private:
    QByteArray old;
    bool active = false;
};

const char* const kPoint = "{\"type\":\"Point\",\"coordinates\":[1000.5,2000.25]}";

} // namespace

class TestVivIvodoPhotos : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;
    QTemporaryDir files;

    // A photo as the capture screen saves it (id_master 0) or as the record download does.
    bool save(const QString& table, const QString& code, const QString& owner,
              const QString& path = QString(), int idMaster = 0, const QString& dtExec = QString(),
              const QString& geom = QString(kPoint))
    {
        const bool node = table == "node_photos";
        const QString dtMaster = idMaster ? "20240110120000" : QString();
        return node ? f.model->saveNodePhoto(code, owner, path, geom, 0, 0, 1, 2, 3, 4, 5, 6, 7, idMaster,
                                             dtMaster, dtMaster, dtExec, 8, 9, 10, 11)
                    : f.model->saveSegmentPhoto(code, owner, path, geom, 0, 0, 1, 2, 3, 4, 5, 6, 7, idMaster,
                                                dtMaster, dtMaster, dtExec, 8, 9, 10, 11);
    }

    QVariant column(const QString& table, const QString& code, const QString& name)
    {
        return f.scalar(QString("select %1 from %2 where code=?").arg(name, table), {code});
    }

    int count(const QString& table)
    {
        return f.scalar(QString("select count(*) from %1").arg(table)).toInt();
    }

    std::vector<int> indexedAt(int layer, double x, double y)
    {
        std::vector<int> ids;
        f.model->index().search(layer, Envelope(x, x, y, y), ids);
        return ids;
    }

    // The camera's folder beside the pictures, where a card is mounted and rescued files are searched for.
    static QString cardFolder() { return QDir::cleanPath(QFileInfo(pictures()).absolutePath() + "/DCIM"); }
    // The files' folder with its links resolved, as a save keeps the paths in it.
    QString filesRoot() const { return QFileInfo(files.path()).canonicalFilePath(); }
    // Where rescued files are searched for, and so where they must be.
    static QString pictures() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    QString makeFile(const QString& name, int size, const QString& root = QString())
    {
        const QString path = (root.isEmpty() ? filesRoot() : root) + '/' + name;
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(size, 'x')) != size)
            return QString();
        return path;
    }

    // The transfer list as a photo job's steps see it: built, then each entry's file looked at in turn
    // (checkPhotoToSend), the entries a step leaves out dropped.
    bool listAsTheJob(bool onlyNotSent)
    {
        if (!f.model->getToSendPhotos(onlyNotSent))
            return false;
        QVector<PhotoToSend> kept;
        for (int i = 0; i < f.model->photosToSend.size(); ++i) {
            if (f.model->checkPhotoToSend(i, onlyNotSent))
                kept << f.model->photosToSend.at(i);
        }
        f.model->photosToSend = kept;
        return true;
    }

    // "kind|code|owner|path" of each transfer list entry, rescue entries as "R kind|code|owner|path",
    // with the files' folder (or root) and the pictures folder written as <files>.
    QStringList listed(const QString& root = QString())
    {
        QStringList out;
        for (const PhotoToSend& p : qAsConst(f.model->photosToSend)) {
            out << QString("%1%2|%3|%4|%5")
                       .arg(p.isRescue ? "R " : "")
                       .arg(p.tableKind)
                       .arg(p.photoCode, p.ownerCode,
                            QString(p.photoPath)
                                .replace(root.isEmpty() ? filesRoot() : root, "<files>")
                                .replace(pictures(), "<files>"));
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(files.isValid()); }
    void init()
    {
        QVERIFY(f.setUp());
        QVERIFY(QDir(pictures()).removeRecursively() && QDir().mkpath(pictures()));
    }
    void cleanup()
    {
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    // Codes made on the device are unique per table: the first free number after the prefix.
    void newCodes()
    {
        QVERIFY(save("node_photos", QString(), "ab_N1"));
        QVERIFY(save("segment_photos", QString(), "ab_S1"));
        QCOMPARE(f.scalar("select code from node_photos").toString(), QString("ab_P1"));
        QCOMPARE(f.scalar("select code from segment_photos").toString(), QString("ab_P1"));
        QVERIFY(save("node_photos", "ab_P3", "ab_N1"));
        QVERIFY(save("node_photos", QString(), "ab_N1"));
        QVERIFY(save("node_photos", QString(), "ab_N1"));
        QCOMPARE(f.scalar("select group_concat(code, ',') from (select code from node_photos order by code)")
                     .toString(),
                 QString("ab_P1,ab_P2,ab_P3,ab_P4"));
    }

    // A save replaces the row. One that keeps the row's file keeps its sent mark: the record download
    // (no path), and an edit that gives no path or the file the row names, through a link or not. Only
    // another file is a new picture, not sent. A NULL mark stays NULL, which reads as not sent.
    void resaveKeepsTheFileAndItsMark_data()
    {
        QTest::addColumn<QVariant>("sent");     // the mark before the save
        QTest::addColumn<QString>("given");     // "recorded", "link" to it, "other", or no path
        QTest::addColumn<QString>("stored");    // the mark after
        QTest::addColumn<bool>("recordedPath"); // whether the row still names the recorded file
        const QVariant null(QVariant::Int);
        QTest::newRow("sent, written again without a path: sent") << QVariant(1) << QString() << "1" << true;
        QTest::newRow("sent, saved with the path it names: sent") << QVariant(1) << "recorded"
                                                                  << "1" << true;
        QTest::newRow("sent, saved with a link to its file: sent") << QVariant(1) << "link"
                                                                   << "1" << true;
        QTest::newRow("sent, saved with another file: a new picture, not sent") << QVariant(1) << "other"
                                                                                << "0" << false;
        QTest::newRow("not sent, written again without a path: not sent")
            << QVariant(0) << QString() << "0" << true;
        QTest::newRow("NULL mark, written again without a path: NULL") << null << QString() << "NULL" << true;
        QTest::newRow("NULL mark, saved with another file: not sent") << null << "other"
                                                                      << "0" << false;
    }
    void resaveKeepsTheFileAndItsMark()
    {
        QFETCH(QVariant, sent);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QFETCH(bool, recordedPath);
        const QString recorded = makeFile("a.jpg", 5);
        const QString other = makeFile("b.jpg", 5);
        const QString link = filesRoot() + "/link-to-a.jpg";
        QFile::remove(link);
        QVERIFY(QFile::link(recorded, link));
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", recorded, 7, "20240110"));
        const int first = column("node_photos", "ab_P1", "pkid").toInt();
        QVERIFY(f.exec("update node_photos set bin_sent=?", {sent}));
        QCOMPARE(indexedAt(3, 1000.5, 2000.25), std::vector<int>{first});

        const QString path = given == "recorded" ? recorded
                             : given == "link"   ? link
                             : given == "other"  ? other
                                                 : QString();
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", path, 7, "20240111"));
        const int second = column("node_photos", "ab_P1", "pkid").toInt();
        QVERIFY(second != first);
        QCOMPARE(count("node_photos"), 1);
        QCOMPARE(column("node_photos", "ab_P1", "photo_path").toString(), recordedPath ? recorded : other);
        QCOMPARE(column("node_photos", "ab_P1", "ifnull(bin_sent,'NULL')").toString(), stored);
        QCOMPARE(column("node_photos", "ab_P1", "id_master").toInt(), 7);
        QCOMPARE(column("node_photos", "ab_P1", "dt_exec").toString(), QString("2024-01-11"));
        QCOMPARE(indexedAt(3, 1000.5, 2000.25), std::vector<int>{second});
    }

    // A record with no file anywhere keeps NULL, never an empty path; a new photo is not sent.
    void recordWithoutFileKeepsNull()
    {
        QVERIFY(save("segment_photos", "ab_P2", "ab_S1", QString(), 8, "20240110"));
        QVERIFY(column("segment_photos", "ab_P2", "photo_path").isNull());
        QCOMPARE(column("segment_photos", "ab_P2", "ifnull(bin_sent,'NULL')").toString(), QString("0"));
        QVERIFY(save("segment_photos", "ab_P2", "ab_S1", QString(), 8, "20240111"));
        QVERIFY(column("segment_photos", "ab_P2", "photo_path").isNull());
    }

    // Every reader of the mark takes one test of "not sent": the upload list, the pending changes of the
    // home screen and the guard of a download. A NULL mark is not sent; a row without a file has nothing
    // to send.
    void notSentReadAlike_data()
    {
        QTest::addColumn<QString>("path"); // "file", "" (an empty path) or "NULL"
        QTest::addColumn<QVariant>("sent");
        QTest::addColumn<bool>("notSent");
        const QVariant null(QVariant::Int);
        // Records the server knows.
        QTest::newRow("file not sent") << "file" << QVariant(0) << true;
        QTest::newRow("file with a NULL mark") << "file" << null << true;
        QTest::newRow("file sent") << "file" << QVariant(1) << false;
        QTest::newRow("an empty path") << "" << QVariant(0) << false;
        QTest::newRow("no file, NULL mark") << "NULL" << null << false;
    }
    void notSentReadAlike()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, sent);
        QFETCH(bool, notSent);
        const QVariant stored = path == "file"   ? QVariant(makeFile("a.jpg", 5))
                                : path == "NULL" ? QVariant(QVariant::String)
                                                 : QVariant(path);
        QVERIFY(f.exec("insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path,bin_sent) "
                       "values('ab_P1','ab_N1',?,'2024-01-10',5,?,?)",
                       {kPoint, stored, sent}));
        QVERIFY(listAsTheJob(true));
        QCOMPARE(listed(), notSent ? QStringList{"0|ab_P1|ab_N1|<files>/a.jpg"} : QStringList());
        QCOMPARE(f.model->hasUpdates(), notSent);
        QCOMPARE(f.model->isPhotoNotSent("ab_P1", "node_photos"), notSent);
    }

    // A database an older version wrote holds the photos it downloaded with marks other than 1. Opened by
    // this version, a photo of a record the server knows whose file is the download of its own code and
    // table, in the project's folder of the pictures folder of today or an earlier one, holds the server's
    // picture: marked sent whatever its mark, it is in no reader's "not sent". Any other file is the
    // user's own and keeps its mark, to be sent once; so is a photo the server does not know yet,
    // whatever its file's name.
    void downloadsOfAnOlderVersionAreSent_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("idMaster");
        // Below the pictures folder, or from "/" on in a folder outside it (a card, an earlier pictures
        // folder).
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("mark");
        QTest::addColumn<bool>("sent");
        const QVariant null(QVariant::Int);
        const QVariant known(5);
        const QString node = "corvan/57/n_ab_P1.jpg";
        QTest::newRow("downloaded, mark 0") << "node_photos" << known << node << QVariant(0) << true;
        QTest::newRow("downloaded, NULL mark") << "node_photos" << known << node << null << true;
        QTest::newRow("downloaded, mark 2") << "node_photos" << known << node << QVariant(2) << true;
        QTest::newRow("downloaded, mark -1") << "node_photos" << known << node << QVariant(-1) << true;
        QTest::newRow("downloaded, mark 'x'") << "node_photos" << known << node << QVariant("x") << true;
        QTest::newRow("downloaded, its path not cleaned")
            << "node_photos" << known << "corvan//57/./n_ab_P1.jpg" << QVariant(0) << true;
        QTest::newRow("a segment's photo downloaded")
            << "segment_photos" << known << "corvan/57/t_ab_P1.jpg" << QVariant(0) << true;
        QTest::newRow("downloaded under an earlier pictures folder")
            << "node_photos" << known << "/Immagini/corvan/57/n_ab_P1.jpg" << QVariant(0) << true;
        QTest::newRow("a segment's photo downloaded under an earlier pictures folder")
            << "segment_photos" << known << "/Immagini/corvan/57/t_ab_P1.jpg" << null << true;
        QTest::newRow("not known to the server, at its code's download name, id 0")
            << "node_photos" << QVariant(0) << node << QVariant(0) << false;
        QTest::newRow("not known to the server, at its code's download name, NULL id")
            << "node_photos" << null << node << QVariant(0) << false;
        QTest::newRow("a segment's photo not known to the server, at its code's download name")
            << "segment_photos" << QVariant(0) << "corvan/57/t_ab_P1.jpg" << null << false;
        QTest::newRow("not known to the server, under an earlier pictures folder")
            << "node_photos" << QVariant(0) << "/Immagini/corvan/57/n_ab_P1.jpg" << QVariant(0) << false;
        QTest::newRow("the user's own, on a card")
            << "node_photos" << known << "/card/DCIM/IMG_1.jpg" << QVariant(0) << false;
        QTest::newRow("the user's own, NULL mark")
            << "node_photos" << known << "/card/DCIM/IMG_1.jpg" << null << false;
        QTest::newRow("a segment's name for a node's photo")
            << "node_photos" << known << "corvan/57/t_ab_P1.jpg" << QVariant(0) << false;
        QTest::newRow("another photo's name")
            << "node_photos" << known << "corvan/57/n_ab_P2.jpg" << QVariant(0) << false;
        QTest::newRow("another project's folder")
            << "node_photos" << known << "corvan/58/n_ab_P1.jpg" << QVariant(0) << false;
        QTest::newRow("another project's folder under an earlier pictures folder")
            << "node_photos" << known << "/Immagini/corvan/58/n_ab_P1.jpg" << QVariant(0) << false;
        QTest::newRow("a folder below the project's")
            << "node_photos" << known << "corvan/57/old/n_ab_P1.jpg" << QVariant(2) << false;
        QTest::newRow("the name in the pictures folder itself")
            << "node_photos" << known << "n_ab_P1.jpg" << QVariant(0) << false;
    }
    void downloadsOfAnOlderVersionAreSent()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, idMaster);
        QFETCH(QString, path);
        QFETCH(QVariant, mark);
        QFETCH(bool, sent);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString file = path.startsWith("/")
                                 ? makeFile(path.mid(1), 5, QFileInfo(outside.path()).canonicalFilePath())
                                 : makeFile(path, 5, pictures());
        QVERIFY(!file.isEmpty());
        const QString owner = table == "node_photos" ? "code_node" : "code_segment";
        QVERIFY(f.exec("insert into net_reference(pkid,code,descr,dt_load) values(57,'PRJ57','','')"));
        QVERIFY(f.exec(QString("insert into %1(code,%2,geom,dt_exec,id_master,photo_path,bin_sent) "
                               "values('ab_P1','ab_N1',?,'2024-01-10',?,?,?)")
                           .arg(table, owner),
                       {kPoint, idMaster, file, mark}));
        const QString before = f.scalar("select quote(bin_sent) from " + table).toString();

        // Opened as the program opens it at its start.
        f.model->closeDb();
        QVERIFY(f.model->openDb());
        QVERIFY(f.model->createDbStructure());
        QCOMPARE(f.scalar("select quote(bin_sent) from " + table).toString(), sent ? "1" : before);
        QCOMPARE(f.scalar("select photo_path from " + table).toString(), file);
        // The upload takes the file of a record the server knows; the record of one it does not know goes
        // first, in the change set.
        QVERIFY(listAsTheJob(true));
        QCOMPARE(f.model->photosToSend.size(), !sent && idMaster.toInt() != 0 ? 1 : 0);
        QCOMPARE(f.model->hasUpdates(), !sent);
        QCOMPARE(f.model->isPhotoNotSent("ab_P1", table), !sent);
    }

    // A photo is the file that was chosen: a link is resolved when the photo is saved, since its file is
    // later opened without following links. What does not resolve is kept as given.
    void savedPathIsTheChosenFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("recorded"); // already in the row before the save, as an older save left it
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        const QString picture = "pictures/IMG_1.jpg";
        QTest::newRow("a link: the file it points at")
            << "node_photos" << QString() << "library/IMG_1.jpg" << picture;
        QTest::newRow("a link to a link") << "segment_photos" << QString() << "library/again.jpg" << picture;
        QTest::newRow("a file in a linked folder")
            << "node_photos" << QString() << "album/IMG_1.jpg" << picture;
        QTest::newRow("a plain file: as given") << "node_photos" << QString() << picture << picture;
        QTest::newRow("a link to nothing: as given") << "node_photos" << QString() << "library/dangling.jpg"
                                                     << "library/dangling.jpg";
        QTest::newRow("no file: as given") << "segment_photos" << QString() << "gone.jpg"
                                           << "gone.jpg";
        QTest::newRow("saved again without a path: the recorded path as it stands")
            << "node_photos"
            << "library/IMG_1.jpg" << QString() << "library/IMG_1.jpg";
    }
    void savedPathIsTheChosenFile()
    {
        QFETCH(QString, table);
        QFETCH(QString, recorded);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Resolved itself, so that the temporary folder's own place does not matter.
        const QString root = QFileInfo(dir.path()).canonicalFilePath() + "/";
        QVERIFY(QDir().mkpath(root + "pictures") && QDir().mkpath(root + "library"));
        {
            QFile file(root + "pictures/IMG_1.jpg");
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
        }
        QVERIFY(QFile::link(root + "pictures/IMG_1.jpg", root + "library/IMG_1.jpg"));
        QVERIFY(QFile::link(root + "library/IMG_1.jpg", root + "library/again.jpg"));
        QVERIFY(QFile::link(root + "pictures", root + "album"));
        QVERIFY(QFile::link(root + "pictures/none.jpg", root + "library/dangling.jpg"));
        if (!recorded.isEmpty()) {
            const QString owner = table == "node_photos" ? "code_node" : "code_segment";
            QVERIFY(f.exec(QString("insert into %1(code,%2,geom,dt_exec,id_master,photo_path) "
                                   "values('ab_P1','ab_N1','{}','2024-01-10',0,?)")
                               .arg(table, owner),
                           {root + recorded}));
        }

        QVERIFY(save(table, "ab_P1", "ab_N1", given.isEmpty() ? QString() : root + given, 7, "20240110"));
        QCOMPARE(column(table, "ab_P1", "photo_path").toString(), root + stored);
    }

    void positions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("pointGeom");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("layer");
        QTest::newRow("no point text, lat 0 lon 0: the origin")
            << "node_photos" << QString() << 0.0 << 0.0 << 0.0 << 0.0 << 3;
        QTest::newRow("no point text: projected from longitude and latitude")
            << "node_photos" << QString() << 45.0 << 9.0 << 1001875.417 << 5621521.486 << 3;
        QTest::newRow("point text stored as given, position ignored")
            << "segment_photos" << QString(kPoint) << 45.0 << 9.0 << 1000.5 << 2000.25 << 2;
    }
    void positions()
    {
        QFETCH(QString, table);
        QFETCH(QString, pointGeom);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, layer);
        const bool node = table == "node_photos";
        // The owner matches no node or segment: a photo does not look its owner up.
        QVERIFY(node ? f.model->saveNodePhoto("ab_P1", "nowhere", "/p.jpg", pointGeom, lat, lon, 0, 0, 0, 0,
                                              0, 0, 0, 0, "", "", "", 0, 0, 0, 0)
                     : f.model->saveSegmentPhoto("ab_P1", "nowhere", "/p.jpg", pointGeom, lat, lon, 0, 0, 0,
                                                 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0));
        const QString geom = column(table, "ab_P1", "geom").toString();
        if (!pointGeom.isEmpty())
            QCOMPARE(geom, pointGeom);
        GPoint3d stored(-1, -1, 0);
        stored.fromGeoJsonPoint(geom);
        KPX_COMPARE_FUZZY(stored.x, x, 0.001);
        KPX_COMPARE_FUZZY(stored.y, y, 0.001);
        const int pkid = column(table, "ab_P1", "pkid").toInt();
        QCOMPARE(indexedAt(layer, x, y), std::vector<int>{pkid});
        QVERIFY(indexedAt(layer == 3 ? 2 : 3, x, y).empty());
    }

    // A position that cannot be made a map point is refused rather than stored as degrees.
    void unprojectablePositionIsRefused()
    {
        QVERIFY(!f.model->saveNodePhoto("", "ab_N1", "/p.jpg", "", 100, 9, 0, 0, 0, 0, 0, 0, 0, 0, "", "", "",
                                        0, 0, 0, 0));
        QCOMPARE(count("node_photos"), 0);
    }

    void dates_data()
    {
        QTest::addColumn<int>("idMaster");
        QTest::addColumn<QString>("dtMaster");
        QTest::addColumn<QString>("dtExec");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("storedMaster"); // "now": the device's current time
        QTest::addColumn<QString>("storedExec");   // "today"
        QTest::newRow("device photo: current time whatever it is given")
            << 0 << "20200115093000"
            << "20200115" << QByteArray() << "now"
            << "today";
        QTest::newRow("server photo: the server's times")
            << 7 << "20200115093000"
            << "20200115" << QByteArray() << "2020-01-15 09:30:00"
            << "2020-01-15";
        QTest::newRow("execution time with its hour gives its day")
            << 7 << "20200115093000"
            << "20200115114500" << QByteArray() << "2020-01-15 09:30:00"
            << "2020-01-15";
        QTest::newRow("execution day with dashes does not parse")
            << 7 << "20200115093000"
            << "2020-01-15" << QByteArray() << "2020-01-15 09:30:00"
            << "";
        QTest::newRow("month 13 does not parse") << 7 << "20201315093000"
                                                 << "20201315" << QByteArray() << ""
                                                 << "";
        QTest::newRow("time in a daylight-saving gap keeps its digits")
            << 7 << "20210328023000"
            << "20210328" << QByteArray("Europe/Rome") << "2021-03-28 02:30:00"
            << "2021-03-28";
    }
    void dates()
    {
        QFETCH(int, idMaster);
        QFETCH(QString, dtMaster);
        QFETCH(QString, dtExec);
        QFETCH(QByteArray, zone);
        QFETCH(QString, storedMaster);
        QFETCH(QString, storedExec);
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        {
            TimeZone tz(zone);
            QVERIFY(f.model->saveNodePhoto("ab_P1", "ab_N1", "", kPoint, 0, 0, 0, 0, 0, 0, 0, 0, 0, idMaster,
                                           dtMaster, dtMaster, dtExec, 0, 0, 0, 0));
        }
        const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        const QString master = column("node_photos", "ab_P1", "dt_master").toString();
        const QString local = column("node_photos", "ab_P1", "dt_local").toString();
        const QString exec = column("node_photos", "ab_P1", "dt_exec").toString();
        if (storedMaster == "now") {
            QVERIFY2(master >= before && master <= after, qPrintable(master));
            QCOMPARE(local, master);
        } else {
            QCOMPARE(master, storedMaster);
            QCOMPARE(local, storedMaster);
        }
        if (storedExec == "today")
            QCOMPARE(exec, QDate::currentDate().toString("yyyy-MM-dd"));
        else
            QCOMPARE(exec, storedExec);
    }

    // Replacing a row is one unit: an insert that fails keeps the previous row, and the save says so.
    void failedSaveChangesNothing()
    {
        QVERIFY(save("node_photos", "ab_P9", "ab_N1", "/pics/a.jpg"));
        const int pkid = column("node_photos", "ab_P9", "pkid").toInt();
        QVERIFY(f.exec("create trigger refuse before insert on node_photos begin "
                       "select raise(abort, 'refused'); end"));
        const int changes = f.model->getPhotosChanged();
        QVERIFY(!save("node_photos", "ab_P9", "ab_N2", "/pics/b.jpg"));
        QCOMPARE(column("node_photos", "ab_P9", "pkid").toInt(), pkid);
        QCOMPARE(column("node_photos", "ab_P9", "code_node").toString(), QString("ab_N1"));
        QCOMPARE(column("node_photos", "ab_P9", "photo_path").toString(), QString("/pics/a.jpg"));
        QCOMPARE(indexedAt(3, 1000.5, 2000.25), std::vector<int>{pkid});
        QCOMPARE(f.model->getPhotosChanged(), changes + 1);
    }

    void countsAndListsFollowThePhotoMode()
    {
        const QString a = makeFile("a.jpg", 5);
        const QString d = makeFile("d.jpg", 5);
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", a, 1, "20240103"));
        QVERIFY(save("node_photos", "ab_P2", "ab_N1", QString(), 2, "20240101"));
        QVERIFY(save("node_photos", "ab_P3", "ab_N2", makeFile("c.jpg", 5), 3, "20240102"));
        QVERIFY(save("segment_photos", "ab_P1", "ab_S1", d, 4, "20240104"));
        QCOMPARE(f.model->countNodePhotos("ab_N1"), 2);
        QCOMPARE(f.model->countNodePhotos("ab_N9"), 0);
        QCOMPARE(f.model->countSegmentPhotos("ab_S1"), 1);

        f.model->setCurrentPhotoMode(0);
        QCOMPARE(f.model->getPhotoCount("ab_S1", "x", "ab_N1"), 0);
        QVERIFY(f.model->getPhotoList("ab_S1", "x", "ab_N1").isEmpty());

        f.model->setCurrentPhotoMode(1);
        QCOMPARE(f.model->getPhotoCount("ab_S1", "x", "ab_N1"), 2);
        const QVariantList nodeList = f.model->getPhotoList("ab_S1", "x", "ab_N1");
        QCOMPARE(nodeList.size(), 2);
        const QVariantMap earliest = nodeList.at(0).toMap();
        QCOMPARE(earliest.value("code").toString(), QString("ab_P2"));
        QCOMPARE(earliest.value("dt_exec"), QVariant(QDate(2024, 1, 1)));
        QCOMPARE(earliest.value("photo_path"), QVariant(QString("")));
        QCOMPARE(earliest.value("pkid"), QVariant(column("node_photos", "ab_P2", "pkid").toInt()));
        QCOMPARE(nodeList.at(1).toMap().value("photo_path").toString(), a);

        f.model->setCurrentPhotoMode(2);
        QCOMPARE(f.model->getPhotoCount("ab_S1", "x", "ab_N1"), 1);
        const QVariantList segmentList = f.model->getPhotoList("ab_S1", "x", "ab_N1");
        QCOMPARE(segmentList.size(), 1);
        QCOMPARE(segmentList.at(0).toMap().value("photo_path").toString(), d);
    }

    // The list is built from the rows alone, so a screen that asks for it on the GUI thread never waits
    // on a card whose reader stalls: it gives each photo's path as recorded, and whether the server has
    // its picture (to be fetched where the device's cannot be shown). The card is asked for nothing.
    void listBuiltWithTheCardStalled()
    {
        StalledCard card(cardFolder());
        if (!card.why().isEmpty())
            QSKIP(qPrintable(card.why()));
        const QString path = card.path() + "/IMG_%1.jpg";
        // ab_P1 sent; ab_P2 taken on the device; ab_P3 a record the server knows, its file not sent;
        // ab_P4 on the server only; ab_P5 no record on the server, no file.
        QVERIFY(f.exec(
            "insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path,bin_sent) "
            "values('ab_P1','ab_N1','{}','2024-01-11',5,?,1),('ab_P2','ab_N1','{}','2024-01-12',0,?,0),"
            "('ab_P3','ab_N1','{}','2024-01-13',6,?,0),('ab_P4','ab_N1','{}','2024-01-14',7,NULL,0),"
            "('ab_P5','ab_N1','{}','2024-01-15',NULL,NULL,0)",
            {path.arg(1), path.arg(2), path.arg(3)}));
        f.model->setCurrentPhotoMode(1);
        QVariantList list;
        OnItsOwnThread listing(card, [&] { list = f.model->getPhotoList(QString(), QString(), "ab_N1"); });
        QVERIFY(QTest::qWaitFor([&] { return listing.done() || card.asked(); }, testutils::untilTestLimit));
        QVERIFY2(!card.asked(), "the list asked the stalled card for a photo's file");
        QStringList rows;
        for (const QVariant& photo : qAsConst(list)) {
            const QVariantMap row = photo.toMap();
            rows << QString("%1 %2 %3")
                        .arg(row.value("code").toString(),
                             QString(row.value("photo_path").toString()).replace(card.path(), "<card>"),
                             row.value("sent").toBool() ? "sent" : "not sent");
        }
        QCOMPARE(rows, QStringList({"ab_P1 <card>/IMG_1.jpg sent", "ab_P2 <card>/IMG_2.jpg not sent",
                                    "ab_P3 <card>/IMG_3.jpg not sent", "ab_P4  sent", "ab_P5  not sent"}));
    }

    void deleteAnswers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rowsLeft");
        // ab_P1 a device photo with its file, ab_P2 a server photo, ab_P3 with no server id at all.
        QTest::newRow("device photo") << "node_photos"
                                      << "ab_P1"
                                      << "OK" << 2;
        QTest::newRow("server photo") << "node_photos"
                                      << "ab_P2"
                                      << "NOT_CREATED" << 3;
        QTest::newRow("no server id is not a device photo") << "node_photos"
                                                            << "ab_P3"
                                                            << "NOT_CREATED" << 3;
        QTest::newRow("no such code") << "node_photos"
                                      << "ab_P9"
                                      << "NOT_CREATED" << 3;
        QTest::newRow("other table") << "nodes"
                                     << "ab_P1"
                                     << "KO" << 3;
        QTest::newRow("table name carrying SQL") << "node_photos where 1=1 or code"
                                                 << "ab_P1"
                                                 << "KO" << 3;
        QTest::newRow("database error") << "node_photos"
                                        << "ab_P1:error"
                                        << "KO" << 3;
    }
    void deleteAnswers()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, answer);
        QFETCH(int, rowsLeft);
        const QString file = makeFile("photo.jpg", 10);
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", file));
        QVERIFY(save("node_photos", "ab_P2", "ab_N1", QString(), 5, "20240101"));
        QVERIFY(
            f.exec("insert into node_photos(code,code_node,geom,dt_exec) values('ab_P3','ab_N1','{}','')"));
        if (code.endsWith(":error")) {
            code.chop(6);
            QVERIFY(f.exec("create trigger refuse before delete on node_photos begin "
                           "select raise(abort, 'refused'); end"));
        }
        const int changes = f.model->getPhotosChanged();
        QCOMPARE(f.model->deletePhoto(table, code), answer);
        QCOMPARE(count("node_photos"), rowsLeft);
        QCOMPARE(f.model->getPhotosChanged(), changes + (answer == "OK" ? 1 : 0));
        // The picture stays on disk; the index forgets a deleted row.
        QVERIFY(QFile::exists(file));
        QCOMPARE(indexedAt(3, 1000.5, 2000.25).size(), answer == "OK" ? size_t(1) : size_t(2));
    }

    // Paths and file marks change only the named photo table; any other name reaches no SQL.
    void pathsAndMarks()
    {
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", QString(), 5, "20240101"));
        QVERIFY(save("segment_photos", "ab_P1", "ab_S1", "/seg.jpg", 6, "20240101"));
        const int segmentPkid = column("segment_photos", "ab_P1", "pkid").toInt();
        const int changes = f.model->getPhotosChanged();

        QVERIFY(f.model->updatePhotoPath("ab_P1", "node_photos", "/new.jpg"));
        QCOMPARE(column("node_photos", "ab_P1", "photo_path").toString(), QString("/new.jpg"));
        QCOMPARE(column("node_photos", "ab_P1", "bin_sent").toInt(), 1);
        QCOMPARE(column("segment_photos", "ab_P1", "bin_sent").toInt(), 0);
        QCOMPARE(f.model->getPhotosChanged(), changes + 1);
        QVERIFY(f.model->updatePhotoPath("ab_P9", "node_photos", "/none.jpg")); // no row: still true

        // The upload mark changes no file the map shows: the counter stays.
        QVERIFY(f.model->markPhotoAsUploaded("segment_photos", segmentPkid));
        QCOMPARE(column("segment_photos", "ab_P1", "bin_sent").toInt(), 1);
        QCOMPARE(f.model->getPhotosChanged(), changes + 2);
        QCOMPARE(f.model->getPhotoPath("ab_P1", "segment_photos"), QString("/seg.jpg"));

        QVERIFY(f.exec("update node_photos set bin_sent=0"));
        const QString injected = "node_photos set bin_sent=1 --";
        QVERIFY(!f.model->updatePhotoPath("ab_P1", injected, "/x.jpg"));
        QVERIFY(!f.model->markPhotoAsUploaded(injected, 1));
        QCOMPARE(f.model->getPhotoPath("ab_P1", "node_photos where 1=1 --"), QString());
        QCOMPARE(f.scalar("select sum(bin_sent) from node_photos").toInt(), 0);
        QCOMPARE(column("node_photos", "ab_P1", "photo_path").toString(), QString("/new.jpg"));

        QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,done) values('/r.jpg',10,0)"));
        const int rescuePkid = f.scalar("select max(pkid) from loc_rescue").toInt();
        QVERIFY(f.model->markPhotoAsUploadedRescue(rescuePkid));
        QCOMPARE(f.scalar("select done from loc_rescue where pkid=?", {rescuePkid}).toInt(), 1);
    }

    // A download is recorded only over a photo the server has from this record: one whose file was sent
    // or downloaded, or one that never had a file here. A photo not sent yet keeps its file and its mark.
    void downloadRecordedOnlyOverASentPhoto_data()
    {
        QTest::addColumn<QVariant>("idMaster");
        QTest::addColumn<QVariant>("path");
        QTest::addColumn<int>("binSent");
        QTest::addColumn<bool>("recorded");
        const QVariant none(QVariant::String);
        const QVariant noId(QVariant::Int);
        const QString card = "/media/card/DCIM/IMG_1.jpg";
        QTest::newRow("taken on the device") << QVariant(0) << QVariant(card) << 0 << false;
        QTest::newRow("taken on the device, no file") << QVariant(0) << none << 0 << false;
        QTest::newRow("no server id, no file") << noId << none << 0 << false;
        QTest::newRow("record on the server, its file not sent")
            << QVariant(5) << QVariant(card) << 0 << false;
        QTest::newRow("record on the server, an empty path") << QVariant(5) << QVariant("") << 0 << true;
        QTest::newRow("record on the server, never downloaded") << QVariant(5) << none << 0 << true;
        QTest::newRow("file sent") << QVariant(5) << QVariant(card) << 1 << true;
    }
    void downloadRecordedOnlyOverASentPhoto()
    {
        QFETCH(QVariant, idMaster);
        QFETCH(QVariant, path);
        QFETCH(int, binSent);
        QFETCH(bool, recorded);
        QVERIFY(f.exec("insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path,bin_sent) "
                       "values('ab_P1','ab_N1',?,'2024-01-10',?,?,?)",
                       {kPoint, idMaster, path, binSent}));
        const QString before =
            f.scalar("select ifnull(photo_path,'NULL')||' '||bin_sent from node_photos").toString();
        const int changes = f.model->getPhotosChanged();
        QCOMPARE(f.model->updatePhotoPath("ab_P1", "node_photos", "/pictures/corvan/57/n_ab_P1.jpg"),
                 recorded);
        QCOMPARE(f.scalar("select ifnull(photo_path,'NULL')||' '||bin_sent from node_photos").toString(),
                 recorded ? "/pictures/corvan/57/n_ab_P1.jpg 1" : before);
        QCOMPARE(f.model->getPhotosChanged(), changes + (recorded ? 1 : 0));
    }

    void transferList_data()
    {
        QTest::addColumn<bool>("onlyNotSent");
        QTest::addColumn<int>("editMode");
        QTest::addColumn<QStringList>("entries");
        const QString rescue = "R 1|ab_P7|ab_S3|<files>/rescued.jpg";
        QTest::newRow("upload list: server photos with an unsent file, then rescued files")
            << true << 0 << QStringList{"0|ab_P3|ab_N1|<files>/c.jpg", "1|ab_P6|ab_S1|<files>/f.jpg", rescue};
        QTest::newRow("download list: every photo, without a path where the file is not at hand")
            << false << 0
            << QStringList{"0|ab_P1|ab_N1|<files>/a.jpg",
                           "0|ab_P2|ab_N1|",
                           "0|ab_P3|ab_N1|<files>/c.jpg",
                           "0|ab_P4|ab_N1|<files>/d.jpg",
                           "0|ab_P5|ab_N1|",
                           "1|ab_P6|ab_S1|<files>/f.jpg",
                           rescue};
        QTest::newRow("read-only project: rescued files only") << true << 1 << QStringList{rescue};
        QTest::newRow("read-only project, download: rescued files only") << false << 1 << QStringList{rescue};
    }
    void transferList()
    {
        QFETCH(bool, onlyNotSent);
        QFETCH(int, editMode);
        QFETCH(QStringList, entries);
        // ab_P1 device photo; ab_P2 server photo without a file; ab_P3 server photo, file not sent;
        // ab_P4 file sent; ab_P5 file missing from the disk; ab_P6 a segment's photo, file not sent.
        QVERIFY(save("node_photos", "ab_P1", "ab_N1", makeFile("a.jpg", 5)));
        QVERIFY(save("node_photos", "ab_P2", "ab_N1", QString(), 2, "20240101"));
        QVERIFY(save("node_photos", "ab_P3", "ab_N1", makeFile("c.jpg", 5), 3, "20240101"));
        QVERIFY(save("node_photos", "ab_P4", "ab_N1", makeFile("d.jpg", 5), 4, "20240101"));
        QVERIFY(f.exec("update node_photos set bin_sent=1 where code='ab_P4'"));
        QVERIFY(save("node_photos", "ab_P5", "ab_N1", files.filePath("gone.jpg"), 5, "20240101"));
        QVERIFY(save("segment_photos", "ab_P6", "ab_S1", makeFile("f.jpg", 5), 6, "20240101"));
        QVERIFY(
            f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) values(57,1,'ab_P7','ab_S3',"
                   "'20240101',1234)"));
        QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,1234,'20240101','',0)",
                       {makeFile("rescued.jpg", 1234, pictures())}));
        f.model->currentEditMode = editMode;
        f.model->photosToSend.append(PhotoToSend()); // a list left over from the last job
        QVERIFY(listAsTheJob(onlyNotSent));
        QCOMPARE(listed(), entries);
    }

    // A file that does not open when the list is built is named, with why: a photo's once, a rescued
    // file's once however many missing photos share its size. The upload list leaves it out; the
    // export's list keeps the photo without a path (fetched when the server has it from this record,
    // named at the job's end when not). The others are listed.
    void unopenableFilesAreNamed_data()
    {
        QTest::addColumn<bool>("rescued");
        QTest::addColumn<bool>("replacedByLink"); // else removed
        QTest::addColumn<bool>("forExport");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("entries");
        const QStringList kept{"1|ab_P6|ab_S1|<files>/kept.jpg"};
        const QStringList refetched{"0|ab_P5|ab_N1|", "1|ab_P6|ab_S1|<files>/kept.jpg"};
        const QStringList rescue{"R 1|ab_P9|ab_S1|<files>/kept.jpg"};
        QTest::newRow("photo file removed after saving")
            << false << false << false << "No such file or directory" << kept;
        QTest::newRow("photo file replaced by a link after saving")
            << false << true << false << "not a regular file" << kept;
        QTest::newRow("export: photo file removed, listed without a path")
            << false << false << true << "No such file or directory" << refetched;
        QTest::newRow("export: photo file replaced by a link, listed without a path")
            << false << true << true << "not a regular file" << refetched;
        QTest::newRow("rescued file removed, paired twice")
            << true << false << false << "No such file or directory" << rescue;
        QTest::newRow("rescued file replaced by a link, paired twice")
            << true << true << false << "not a regular file" << rescue;
    }
    void unopenableFilesAreNamed()
    {
        QFETCH(bool, rescued);
        QFETCH(bool, replacedByLink);
        QFETCH(bool, forExport);
        QFETCH(QString, reason);
        QFETCH(QStringList, entries);
        // Files of this row only; rescued files where they are searched for.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = rescued ? pictures() : QFileInfo(dir.path()).canonicalFilePath();
        const QString lost = makeFile("lost.jpg", 10, root);
        QVERIFY(!lost.isEmpty());
        if (rescued) {
            QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) values"
                           "(57,0,'ab_P7','ab_N1','20240101',10),(57,0,'ab_P8','ab_N1','20240101',10),"
                           "(57,1,'ab_P9','ab_S1','20240101',20)"));
            QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,10,'20240101','',0),"
                           "(?,20,'20240101','',0)",
                           {lost, makeFile("kept.jpg", 20, root)}));
        } else {
            QVERIFY(save("node_photos", "ab_P5", "ab_N1", lost, 5, "20240101"));
            QVERIFY(save("segment_photos", "ab_P6", "ab_S1", makeFile("kept.jpg", 5, root), 6, "20240101"));
        }
        QVERIFY(QFile::remove(lost));
        if (replacedByLink)
            QVERIFY(QFile::link(makeFile("elsewhere.jpg", 10, root), lost));

        testutils::LogCapture log;
        QVERIFY(listAsTheJob(!forExport));
        QCOMPARE(listed(root), entries);
        const QStringList named = log.lines().filter("VivIvodo::getToSendPhotos");
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.at(0).contains('"' + lost + '"') && named.at(0).contains(reason) &&
                     (rescued || named.at(0).contains("\"ab_P5\"")),
                 qPrintable(named.at(0)));
    }

    // The transfer list is built from the rows alone, with a card whose reader stalls: it is asked for on
    // the GUI thread, by a job's count. A job's step then looks at its entry's file, with the store free
    // meanwhile; a file the card then fails is left out, or kept without a path for the export, as one
    // that does not open.
    void transferListOpensNoFile_data()
    {
        QTest::addColumn<bool>("onlyNotSent");
        QTest::addColumn<bool>("rescued");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("entries"); // once the step looked at it
        QTest::newRow("upload list, a photo's file")
            << true << false << false << QStringList{"0|ab_P1|ab_N1|<files>/IMG_1.jpg"};
        QTest::newRow("export list, a photo's file")
            << false << false << true << QStringList{"0|ab_P1|ab_N1|"};
        QTest::newRow("a rescued file") << true << true << false << QStringList{"R 0|ab_P7|ab_N1|"};
    }
    void transferListOpensNoFile()
    {
        QFETCH(bool, onlyNotSent);
        QFETCH(bool, rescued);
        QFETCH(bool, kept);
        QFETCH(QStringList, entries);
        StalledCard card(cardFolder());
        if (!card.why().isEmpty())
            QSKIP(qPrintable(card.why()));
        const QString path = card.path() + "/IMG_1.jpg";
        if (rescued) {
            QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                           "values(57,0,'ab_P7','ab_N1','20240101',10)"));
            QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,10,'20240101','',0)",
                           {path}));
        } else {
            QVERIFY(
                f.exec("insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path,bin_sent) "
                       "values('ab_P1','ab_N1',?,'2024-01-10',5,?,0)",
                       {kPoint, path}));
        }
        bool built = false;
        OnItsOwnThread building(card, [&] { built = f.model->getToSendPhotos(onlyNotSent); });
        QVERIFY(QTest::qWaitFor([&] { return building.done() || card.asked(); }, testutils::untilTestLimit));
        QVERIFY2(!card.asked(), "the list opened a file");
        QVERIFY(built);
        QCOMPARE(f.model->photosToSend.size(), 1);

        bool stays = true;
        OnItsOwnThread checking(card, [&] { stays = f.model->checkPhotoToSend(0, onlyNotSent); });
        QVERIFY(QTest::qWaitFor([&] { return checking.done() || card.asked(); }, testutils::untilTestLimit));
        QVERIFY2(card.asked(), "the step did not open the file");
        int counted = -1;
        OnItsOwnThread counting(card, [&] { counted = f.model->countNodePhotos("ab_N1"); });
        QVERIFY(QTest::qWaitFor([&] { return counting.done() || f.model->gate().waitingCount() > 0; },
                                testutils::untilTestLimit));
        QVERIFY2(counting.done(), "the store was held while a file on the card was being opened");
        QCOMPARE(counted, rescued ? 0 : 1);
        card.letGo();
        QVERIFY(QTest::qWaitFor([&] { return checking.done(); }, testutils::untilTestLimit));
        QCOMPARE(stays, kept);
        QCOMPARE(listed(card.path()), entries);
    }

    // Every pair of a missing photo and a local file of its size is one entry, until it is marked.
    void rescueEntries()
    {
        QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                       "values(12,0,'ab_P1','ab_N4','20200115',1000)"));
        const QString first = makeFile("a b.jpg", 1000, pictures());
        const QString second = makeFile("c.jpg", 1000, pictures());
        QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,1000,'20200114','',0)",
                       {first}));
        QVERIFY(f.exec(
            "insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,1000,'20200114','20200113',0)",
            {second}));
        QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,999,'20200114','',0)",
                       {makeFile("other.jpg", 999, pictures())}));
        QVERIFY(listAsTheJob(true));
        QCOMPARE(f.model->photosToSend.size(), 2);
        const PhotoToSend entry = f.model->photosToSend.at(0);
        QVERIFY(entry.isRescue);
        QCOMPARE(entry.tableKind, 0);
        QCOMPARE(entry.photoPath, first);
        QCOMPARE(entry.rescueQuery, "pkid=12&tbl=0&code=ab_P1&ntt=ab_N4&dt_exec=20200115&fsize=1000&path=" +
                                        QString(first).replace("/", "%2F").replace(" ", "%20") +
                                        "&dt1=20200114&dt2=19700101&rescue=1");
        QVERIFY(f.model->photosToSend.at(1).rescueQuery.contains("&dt2=20200113&rescue=1"));

        QVERIFY(f.model->markPhotoAsUploadedRescue(entry.pkid));
        QVERIFY(listAsTheJob(true));
        QCOMPARE(f.model->photosToSend.size(), 1);
        QCOMPARE(f.model->photosToSend.at(0).photoPath, second);
    }

    // A value holding the query's own delimiters is encoded once, so each stays one value.
    void rescueQueryValuesAreEncodedOnce()
    {
        QVERIFY(f.exec("insert into rescue(project,tbl,code,ntt,dt_exec,filesize) "
                       "values(12,0,'ab P&1+x','N=4%','2020 01',10)"));
        QVERIFY(f.exec("insert into loc_rescue(fpath,filesize,dt1,dt2,done) values(?,10,'a&b','c d',0)",
                       {makeFile("r.jpg", 10, pictures())}));
        QVERIFY(listAsTheJob(true));
        QCOMPARE(f.model->photosToSend.size(), 1);
        const QString query = f.model->photosToSend.at(0).rescueQuery;
        QVERIFY2(query.startsWith(
                     "pkid=12&tbl=0&code=ab%20P%261%2Bx&ntt=N%3D4%25&dt_exec=2020%2001&fsize=10&path="),
                 qPrintable(query));
        QVERIFY2(query.endsWith("&dt1=a%26b&dt2=c%20d&rescue=1"), qPrintable(query));
    }

    void changeSet_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        const QString node =
            "insert into node_photos(code,code_node,dt_local,dt_exec,geom,id_master,h_accuracy,"
            "a_x,a_y,a_z,azimuth,altitude,v_accuracy,m_x,m_y,m_z,angleCalc,photo_path) values ";
        const QString g = QString(kPoint);
        QTest::newRow("nothing pending")
            << "node_photos"
            << node + "('ab_P1','ab_N1','2020-01-15 09:30:00','2020-01-15','{}',5,"
                      "1,1,1,1,1,1,1,1,1,1,1,'/a.jpg')"
            << 0 << "{\"photos\":[]}";
        QTest::newRow("NULL and 0 readings left out, nine decimals")
            << "node_photos"
            << node + QString(
                          "('ab_P1','ab_N1','2020-01-15 09:30:00','2020-01-15 09:29:00','%1',null,3.5,null,0,"
                          "null,null,null,null,null,null,null,0,null)")
                          .arg(g)
            << 1
            << QString("{\"photos\":[{\"code\":\"ab_P1\",\"dt_local\":\"20200115093000\",\"dt_exec\":"
                       "\"20200115092900\",\"ncode\":\"ab_N1\",\"hacc\":3.500000000,\"g\":%1}]}")
                   .arg(g);
        QTest::newRow("every member in order")
            << "node_photos"
            << node +
                   QString("('ab_P2','ab_N2','2021-02-03 04:05:06','2021-02-03 04:04:06','%1',0,1.25,-2,3,4,"
                           "359.5,512,6,0.1,0.2,0.3,12.5,'/p/a.jpg')")
                       .arg(g)
            << 1
            << QString(
                   "{\"photos\":[{\"code\":\"ab_P2\",\"dt_local\":\"20210203040506\",\"dt_exec\":"
                   "\"20210203040406\",\"ncode\":\"ab_N2\",\"hacc\":1.250000000,\"a_x\":-2.000000000,\"a_y\":"
                   "3.000000000,\"a_z\":4.000000000,\"azi\":359.500000000,\"alt\":512.000000000,\"vacc\":"
                   "6.000000000,\"g\":%1,\"m_x\":0.100000000,\"m_y\":0.200000000,\"m_z\":0.300000000,\"a_c\":"
                   "12.500000000,\"p_path\":\"/p/a.jpg\"}]}")
                   .arg(g);
        QTest::newRow("execution day stored as a date is sent at midnight")
            << "segment_photos"
            << QString("insert into segment_photos(code,code_segment,dt_local,dt_exec,geom) values "
                       "('ab_P3','ab_S1','2020-01-15 09:30:00','2020-01-15','%1')")
                   .arg(g)
            << 1
            << QString("{\"photos\":[{\"code\":\"ab_P3\",\"dt_local\":\"20200115093000\",\"dt_exec\":"
                       "\"20200115000000\",\"ncode\":\"ab_S1\",\"g\":%1}]}")
                   .arg(g);
        QTest::newRow("texts escaped: quotes, backslashes, control characters")
            << "node_photos"
            << node +
                   QString("('ab_\"P4','N\\1','2020-01-15 09:30:00','2020-01-15','%1',0,null,null,null,null,"
                           "null,null,null,null,null,null,null,'C:\\pics\\\"a\"'||char(9)||'.jpg')")
                       .arg(g)
            << 1
            << QString("{\"photos\":[{\"code\":\"ab_\\\"P4\",\"dt_local\":\"20200115093000\",\"dt_exec\":"
                       "\"20200115000000\",\"ncode\":\"N\\\\1\",\"g\":%1,\"p_path\":\"C:"
                       "\\\\pics\\\\\\\"a\\\"\\t.jpg\"}]}")
                   .arg(g);
        QTest::newRow("unreadable dates empty, a geometry that is not JSON sent as null")
            << "node_photos"
            << node +
                   "('ab_P5','ab_N1','15/01/2020','x','POINT(1 2)',0,null,null,null,null,null,null,null,null,"
                   "null,null,null,null)"
            << 1
            << "{\"photos\":[{\"code\":\"ab_P5\",\"dt_local\":\"\",\"dt_exec\":\"\",\"ncode\":\"ab_N1\","
               "\"g\":null}]}";
        QTest::newRow("two records, server rows left out")
            << "node_photos"
            << node + QString(
                          "('ab_P6','ab_N1','2020-01-15 09:30:00','2020-01-15','%1',null,null,null,null,null,"
                          "null,null,null,null,null,null,null,null),"
                          "('ab_P7','ab_N1','2020-01-15 09:30:00','2020-01-15','%1',9,1,1,1,1,1,1,1,1,1,1,1,"
                          "null),"
                          "('ab_P8','ab_N1','2020-01-16 09:30:00','2020-01-16','%1',0,null,null,null,null,"
                          "null,null,null,null,null,null,null,null)")
                          .arg(g)
            << 2
            << QString("{\"photos\":[{\"code\":\"ab_P6\",\"dt_local\":\"20200115093000\",\"dt_exec\":"
                       "\"20200115000000\",\"ncode\":\"ab_N1\",\"g\":%1},{\"code\":\"ab_P8\",\"dt_local\":"
                       "\"20200116093000\",\"dt_exec\":\"20200116000000\",\"ncode\":\"ab_N1\",\"g\":%1}]}")
                   .arg(g);
    }
    void changeSet()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(int, count);
        QFETCH(QString, body);
        QVERIFY(f.exec(insert));
        int got = -1;
        QString json;
        QVERIFY(f.model->getModifiedPhotos(table, got, json));
        QCOMPARE(json, body);
        QCOMPARE(got, count);
        QJsonParseError error;
        QJsonDocument::fromJson(json.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    void changeSetOfAnotherTableFails()
    {
        int count = 0;
        QString json;
        QVERIFY(!f.model->getModifiedPhotos("nodes", count, json));
        QVERIFY(!f.model->getModifiedPhotos("node_photos where 1=1", count, json));
    }

    // The downloads ask for what changed since this time, in the digits it was stored with.
    void syncReferenceTime_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("wire");
        QTest::newRow("never synchronised") << QString() << QByteArray() << "19700101000000";
        QTest::newRow("last synchronisation") << "2024-01-31 23:59:59" << QByteArray() << "20240131235959";
        QTest::newRow("time in a daylight-saving gap")
            << "2021-03-28 02:30:00" << QByteArray("Europe/Rome") << "20210328023000";
        QTest::newRow("unreadable: no lower bound") << "31/01/2024" << QByteArray() << QString();
    }
    void syncReferenceTime()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, zone);
        QFETCH(QString, wire);
        if (!stored.isEmpty())
            QVERIFY(f.model->setMetadata("dt_sync", stored));
        TimeZone tz(zone);
        const QDateTime since = f.model->getDtSync();
        QCOMPARE(since.isValid(), !wire.isEmpty());
        QCOMPARE(since.toString("yyyyMMddHHmmss"), wire);
    }

    // The screens reach the photo operations through "dizDb" with the arguments they pass.
    void reachableFromQml()
    {
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("dizDb", f.model.get());
        const auto eval = [&engine](const QString& code) {
            QQmlExpression expr(engine.rootContext(), nullptr, code);
            const QVariant value = expr.evaluate();
            if (expr.hasError())
                qWarning() << expr.error().toString();
            return value;
        };
        QCOMPARE(
            eval("dizDb.saveNodePhoto('', 'ab_N1', '/a.jpg', '', 45, 9, 3, 200, 4, 0.1, 0.2, 9.8, 90, 0, "
                 "'', '', '', 1, 2, 3, 45)"),
            QVariant(true));
        QCOMPARE(
            eval("dizDb.saveSegmentPhoto('', 'ab_S1', '/b.jpg', '', 45, 9, 0, 0, 0, 0, 0, 0, 0, 0, '', '', "
                 "'', 0, 0, 0, 0)"),
            QVariant(true));
        QCOMPARE(eval("dizDb.countNodePhotos('ab_N1')"), QVariant(1));
        QCOMPARE(eval("dizDb.countSegmentPhotos('ab_S1')"), QVariant(1));
        eval("dizDb.setCurrentPhotoMode(1)");
        QCOMPARE(eval("dizDb.getPhotoCount('', '', 'ab_N1')"), QVariant(1));
        QCOMPARE(eval("dizDb.getPhotoList('', '', 'ab_N1')[0].code"), QVariant("ab_P1"));
        QCOMPARE(eval("dizDb.deletePhoto('segment_photos', 'ab_P1')"), QVariant("OK"));
        QCOMPARE(column("node_photos", "ab_P1", "azimuth").toDouble(), 90.0);
        QCOMPARE(column("node_photos", "ab_P1", "angleCalc").toDouble(), 45.0);
    }
};

QTEST_GUILESS_MAIN(TestVivIvodoPhotos)
#include "tst_VivIvodoPhotos.moc"
