// The log handler's lines on the real standard error stream.

#include "MessageHandler.h"
#include "ModelFixture.h"

#include <QTemporaryFile>
#include <QTextCodec>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Runs fn with standard error sent to a temporary file and returns what was written.
template <typename Fn> QByteArray captureStderr(Fn fn)
{
    // Opened before standard error is touched, so a failure here returns with the stream as it
    // was. The returned text then makes the caller's comparison fail and shows why.
    QTemporaryFile file;
    if (!file.open())
        return "cannot open temporary file";
    // Whatever was buffered earlier goes to the real stream, not into the captured bytes.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    fn();
    // Flushed while the descriptor still points to the file; later, buffered output would land on
    // the real stream and be missing from the result.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its offset with the file's own, so the writes left it at
    // the end; without going back to the start, nothing would be read.
    file.seek(0);
    return file.readAll();
}

using StoreCall = std::function<void(testutils::TestModel&)>;

} // namespace

// Lets a test data column hold the callable and QFETCH take it out again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(StoreCall)

class TstMessageHandler : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void localEightBitEncoding();
    void storeFailures_data();
    void storeFailures();

private:
    testutils::ModelFixture f;
};

void TstMessageHandler::lines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expected");

    // A null QByteArray stands for a context field that is not set, expected in the line as
    // (null).
    QTest::newRow("own info, no context") << int(QtInfoMsg) << QByteArray() << 0 << QByteArray() << "Startup"
                                          << QByteArray("Info: Startup ((null):0, (null))\n");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray() << "x"
                           << QByteArray("Debug: x ((null):0, (null))\n");
    QTest::newRow("warning with context")
        << int(QtWarningMsg) << QByteArray("qrc:/main.qml") << 12 << QByteArray("onClicked") << "oops"
        << QByteArray("Warning: oops (qrc:/main.qml:12, onClicked)\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("a.cpp") << 7 << QByteArray() << "bad"
                              << QByteArray("Critical: bad (a.cpp:7, (null))\n");
    // The handler is called directly, not through qFatal, so the test process goes on after the
    // line is written.
    QTest::newRow("fatal is only written") << int(QtFatalMsg) << QByteArray() << 0 << QByteArray("f") << "end"
                                           << QByteArray("Fatal: end ((null):0, f)\n");
    // The message must not be used as a format string: %s and %n have to come out unchanged.
    QTest::newRow("percent signs are data")
        << int(QtInfoMsg) << QByteArray() << 0 << QByteArray() << "100% %s %n"
        << QByteArray("Info: 100% %s %n ((null):0, (null))\n");
    QTest::newRow("unknown type writes nothing")
        << 42 << QByteArray("a.cpp") << 1 << QByteArray("f") << "x" << QByteArray();
}

void TstMessageHandler::lines()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);
    // constData() of a null QByteArray points to an empty string, so the null pointer has to be
    // passed explicitly to get the (null) case.
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line,
                                     function.isNull() ? nullptr : function.constData(), nullptr);
    const QByteArray written =
        captureStderr([&] { messageHandler(static_cast<QtMsgType>(type), context, message); });
    QCOMPARE(written, expected);
}

void TstMessageHandler::localEightBitEncoding()
{
    QTextCodec* before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QMessageLogContext context;
    const QByteArray written =
        captureStderr([&] { messageHandler(QtInfoMsg, context, QString::fromUtf8("Pervietà")); });
    // The codec is global to the process, and a failing QCOMPARE returns at once, so it is put
    // back before the comparison.
    QTextCodec::setCodecForLocale(before);
    // In ISO-8859-1 the à is the single byte e0; in UTF-8 it would be the two bytes c3 a0.
    QCOMPARE(written, QByteArray("Info: Perviet\xe0 ((null):0, (null))\n"));
}

// The data store's failures, as the installed handler writes them from a real database file.
void TstMessageHandler::storeFailures_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<StoreCall>("call");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("failed statement")
        << "sync_metadata" << StoreCall([](testutils::TestModel& m) { m.getMetadata("last_user"); })
        << QByteArray("Debug: DBase::getMetadata Db error: "
                      "\"no such table: sync_metadata Unable to execute statement\" ((null):0, (null))\n");
    // No table is dropped for this row: the lone brace fails in the parser, at offset 1, just past
    // it.
    QTest::newRow("reply that does not parse")
        << QString() << StoreCall([](testutils::TestModel& m) { m.decoInsert("GROUPS", QDateTime(), "{"); })
        << QByteArray("Debug: ERROR JSON parsing on DBase::decoInsert: unterminated object at 1 "
                      "((null):0, (null))\n");
}

void TstMessageHandler::storeFailures()
{
    QFETCH(QString, dropped);
    QFETCH(StoreCall, call);
    QFETCH(QByteArray, expected);
    QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema));
    // Dropped before the capture starts, so only the store call's own output is compared.
    if (!dropped.isEmpty())
        QVERIFY(f.exec("drop table " + dropped));
    const QByteArray written = captureStderr([&] {
        // Installed for the one call only, so that QtTest's handler is back before the result is
        // compared.
        const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
        call(*f.model);
        qInstallMessageHandler(previous);
    });
    QCOMPARE(written, expected);
}

QTEST_GUILESS_MAIN(TstMessageHandler)
#include "tst_messagehandler.moc"
