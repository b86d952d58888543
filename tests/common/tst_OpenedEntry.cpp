// How a file that let go of its handle is known again, by the kind of its file system: by its number only
// where the file system keeps a file's number for its life; on the kernel's FAT and exFAT, which give a
// file read in again a new number, by its size and time; elsewhere (FUSE, shares, overlays, kinds not
// known) by its size.
#include "OpenedEntry.h"

#include <QtTest>

Q_DECLARE_METATYPE(OpenedEntry::KnownBy)

class TstOpenedEntry : public QObject
{
    Q_OBJECT

private slots:
    void knownOn_data();
    void knownOn();
};

void TstOpenedEntry::knownOn_data()
{
    QTest::addColumn<quint64>("kind"); // statfs's f_type
    QTest::addColumn<OpenedEntry::KnownBy>("knownBy");
    using KnownBy = OpenedEntry::KnownBy;
    QTest::newRow("ext4") << quint64(0xEF53) << KnownBy::Number;
    QTest::newRow("xfs") << quint64(0x58465342) << KnownBy::Number;
    QTest::newRow("btrfs") << quint64(0x9123683E) << KnownBy::Number;
    QTest::newRow("btrfs, its kind sign-extended by a 32-bit system")
        << quint64(qint64(qint32(0x9123683E))) << KnownBy::Number;
    QTest::newRow("tmpfs") << quint64(0x01021994) << KnownBy::Number;
    QTest::newRow("f2fs") << quint64(0xF2F52010) << KnownBy::Number;
    QTest::newRow("ntfs3") << quint64(0x7366746E) << KnownBy::Number;
    QTest::newRow("vfat") << quint64(0x4D44) << KnownBy::SizeAndTime;
    QTest::newRow("exFAT") << quint64(0x2011BAB0) << KnownBy::SizeAndTime;
    QTest::newRow("FUSE") << quint64(0x65735546) << KnownBy::Size;
    QTest::newRow("SMB2") << quint64(0xFE534D42) << KnownBy::Size;
    QTest::newRow("CIFS") << quint64(0xFF534D42) << KnownBy::Size;
    QTest::newRow("NFS") << quint64(0x6969) << KnownBy::Size;
    QTest::newRow("overlay") << quint64(0x794C7630) << KnownBy::Size;
    QTest::newRow("a kind not known") << quint64(0x12345678) << KnownBy::Size;
}

void TstOpenedEntry::knownOn()
{
    QFETCH(quint64, kind);
    QFETCH(OpenedEntry::KnownBy, knownBy);
    QCOMPARE(OpenedEntry::knownOn(kind), knownBy);
}

QTEST_GUILESS_MAIN(TstOpenedEntry)

#include "tst_OpenedEntry.moc"
