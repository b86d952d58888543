/*
 * Swaps in a Qt message handler that appends message texts to one static, mutex-guarded list, and
 * puts the previous handler back on destruction.
 */
#pragma once
// Collects the program's log lines, from every thread, while it lives.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace testutils {

class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        store().clear();
        // Qt takes a plain function pointer, so the lambda captures nothing and reaches the list
        // through statics; messages are not passed on to the previous handler.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&mutex());
            store().append(text);
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    // Matches a whole message: after "disk full" is logged, "disk" gives false.
    bool contains(const QString& line) const { return lines().contains(line); }
    QString all() const { return lines().join('\n'); }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
    QtMessageHandler previous;
};

} // namespace testutils
