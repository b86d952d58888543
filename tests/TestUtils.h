#pragma once
// Helpers shared by the tests: fuzzy compares and a scratch data folder.

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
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

} // namespace testutils

#define KPX_COMPARE_FUZZY(actual, expected, tolerance)                                                       \
    QVERIFY2(testutils::fuzzyEqual((actual), (expected), (tolerance)),                                       \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                                \
                            .arg(#actual)                                                                    \
                            .arg((actual), 0, 'f', 9)                                                        \
                            .arg((expected), 0, 'f', 9)                                                      \
                            .arg((tolerance))))
