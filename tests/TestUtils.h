#pragma once
// Helpers shared by the tests: fuzzy compares and a scratch data folder.

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <dirent.h>

namespace testutils {

inline bool fuzzyEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// Points the per-user standard locations at a private test folder, never the real home.
inline void useTestLocations()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Points HOME at a scratch folder as well as enabling test mode: test mode leaves some
// locations (the downloads folder) under the home folder, which must not be the real one.
inline void useTemporaryHome(const QString& home)
{
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    QStandardPaths::setTestModeEnabled(true);
}

// A test's child process as the application is: its own temporary home `home`, and the application's
// names for its folders.
inline void useHomeAsTheApplication(const QString& home)
{
    useTemporaryHome(home);
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
}

// The descriptors this process holds now.
inline int openDescriptors()
{
    DIR* table = ::opendir("/proc/self/fd");
    if (!table)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(table))
        count += entry->d_name[0] != '.';
    ::closedir(table);
    return count - 1; // the table's own reading
}

// A whole JPEG picture (8 x 8, grey) of exactly size bytes, at least 137: comment segments after its
// start carry bytes that differ from photo to photo, and up to three fill bytes make up the rest.
inline QByteArray jpeg(int size, char seed)
{
    // clang-format off
    static const unsigned char grey[] = {
        0xFF, 0xD8,                                                     // start
        0xFF, 0xDB, 0x00, 0x43, 0x00,                                   // a quantiser of ones
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, // 8 x 8, one channel
        0xFF, 0xC4, 0x00, 0x26,                                         // one code in each table: "0"
        0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,     // DC: no difference
        0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,     // AC: end of block
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,     // the scan
        0x3F,                                                           // "0", "0", then padding
        0xFF, 0xD9};                                                    // end
    // clang-format on
    // end
    const QByteArray picture(reinterpret_cast<const char*>(grey), int(sizeof grey));
    QByteArray padding;
    int extra = size - picture.size();
    for (int n = 0; extra >= 4; ++n) {
        const int payload = std::min(extra - 4, 65533);
        padding += QByteArray("\xFF\xFE", 2);
        padding += char((payload + 2) >> 8);
        padding += char((payload + 2) & 0xFF);
        for (int i = 0; i < payload; ++i)
            padding += char((i * 31 + n * 7 + seed) & 0xFF);
        extra -= payload + 4;
    }
    padding += QByteArray(std::max(extra, 0), char(0xFF));
    return picture.left(2) + padding + picture.mid(2);
}

// How far the resident memory of this process rises above what it used when this was made, at its
// peak (Linux): for checking that a large body is never held whole.
class PeakMemory
{
public:
    PeakMemory()
    {
        // The peak starts again from the memory in use now.
        QFile clear("/proc/self/clear_refs");
        reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        before = kilobytes("VmRSS:");
    }
    // -1 where the system does not tell.
    qint64 growthKb() const
    {
        const qint64 peak = kilobytes("VmHWM:");
        return reset && before >= 0 && peak >= 0 ? qMax(qint64(0), peak - before) : -1;
    }

private:
    static qint64 kilobytes(const char* field)
    {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    bool reset = false;
    qint64 before = -1;
};

} // namespace testutils

// A helper's failure ends the test there.
#define KPX_CHECKED(call)                                                                                    \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

#define KPX_COMPARE_FUZZY(actual, expected, tolerance)                                                       \
    QVERIFY2(testutils::fuzzyEqual((actual), (expected), (tolerance)),                                       \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                                \
                            .arg(#actual)                                                                    \
                            .arg((actual), 0, 'f', 9)                                                        \
                            .arg((expected), 0, 'f', 9)                                                      \
                            .arg((tolerance))))
