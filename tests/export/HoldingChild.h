#pragma once
// A child process (KilledChild.h) in the middle of an export: it stages one file in a work folder of
// the folder it is given, says "holding", and commits when its input says "commit", or dies there
// when it is killed. Its exit code is 0 only when the commit put the whole file under its name.

#include "KilledChild.h"
#include "StagedFiles.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace holdingchild {

inline QByteArray content(const QString& name)
{
    return "staged by another export: " + name.toUtf8() + "\n";
}

// The child's side.
inline int run(const QString& folder, const QString& name)
{
    StagedFiles staged(folder);
    if (!staged.open())
        return 3;
    QFile file(staged.path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content(name)) != content(name).size())
        return 4;
    file.close();
    std::printf("holding\n");
    std::fflush(stdout);
    char line[64] = {};
    if (!std::fgets(line, sizeof(line), stdin) || std::strncmp(line, "commit", 6) != 0)
        return 5;
    if (!staged.commit())
        return 1;
    QFile placed(QDir(folder).filePath(name));
    return placed.open(QIODevice::ReadOnly) && placed.readAll() == content(name) ? 0 : 6;
}

// The child's answer when this run of the test program is one: true when it was.
inline bool runAsChild(int argc, char** argv, int& exitCode)
{
    if (!killedchild::isChild(argc, argv))
        return false;
    exitCode = argc == 5 && std::strcmp(argv[2], "hold") == 0
                   ? run(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))
                   : 2;
    return true;
}

// Starts a child holding `name` in a work folder of `folder`; true once it holds it.
inline bool start(killedchild::Child& child, const QString& folder, const QString& name)
{
    return child.start({"hold", folder, name}, "holding");
}

} // namespace holdingchild

// The main of a test program whose runs may be holding children.
#define HOLDINGCHILD_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        int childExit = 0;                                                                                   \
        if (holdingchild::runAsChild(argc, argv, childExit))                                                 \
            return childExit;                                                                                \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
