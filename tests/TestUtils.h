#pragma once
// Helpers shared by the tests: fuzzy compares and a scratch data folder.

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

} // namespace testutils

#define KPX_COMPARE_FUZZY(actual, expected, tolerance)                                                    \
    QVERIFY2(testutils::fuzzyEqual((actual), (expected), (tolerance)),                                     \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                             \
                            .arg(#actual)                                                                 \
                            .arg((actual), 0, 'f', 9)                                                     \
                            .arg((expected), 0, 'f', 9)                                                   \
                            .arg((tolerance))))
