// The data model's shared state, its QML surface, JSON escaping, start-up and reset.
#include "ModelFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

// Every test gets a fresh fixture whose database is still closed. Tests that need data call openDb
// first and then createDbStructure, or resetDb, which does both; the others check state that must
// work without a database.
class TestVivIvodo : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

private slots:
    // A failed check in init makes QtTest skip the test function, so no test runs on a half-built
    // fixture.
    void init() { QVERIFY(f.setUp(testutils::ModelFixture::Start::Closed)); }
    void cleanup() { f.tearDown(); }

    void initialState()
    {
        testutils::TestModel& m = *f.model;
        QVERIFY(!m.isDbOpened());
        QCOMPARE(m.getCurrentNetProject(), 0);
        QCOMPARE(m.getCurrentEditMode(), 0);
        QCOMPARE(m.getSelectedNode(), 0);
        // The current node is a text code and starts empty, while the selected node is a number
        // for which 0 means none.
        QCOMPARE(m.getCurrentNode(), QString());
        // Both placeholders are filled by one two-argument call, so a percent sign followed by a
        // digit in the key is not taken for the second placeholder. The number template puts
        // quotes round the key only.
        QCOMPARE(m.jsonStringField.arg("k", "v"), QString("\"k\":\"v\""));
        QCOMPARE(m.jsonNumberField.arg("k").arg(3), QString("\"k\":3"));
        QVERIFY(m.getGeomFactory() != nullptr);
        // -1 means that no reference system is set on the factory. With floating precision,
        // coordinates are not rounded to a grid.
        QCOMPARE(m.getGeomFactory()->getSRID(), -1);
        QVERIFY(m.getGeomFactory()->getPrecisionModel()->isFloating());
    }

    // hasWork marks the two properties whose last value other than 0 can be read back through
    // getWorkNode or getWorkRoute.
    void selectionSignals_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("hasWork");
        QTest::newRow("node") << "selNode" << true;
        QTest::newRow("route") << "selRoute" << true;
        QTest::newRow("node photo") << "selPhotoNode" << false;
        QTest::newRow("route photo") << "selPhotoRoute" << false;
    }

    // A change emits once; the same value again emits nothing; the work member keeps the last
    // value that was not 0.
    void selectionSignals()
    {
        QFETCH(QString, property);
        QFETCH(bool, hasWork);
        testutils::TestModel& m = *f.model;
        // The property is looked up by name in the meta-object, the same way QML finds it. A
        // misspelt name gives an invalid property, which must be caught before its notify signal
        // goes to the spy.
        const QMetaProperty prop =
            m.metaObject()->property(m.metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(prop.isValid() && prop.isWritable() && prop.hasNotifySignal());
        QSignalSpy spy(&m, prop.notifySignal());
        // The writes are 5, 5, 0, 0, and the count goes 1, 1, 2, 2. Clearing the selection is a
        // change like any other and must emit, or the map would keep showing the old one.
        QVERIFY(prop.write(&m, 5));
        QVERIFY(prop.write(&m, 5));
        QCOMPARE(spy.count(), 1);
        QVERIFY(prop.write(&m, 0));
        QCOMPARE(spy.count(), 2);
        QVERIFY(prop.write(&m, 0));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(prop.read(&m).toInt(), 0);
        // The selection is 0 by now, yet the work value must still be the 5 from the first write.
        if (hasWork)
            QCOMPARE(property == "selNode" ? m.getWorkNode() : m.getWorkRoute(), 5);
    }

    void pniSelectionHasNoSignal()
    {
        testutils::TestModel& m = *f.model;
        // This selection is set by a plain C++ call, as the setter is not reachable from QML. The
        // work value follows the same rule as for nodes: 7 stays after the 0.
        m.setSelPNIRoute(7);
        m.setSelPNIRoute(0);
        QCOMPARE(m.getSelectedPNIRoute(), 0);
        QCOMPARE(m.getWorkPNIRoute(), 7);
        // Setting the network plan route must leave the civico selection and its work value alone.
        QCOMPARE(m.getSelectedPNICivico(), 0);
        QCOMPARE(m.getWorkPNICivico(), 0);
    }

    void mapZoomAnsweredOnce()
    {
        testutils::TestModel& m = *f.model;
        double x = -1, y = -1;
        // With no zoom pending the answer is false, but the outputs are still overwritten: x goes
        // from -1 to the stored 0. Callers must go by the result, not by the coordinates.
        QVERIFY(!m.processMapZoom(x, y));
        QCOMPARE(x, 0.0);
        m.setMapMustBeZoomed(true, 10, 20);
        QVERIFY(m.processMapZoom(x, y));
        QCOMPARE(x, 10.0);
        QCOMPARE(y, 20.0);
        // Clearing x and y first shows that the second call writes them again. Only the request is
        // used up by the first answer; the stored point 10, 20 stays.
        x = y = 0;
        QVERIFY(!m.processMapZoom(x, y));
        QCOMPARE(x, 10.0);
        QCOMPARE(y, 20.0);
    }

    // The azimuth runs clockwise from north, and the line is 10 map units long: dx is 10 times its
    // sine and dy 10 times its cosine, so 90 gives 10 and 0.
    void headingLine_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("north") << 0.0 << 0.0 << 10.0;
        QTest::newRow("east: 360 degrees, not reduced") << 90.0 << 10.0 << 0.0;
        QTest::newRow("south") << 180.0 << 0.0 << -10.0;
        QTest::newRow("west") << 270.0 << -10.0 << 0.0;
    }

    void headingLine()
    {
        QFETCH(double, azimuth);
        QFETCH(double, dx);
        QFETCH(double, dy);
        testutils::TestModel& m = *f.model;
        const QVariantMap line = m.fixUserPosition(45.0, 10.0, azimuth);
        // Latitude is the first argument, but x comes from the longitude: 10 degrees times about
        // 111319.49 metres gives 1113194.9.
        KPX_COMPARE_FUZZY(line.value("startx").toDouble(), 1113194.9079327357, 1e-3);
        KPX_COMPARE_FUZZY(line.value("starty").toDouble(), 5621521.486192066, 1e-3);
        // Only the difference between end and start is compared. It needs a tolerance, because
        // sines and cosines of these angles are not exact in floating point and the subtraction is
        // between numbers in the millions.
        KPX_COMPARE_FUZZY(line.value("endx").toDouble() - line.value("startx").toDouble(), dx, 1e-6);
        KPX_COMPARE_FUZZY(line.value("endy").toDouble() - line.value("starty").toDouble(), dy, 1e-6);
        QVERIFY(!m.getCheckPositionInOk());
    }

    void webMercatorToDegrees()
    {
        testutils::TestModel& m = *f.model;
        // The point is converted in place: x turns from metres into longitude and y into latitude.
        // It is the reverse of the start point in headingLine.
        GPoint3d p(1113194.9079327357, 5621521.486192066, 0);
        QVERIFY(m.fromWebMercator(p));
        KPX_COMPARE_FUZZY(p.x, 10.0, 1e-9);
        KPX_COMPARE_FUZZY(p.y, 45.0, 1e-9);
    }

    void jsonEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Via Roma 1/b"
                               << "Via Roma 1/b";
        // The input is a backslash and the letter n, not a line break. Only the backslash is
        // doubled, so the escape for a real line break in the next rows cannot be confused with
        // it.
        QTest::newRow("backslash then n") << "a\\n"
                                          << "a\\\\n";
        QTest::newRow("quote") << "il \"tubo\""
                               << "il \\\"tubo\\\"";
        QTest::newRow("short escapes") << "\b\f\n\r\t"
                                       << "\\b\\f\\n\\r\\t";
        QTest::newRow("other control characters")
            << QString("a") + QChar(0x01) + QChar(0x1f) + QChar(0) << "a\\u0001\\u001f\\u0000";
        QTest::newRow("accents kept") << QString::fromUtf8("perché è") << QString::fromUtf8("perché è");
    }

    // The escaped text, put between quotes, reads back as the original text.
    void jsonEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(VivIvodo::strJsonEscape(text), escaped);
        // The text is wrapped in an array because Qt 5's parser takes only an object or an array
        // at the top level.
        const QJsonDocument doc = QJsonDocument::fromJson(("[\"" + escaped + "\"]").toUtf8());
        QVERIFY(doc.isArray());
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    void qmlSurface()
    {
        testutils::TestModel& m = *f.model;
        QQmlEngine engine;
        // The engine does not take ownership of the model. The fixture keeps it, and the engine, a
        // local here, is gone before cleanup runs.
        engine.rootContext()->setContextProperty("dizDb", &m);
        // Evaluates one expression as a screen would. A script error is printed as a warning, and
        // the value returned then is invalid, which converts to 0, false or empty text.
        auto eval = [&](const QString& code) {
            QQmlExpression expr(engine.rootContext(), nullptr, code);
            const QVariant v = expr.evaluate();
            if (expr.hasError())
                qWarning() << expr.error().toString();
            return v;
        };
        QSignalSpy spy(&m, &VivIvodo::selNodeChanged);
        // An assignment in QML must pass through the property's setter; the spy and the work node
        // below both show that it did.
        eval("dizDb.selNode = 4");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(eval("dizDb.getWorkNode()").toInt(), 4);
        eval("dizDb.setCurrentPhotoMode(2)");
        QCOMPARE(eval("dizDb.getCurrentPhotoMode()").toInt(), 2);
        QCOMPARE(eval("dizDb.isDbOpened()").toBool(), false);
        QCOMPARE(eval("dizDb.openDb()").toBool(), true);
        // Opening creates no tables, so the same write fails here and succeeds after
        // createDbStructure. That call is made from C++ because QML cannot reach it.
        QCOMPARE(eval("dizDb.setMetadata('last_user', 'anna')").toBool(), false); // no tables yet
        QVERIFY(m.createDbStructure());
        QCOMPARE(eval("dizDb.setMetadata('last_user', 'anna')").toBool(), true);
        QCOMPARE(eval("dizDb.getMetadata('last_user')").toString(), QString("anna"));
        QCOMPARE(eval("dizDb.decoGet('DECO_NODE_TYPES').length").toInt(), 0);
        // The second argument asks for the extra "QUALSIASI" entry. It comes first and is there
        // even though the province table has no rows yet.
        QCOMPARE(eval("dizDb.getProvince(1, true, false)[0].deno").toString(), QString("QUALSIASI"));
        QCOMPARE(eval("dizDb.getPicturesLocation()").toString(),
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    }

    // The start-up goes on when the file cannot be opened; the screens see a closed database.
    void unopenableDatabase()
    {
        // A folder is put where the database file should be. SQLite cannot open a folder, so
        // openDb fails whatever rights the user running the tests has.
        QVERIFY(QDir().mkpath(f.dataFolder() + "/main.db"));
        testutils::TestModel& m = *f.model;
        QVERIFY(!m.openDb());
        QVERIFY(!m.isDbOpened());
        QCOMPARE(m.getMetadata("last_user"), QString());
        QVERIFY(m.decoGet("DECO_NODE_TYPES").isEmpty());
        QVERIFY(m.getRegioni(false).isEmpty());

        // What the home screen asks before it treats the database as usable.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("dizDb", &m);
        // All three questions go into one expression, so a script error in one of them is caught
        // by the single hasError check.
        QQmlExpression expr(
            engine.rootContext(), nullptr,
            "[dizDb.isDbOpened(), dizDb.getSeed(), dizDb.getProvince(1, true, false).length]");
        const QVariantList answers = expr.evaluate().toList();
        QVERIFY2(!expr.hasError(), qPrintable(expr.error().toString()));
        // getProvince gives no entries at all on a closed database, not even the extra one that
        // qmlSurface finds on an open one.
        QCOMPARE(answers, (QVariantList{false, QString(), 0}));
    }

    // The members the screens reach through "dizDb": name, argument types and names, result.
    // What the program keeps to itself is not reachable from QML.
    void qmlMembers_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("reachable");
        // Each row is written exactly as qmlMembers rebuilds it: result type, name, then type and
        // parameter name, with no space after a comma. The parameter names are those in the class
        // declaration, so renaming one there breaks its row.
        const char* reachable[] = {
            "void mapNeedRelead()",
            "void selNodeChanged()",
            "void selRouteChanged()",
            "void selPhotoNodeChanged()",
            "void selPhotoRouteChanged()",
            "bool processMapZoom(double& theX,double& theY)",
            "void setMapMustBeZoomed(bool value,double theX,double theY)",
            "QString getCurrentSegment()",
            "void setCurrentSegment(QString value)",
            "void setCurrentSegmentFromPhoto()",
            "QString getCurrentImagePreview()",
            "void setCurrentImagePreview(QString value)",
            "int getMapPhotosType()",
            "void setMapPhotosType(int value)",
            "int getMapPhotosDateDelta()",
            "void setMapPhotosDateDelta(int value)",
            "QString getCurrentNode()",
            "void setCurrentNode(QString value)",
            "void setCurrentNodeFromPhoto()",
            "int getCurrentPhotoMode()",
            "void setCurrentPhotoMode(int value)",
            "int getPhotosChanged()",
            "int getCurrentRouteMode()",
            "void setCurrentRouteMode(int value)",
            "int getCurrentNetProject()",
            "int getCurrentWorkMode()",
            "int getCurrentEditMode()",
            "int getCurrentNetProjectToManage()",
            "void setCurrentNetProjectToManage(int value)",
            "QString getPicturesLocation()",
            "QVariantMap fixUserPosition(double lat,double lon,double azimuth)",
            "QVariantList getRegioni(bool onlyUsed)",
            "QVariantList getProvince(int id_regione,bool alsoFakeProv,bool onlyUsed)",
            "QVariantList getGroups()",
            "bool getCheckPositionInOk()",
            "int getSelectedNode()",
            "int getSelectedRoute()",
            "int getSelectedPNIRoute()",
            "int getSelectedPNICivico()",
            "int getSelectedPhotoNode()",
            "int getSelectedPhotoRoute()",
            "int getWorkNode()",
            "int getWorkRoute()",
            "int getWorkPNIRoute()",
            "int getWorkPNICivico()",
        };
        for (const char* m : reachable)
            QTest::newRow(m) << QString(m) << true;
        // These rows hold only name and argument types, without spaces, because indexOfMethod
        // looks for that normalised form. A signature written in another way would never be found,
        // and the row would prove nothing.
        for (const char* m :
             {"setCurrentWorkMode(int)", "setDownloadedReport(QString)", "setSelPNIRoute(int)",
              "strJsonEscape(QString)", "fromWebMercator(GPoint3d&)", "getDecodePkid(QString,QString)",
              "createDbStructure()", "existsColumn(QString,QString)", "fixNodesGeom()"})
            QTest::newRow(m) << QString(m) << false;
    }

    void qmlMembers()
    {
        QFETCH(QString, member);
        QFETCH(bool, reachable);
        const QMetaObject& meta = VivIvodo::staticMetaObject;
        if (!reachable) {
            QCOMPARE(meta.indexOfMethod(qPrintable(member)), -1);
            return;
        }
        // "void setCurrentNode(QString value)" loses its first word, then everything from the
        // bracket on, which leaves "setCurrentNode".
        const QString name = member.section(' ', 1).section('(', 0, 0);
        QString found;
        // Starting at methodOffset leaves out what is inherited from QObject. If several methods
        // share the name, the last one is compared.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod m = meta.method(i);
            if (m.name() != name.toLatin1())
                continue;
            QStringList params;
            for (int p = 0; p < m.parameterCount(); ++p)
                params << QString::fromLatin1(m.parameterTypes().at(p) + ' ' + m.parameterNames().at(p));
            found = QString("%1 %2(%3)").arg(QString::fromLatin1(m.typeName()), name, params.join(','));
            // Members must be signals or invokable methods; one declared as a slot fails here even
            // if its text matches.
            QVERIFY(m.methodType() == QMetaMethod::Signal || m.methodType() == QMetaMethod::Method);
        }
        QCOMPARE(found, member);
    }

    // A reset leaves a new file with every table and the seed that was read before.
    void resetKeepsSeed()
    {
        testutils::TestModel& m = *f.model;
        QVERIFY(m.openDb());
        QVERIFY(m.createDbStructure());
        QVERIFY(m.setSeed("AB12"));
        QCOMPARE(m.getSeed(), QString("AB12"));
        QVERIFY(m.setMetadata("last_user", "mario"));

        QVERIFY(m.resetDb());
        QVERIFY(m.isDbOpened());
        // The user name written before the reset must be gone, which shows that the old contents
        // were not carried over.
        QCOMPARE(m.getMetadata("last_user"), QString());
        // The seed is read straight from its table, because getSeed alone could not tell a stored
        // value from a remembered one. The second next must fail, as the table holds exactly one
        // row.
        QSqlQuery q(m.handle());
        QVERIFY(q.exec("select install_prefix from first_run") && q.next());
        QCOMPARE(q.value(0).toString(), QString("AB12"));
        QVERIFY(!q.next());
        // Ends the select, so that it holds nothing open on the file while the next call writes.
        q.finish();
        QVERIFY(m.decoInsert("DECO_NODE_TYPES", QDateTime::currentDateTime(), R"({"deco":[]})"));
        const QFile::Permissions perms = QFile::permissions(m.getDbFilePath());
        // Group and others may neither read nor write the new file. The execute bits are not
        // looked at.
        QVERIFY(!(perms & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)));
    }

    void resetWithoutSeed()
    {
        testutils::TestModel& m = *f.model;
        // The database was not opened before, so resetDb must open it and create the tables
        // itself. The write below proves the tables exist, since without them setMetadata returns
        // false.
        QVERIFY(m.resetDb());
        QVERIFY(m.isDbOpened());
        QVERIFY(m.setMetadata("last_user", "x"));
    }
};

// No GUI application is created: the QML engine used here only evaluates expressions, which works
// with the core application object.
QTEST_GUILESS_MAIN(TestVivIvodo)
#include "tst_VivIvodo.moc"
