// Names that hold on every disk a user may carry to Windows: the console's input and output are device
// names, in any case, alone or before an extension, and get "_" after their device part; a longer name
// that only begins like one is no device.

#include "PortableName.h"

#include <QtTest>

class TstPortableName : public QObject
{
    Q_OBJECT

private slots:
    void deviceNames_data();
    void deviceNames();
};

void TstPortableName::deviceNames_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::newRow("the console's input") << "CONIN$"
                                         << ""
                                         << "CONIN$_";
    QTest::newRow("the console's output in lower case") << "conout$"
                                                        << ""
                                                        << "conout$_";
    QTest::newRow("the console's input with an extension") << "Conin$"
                                                           << ".jpg"
                                                           << "Conin$_.jpg";
    QTest::newRow("the console's output with two extensions") << "CONOUT$.tar"
                                                              << ".gz"
                                                              << "CONOUT$_.tar.gz";
    QTest::newRow("a longer name that begins as the console's output") << "CONOUT$2"
                                                                       << ".txt"
                                                                       << "CONOUT$2.txt";
}

void TstPortableName::deviceNames()
{
    QFETCH(QString, stem);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    QCOMPARE(PortableName::of(stem, extension), name);
}

QTEST_GUILESS_MAIN(TstPortableName)

#include "tst_PortableName.moc"
