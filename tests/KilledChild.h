#pragma once
// A test program that runs a piece of its own work in a child process, to kill it with SIGKILL at a
// chosen moment. The child is the same program started with "--child" first: its main hands such a
// run to the test's child code instead of the tests. The child writes a line when the work it is
// killed in begins; the moments are counted from that line, or found by watching its files.

#include "TestLimit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <cstring>
#include <functional>

namespace killedchild {

// Whether this run of the program is a child.
inline bool isChild(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--child") == 0;
}

class Child
{
public:
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000); // the killed child's end: the test is over
        }
    }

    // Starts the child with `args` and reads its output up to the line `mark`; false when it ended
    // before.
    bool start(const QStringList& args, const QByteArray& mark)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
        if (!process.waitForStarted(testutils::untilTestLimit))
            return false;
        for (;;) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == mark) {
                    sinceMark.start();
                    return true;
                }
            }
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(testutils::untilTestLimit);
        }
    }

    // Writes `line` and a line end to the child's input; false when it could not be written.
    bool send(const QByteArray& line)
    {
        return process.write(line + '\n') == line.size() + 1 &&
               (process.bytesToWrite() == 0 || process.waitForBytesWritten(testutils::untilTestLimit));
    }

    // Kills the child `ms` after the mark, or ends the wait when it finishes before; true when it was
    // still running and has been killed.
    bool killAt(qint64 ms)
    {
        // The moment of the kill is what the test chooses, not a wait for something.
        const qint64 left = ms - sinceMark.elapsed();
        if (left > 0)
            process.waitForFinished(int(left));
        const bool running = process.state() != QProcess::NotRunning;
        if (running) {
            process.kill();
            process.waitForFinished(testutils::untilTestLimit);
        }
        return running && process.exitStatus() == QProcess::CrashExit;
    }

    // Kills the child as soon as `seen` answers true, looking every few milliseconds; false when the
    // child ended before.
    bool killWhen(const std::function<bool()>& seen)
    {
        for (;;) {
            if (seen())
                return killAt(0);
            if (process.waitForFinished(2)) // a look every 2 ms, for as long as it takes
                return false;
        }
    }

    // Lets the child finish; the milliseconds from the mark to its end, or -1 when it did not end
    // well.
    qint64 runToEnd()
    {
        if (!process.waitForFinished(testutils::untilTestLimit))
            return -1;
        const qint64 ms = sinceMark.elapsed();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
    }

private:
    QProcess process;
    QElapsedTimer sinceMark;
};

} // namespace killedchild
