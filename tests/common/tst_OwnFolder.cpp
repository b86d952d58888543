// The one judgement of a folder the program makes for itself: private where modes and owners are kept
// and it is this user's alone; someone else's where it shows another owner or lets others in; narrowed
// to its user when it is the program's own kept from run to run; unguarded where the mount decides every
// mode and owner (NTFS through ntfs-3g) or nothing can change (mounted read-only). Whatever it learns
// from, it leaves nothing behind in the folder.
#include "FuseMounts.h"
#include "OpenedEntry.h"
#include "OwnFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(OwnFolder::Verdict)
Q_DECLARE_METATYPE(OwnFolder::Narrowing)

namespace {

// Another user, for what only root can make: a folder of someone else's.
constexpr uid_t kOtherUser = 65534;

} // namespace

class TstOwnFolder : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
};

void TstOwnFolder::judge_data()
{
    QTest::addColumn<QString>("where"); // "here", "NTFS" or "read-only"
    QTest::addColumn<int>("owner");     // -1: this user
    QTest::addColumn<int>("mode");
    QTest::addColumn<OwnFolder::Narrowing>("narrowing");
    QTest::addColumn<OwnFolder::Verdict>("verdict");
    QTest::addColumn<int>("modeAfter");
    using N = OwnFolder::Narrowing;
    using V = OwnFolder::Verdict;
    QTest::newRow("this user's alone") << "here" << -1 << 0700 << N::None << V::Private << 0700;
    QTest::newRow("this user's, others may enter") << "here" << -1 << 0755 << N::None << V::Foreign << 0755;
    QTest::newRow("this user's, others may enter, narrowed")
        << "here" << -1 << 0755 << N::ToItsUser << V::Private << 0700;
    QTest::newRow("another user's, open to all")
        << "here" << int(kOtherUser) << 0777 << N::None << V::Foreign << 0777;
    QTest::newRow("another user's, open to all, never narrowed")
        << "here" << int(kOtherUser) << 0777 << N::ToItsUser << V::Foreign << 0777;
    QTest::newRow("another user's alone")
        << "here" << int(kOtherUser) << 0700 << N::None << V::Foreign << 0700;
    QTest::newRow("NTFS through ntfs-3g") << "NTFS" << -1 << 0777 << N::None << V::Unguarded << 0777;
    QTest::newRow("NTFS through ntfs-3g, narrowed")
        << "NTFS" << -1 << 0777 << N::ToItsUser << V::Unguarded << 0777;
    QTest::newRow("mounted read-only, others may enter")
        << "read-only" << -1 << 0755 << N::None << V::Unguarded << 0755;
}

void TstOwnFolder::judge()
{
    QFETCH(QString, where);
    QFETCH(int, owner);
    QFETCH(int, mode);
    QFETCH(OwnFolder::Narrowing, narrowing);
    QFETCH(OwnFolder::Verdict, verdict);
    QFETCH(int, modeAfter);
    if (owner >= 0 && ::geteuid() != 0)
        QSKIP("a folder of another user's needs root to be made");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fusemounts::Mount mount;
    QString base = dir.path();
    if (where != "here") {
        QString why;
        if (!mount.mount(where == "NTFS" ? fusemounts::Kind::Ntfs : fusemounts::Kind::SmallTmpfs, dir.path(),
                         &why))
            QSKIP(qPrintable(why));
        base = mount.path();
    }
    const QString folder = base + "/vindo.lock.d";
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = QFile::encodeName(folder);
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    if (owner >= 0)
        QVERIFY(::chown(name.constData(), uid_t(owner), gid_t(owner)) == 0);
    if (where == "read-only") {
        QString why;
        QVERIFY2(mount.makeReadOnly(&why), qPrintable(why));
    }

    const OpenedEntry opened = OpenedEntry::folder(folder);
    QString why;
    const OwnFolder::Verdict judged = OwnFolder::judge(opened, &why, narrowing);

    QVERIFY2(judged == verdict, qPrintable(QString("%1: %2").arg(int(judged)).arg(why)));
    QCOMPARE(why.isEmpty(), verdict == OwnFolder::Verdict::Private);
    struct stat after = {};
    QVERIFY(::stat(name.constData(), &after) == 0);
    QCOMPARE(int(after.st_mode & 07777), modeAfter);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TstOwnFolder)
#include "tst_OwnFolder.moc"
