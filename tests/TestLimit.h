#pragma once
// How long a test waits for what it waits for: until it happens, bounded only by the test's own limit
// (the TIMEOUT of its CTest run, set from its time on a loaded machine). A bound of the wait's own fails
// a sound run that is only slow, on a machine shared with a build or under the sanitizers.

namespace testutils {

// A day, for QSignalSpy::wait, QTest::qWaitFor, QTRY_*_WITH_TIMEOUT and QProcess's waits, and for the
// QML tests' tryCompare and tryVerify (tests/qml/QuickSetup.h gives it to them by the same name): far
// past any test's limit, and twice it still fits an int, as QTRY_* takes it.
constexpr int untilTestLimit = 24 * 3600 * 1000;

} // namespace testutils
