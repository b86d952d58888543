// SurveyCodes: the screens reach the store's named numbers through the application's registration,
// each name with the number the database and the server use, and no name is given twice.
#include "AppQml.h"
#include "SurveyCodes.h"

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QtTest>

class TstSurveyCodes : public QObject
{
    Q_OBJECT
private slots:
    // The numbers as the database, the server and the screens have them, written out here on their
    // own, so that a renumbered name fails.
    void screensSeeStoredNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("building") << "NodeBuilding" << 18;
        QTest::newRow("point of interest") << "NodePointOfInterest" << 19;
        QTest::newRow("annotation") << "NodeAnnotation" << 20;
        QTest::newRow("openable") << "NodeOpenable" << 21;
        QTest::newRow("cabinet") << "NodeCabinet" << 10;
        QTest::newRow("exchange") << "NodeExchange" << 14;
        QTest::newRow("PFS") << "NodePfs" << 15;
        QTest::newRow("PFP") << "NodePfp" << 16;
        QTest::newRow("aerial network") << "SegmentAerialNetwork" << 10;
        QTest::newRow("buried network") << "SegmentBuriedNetwork" << 11;
        QTest::newRow("ZIV chamber theme") << "ThemeZivChamber" << 1002;
        QTest::newRow("public technological theme") << "ThemeBuriedPublicTechnological" << 70;
        QTest::newRow("route modes theme") << "RouteThemeModes" << 2;
        QTest::newRow("changed with photo") << "ModeChangedWithPhoto" << 2;
        QTest::newRow("nodes index layer") << "IndexNodes" << 0;
        QTest::newRow("node photos index layer") << "IndexNodePhotos" << 3;
        QTest::newRow("parcels index layer") << "IndexParcels" << 8;
        QTest::newRow("plan routes legend") << "LegendPlanRoutes" << 2;
        QTest::newRow("refresh photos") << "RefreshPhotos" << 2;
        QTest::newRow("refresh plan") << "RefreshPlan" << 3;
        QTest::newRow("segments table") << "TableSegments" << 1;
        QTest::newRow("segment photo mode") << "PhotoModeSegment" << 2;
        QTest::newRow("wind plan class") << "PlanWind" << 5;
    }
    void screensSeeStoredNumbers()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        QQmlEngine engine;
        appqml::registerQml(&engine, {});
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQml 2.12\nimport KpxApp 1.0\n"
                                         "QtObject { property int value: SurveyCodes.%1 }")
                              .arg(name)
                              .toUtf8(),
                          QUrl());
        QScopedPointer<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("value").toInt(), value);
    }

    // QML finds a name in the whole namespace, whatever its enum: one name, one meaning.
    void everyNameOnce()
    {
        const QMetaObject& codes = SurveyCodes::staticMetaObject;
        QSet<QString> names;
        int count = 0;
        for (int e = 0; e < codes.enumeratorCount(); ++e) {
            const QMetaEnum kind = codes.enumerator(e);
            for (int k = 0; k < kind.keyCount(); ++k) {
                const QString key = QString::fromLatin1(kind.key(k));
                QVERIFY2(!names.contains(key), qPrintable(key));
                names.insert(key);
                ++count;
            }
        }
        QVERIFY(count > 0);
    }
};

QTEST_GUILESS_MAIN(TstSurveyCodes)
#include "tst_surveycodes.moc"
