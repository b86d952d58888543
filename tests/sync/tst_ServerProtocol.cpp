// The protocol frame: reply judging, Latin-1 versus UTF-8 parsing with the parse-failure log line,
// value encoding in addresses, the wire date format and the rescue list address.
#include "ServerProtocol.h"

#include <QtTest>

namespace {
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines.append(text);
}
} // namespace

class TstServerProtocol : public QObject
{
    Q_OBJECT
private slots:
    void judging_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("statusOk");
        QTest::addColumn<QString>("logged");
        QTest::newRow("ok") << R"({"status":"ok"})" << true << true << "";
        QTest::newRow("ok with extra members") << R"({"status":"ok","extra":1})" << true << true << "";
        QTest::newRow("OK is not ok") << R"({"status":"OK"})" << true << false << "";
        QTest::newRow("status missing") << R"({"records":3})" << true << false << "";
        QTest::newRow("status not a text") << R"({"status":true})" << true << false << "";
        QTest::newRow("array") << R"(["ok"])" << false << false << "";
        QTest::newRow("html page") << "<html><body>Proxy error</body></html>" << false << false
                                   << "ERROR JSON parsing on Where::op: illegal value at 1";
        QTest::newRow("cut short") << R"({"status":"ok")" << false << false
                                   << "ERROR JSON parsing on Where::op: unterminated string at 14";
    }
    void judging()
    {
        QFETCH(QString, reply);
        QFETCH(bool, parses);
        QFETCH(bool, statusOk);
        QFETCH(QString, logged);
        logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        QJsonObject obj;
        const bool ok = ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "Where::op", obj);
        qInstallMessageHandler(previous);
        QCOMPARE(ok, parses);
        QCOMPARE(ok && ServerProtocol::isStatusOk(obj), statusOk);
        QCOMPARE(logLines, logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    void charsets()
    {
        const QString reply = QString::fromUtf8(R"({"descr":"città € ok"})");
        QJsonObject latin, utf;
        QVERIFY(ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "x", latin));
        QVERIFY(ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "x", utf));
        QCOMPARE(latin.value("descr").toString(), QString::fromUtf8("città ? ok"));
        QCOMPARE(utf.value("descr").toString(), QString::fromUtf8("città € ok"));
    }

    void encode_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("ordinary values unchanged") << "VINDO-ab_N1.2~x"
                                                   << "VINDO-ab_N1.2~x";
        QTest::newRow("delimiters") << "a b&c=d+e#f?g/h%"
                                    << "a%20b%26c%3Dd%2Be%23f%3Fg%2Fh%25";
        QTest::newRow("accented letter as UTF-8") << QString::fromUtf8("città") << "citt%C3%A0";
    }
    void encode()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(ServerProtocol::encode(value), encoded);
    }

    void wireDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("last second of a day")
            << "20240131235959" << QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59), Qt::LocalTime);
        QTest::newRow("start of sync time")
            << "19700101000000" << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("thirteen digits") << "2024013123595" << QDateTime();
        QTest::newRow("separators") << "2024-01-31 23:59" << QDateTime();
        QTest::newRow("month 13") << "20241301000000" << QDateTime();
    }
    void wireDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        const QDateTime got = ServerProtocol::parseWireDate(text);
        QCOMPARE(got.isValid(), when.isValid());
        if (when.isValid()) {
            QCOMPARE(got, when);
            QCOMPARE(got.timeSpec(), Qt::LocalTime);
            QCOMPARE(ServerProtocol::wireDate(got), text);
        }
    }

    void rescueAddress()
    {
        QCOMPARE(ServerProtocol::rescueListUrl("https://host/tessa/API"),
                 QString("https://host/tessa/rescue/rescue.json"));
        QCOMPARE(ServerProtocol::rescueListUrl("https://host:8443/tessadev/API"),
                 QString("https://host:8443/tessadev/rescue/rescue.json"));
    }
};

QTEST_GUILESS_MAIN(TstServerProtocol)
#include "tst_ServerProtocol.moc"
