#pragma once
// Helpers shared by the tests: fuzzy compares and a scratch data folder.

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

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

// A picture's bytes: the JPEG signature, then content that differs from photo to photo.
inline QByteArray jpeg(int size, char seed)
{
    QByteArray bytes(size, seed);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xD8);
    bytes[2] = char(0xFF);
    for (int i = 3; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xFF);
    return bytes;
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

#define KPX_COMPARE_FUZZY(actual, expected, tolerance)                                                       \
    QVERIFY2(testutils::fuzzyEqual((actual), (expected), (tolerance)),                                       \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                                \
                            .arg(#actual)                                                                    \
                            .arg((actual), 0, 'f', 9)                                                        \
                            .arg((expected), 0, 'f', 9)                                                      \
                            .arg((tolerance))))
