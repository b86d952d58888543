#pragma once
// The main of a test program with a second run of its own (kpx_add_test_run with that run's name as its
// argument): the rows that need what many machines lack, such as mounting file systems, are an object of
// their own, run when the first argument names the run, so that CTest counts that run as skipped where
// its initTestCase finds nothing it can do, and the other rows still pass or fail.

#include <QCoreApplication>
#include <QtTest>

#define KPX_TEST_MAIN_WITH_RUN(Plain, run, Extra)                                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        if (argc > 1 && qstrcmp(argv[1], run) == 0) {                                                        \
            argv[1] = argv[0];                                                                               \
            Extra test;                                                                                      \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            return QTest::qExec(&test, argc - 1, argv + 1);                                                  \
        }                                                                                                    \
        Plain test;                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
