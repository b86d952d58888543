// DizEvents: every fire operation, called by name as QML does, emits its own signal with its arguments;
// the platform answers are those of a desktop build.
#include "DizEvents.h"

#include <QSignalSpy>
#include <QtTest>

// The operations are reached through the meta-object, by text, so a renamed or no longer invokable
// one fails when the test runs, not when it is built.
class TstDizEvents : public QObject
{
    Q_OBJECT
private slots:
    void platformAnswers()
    {
        DizEvents events;
        QCOMPARE(events.isDebug(), false);
        QCOMPARE(events.isDesktop(), true);
        QCOMPARE(events.getAndroidApi(), 0);
    }

    // Each row pairs an operation's name with its signal's signature and the arguments to pass.
    // The signature must be in Qt's normalized form, without blanks or parameter names, since it
    // is compared as text.
    void fireEmitsItsSignal_data()
    {
        QTest::addColumn<QString>("fire");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("args");
        const QStringList none;
        QTest::newRow("stats") << "fireOpenStats"
                               << "openStats()" << none;
        // Three different values, so that arguments passed on in the wrong order are noticed.
        QTest::newRow("photo") << "fireOpenPhoto"
                               << "openPhoto(QString,QString,QString)" << QStringList{"S_1", "chk", "N_2"};
        QTest::newRow("preview") << "fireOpenPreview"
                                 << "openPreview(QString)" << QStringList{"/tmp/a b.jpg"};
        QTest::newRow("map config") << "fireOpenMapConfig"
                                    << "openMapConfig()" << none;
        QTest::newRow("project load") << "fireOpenProjectLoad"
                                      << "openProjectLoad()" << none;
        QTest::newRow("project download") << "fireOpenProjectDownload"
                                          << "openProjectDownload()" << none;
        QTest::newRow("close form") << "fireCloseCurrentForm"
                                    << "closeCurrentForm()" << none;
        QTest::newRow("gis reload") << "fireGisReload"
                                    << "gisReload()" << none;
        QTest::newRow("legend") << "fireOpenLegend"
                                << "openLegend()" << none;
        QTest::newRow("manage choose") << "fireOpenManageProjectChoose"
                                       << "openManageProjectChoose()" << none;
        QTest::newRow("manage") << "fireOpenManageProject"
                                << "openManageProject()" << none;
        QTest::newRow("backup") << "fireOpenBackup"
                                << "openBackup()" << none;
        // The spelling must match the class's own names letter for letter, because both are looked
        // up at run time.
        QTest::newRow("stats download") << "fireOpenStatisticsDownalod"
                                        << "openStatisticsDownalod()" << none;
        QTest::newRow("gis find") << "fireOpenGisFind"
                                  << "openGisFind()" << none;
        QTest::newRow("load pni") << "fireOpenLoadPNI"
                                  << "openLoadPNI()" << none;
        QTest::newRow("stats ziv") << "fireOpenStatisticsZiv"
                                   << "openStatisticsZiv()" << none;
        QTest::newRow("stats pubblica") << "fireOpenStatisticsPubblica"
                                        << "openStatisticsPubblica()" << none;
    }

    void fireEmitsItsSignal()
    {
        QFETCH(QString, fire);
        QFETCH(QString, signal);
        QFETCH(QStringList, args);
        DizEvents events;
        const QMetaObject* mo = events.metaObject();
        // Checked first so that a wrong signature in the table fails with its own text as the
        // message.
        QVERIFY2(mo->indexOfSignal(signal.toLatin1()) >= 0, qPrintable(signal));

        // One spy per signal: the fire operation must emit exactly its own.
        QList<QSharedPointer<QSignalSpy>> spies;
        int own = -1;
        // Starting at methodOffset leaves out inherited methods, such as QObject's destroyed
        // signal.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal)
                continue;
            // The index is that of the spy about to be appended, so it is taken before the append;
            // it is not the method's index, as slots and other methods are skipped.
            if (QString::fromLatin1(m.methodSignature()) == signal)
                own = spies.size();
            // The "2" is the mark the SIGNAL macro puts before a signature, and QSignalSpy expects
            // it. The spies are held by pointer because a QObject cannot be copied into a list.
            spies.append(
                QSharedPointer<QSignalSpy>::create(&events, ("2" + m.methodSignature()).constData()));
        }
        QVERIFY(own >= 0);

        bool invoked = false;
        // invokeMethod takes its arguments one by one, so each count in the table needs its own
        // case. A row with two arguments would leave invoked false and fail below.
        switch (args.size()) {
        case 0:
            invoked = QMetaObject::invokeMethod(&events, fire.toLatin1());
            break;
        case 1:
            invoked = QMetaObject::invokeMethod(&events, fire.toLatin1(), Q_ARG(QString, args[0]));
            break;
        case 3:
            invoked = QMetaObject::invokeMethod(&events, fire.toLatin1(), Q_ARG(QString, args[0]),
                                                Q_ARG(QString, args[1]), Q_ARG(QString, args[2]));
            break;
        }
        QVERIFY2(invoked, qPrintable(fire));
        // For "fireOpenStats" the openStats() spy must count 1 and every other spy 0, which also
        // catches an operation that emits twice or sets off a second signal.
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), i == own ? 1 : 0);
        // The spy holds exactly one emission here, since a failed comparison above leaves the
        // function.
        const QList<QVariant> got = spies[own]->takeFirst();
        // The sizes are compared before the loop indexes both lists.
        QCOMPARE(got.size(), args.size());
        for (int i = 0; i < args.size(); ++i)
            QCOMPARE(got[i].toString(), args[i]);
    }
};

QTEST_GUILESS_MAIN(TstDizEvents)
#include "tst_dizevents.moc"
