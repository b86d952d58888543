// The node form, the segment detail form and the points-of-interest screen reached as the surveyor
// reaches them: the real root window, the map screen on a fixture project, its commands, the header's
// back and camera buttons. Also writes the two forms as the documentation shows them.

#include "GeneralMapCoords.h"
#include "ShellFixture.h"
#include "TestUtils.h"
#include "app/MapFixture.h"

#include <QFile>
#include <QQmlContext>
#include <QQuickItemGrabResult>
#include <QtTest>
#include <memory>

using testutils::MapFixture;
using testutils::Shell;

class TstSurveyForms : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    std::unique_ptr<Shell> shell;

    // The shell on the fixture project, with the lookup lists the forms show.
    bool start()
    {
        // Refused at once: no request of these tests leaves the machine.
        shell = std::make_unique<Shell>("https://127.0.0.1:1");
        if (!shell->openDb() || !shell->model->setSeed("AB12") || !MapFixture::build(shell->model.get()))
            return false;
        const char* lookups[] = {
            "insert into deco_node_types (pkid, descr) values (0, '<Selezionare>'), (1, 'POZZETTO 76X40'), "
            "(2, 'POZZETTO GENERICO CON MARKER'), (3, 'POZZETTO ALTRI'), (4, 'POZZETTO 125X80')",
            "insert into deco_route_prop (pkid, descr) values (0, '<Selezionare>'), (1, 'PUBBLICA'), "
            "(2, 'PRIVATA')",
            "insert into deco_route_types (pkid, descr, attr1) values (0, 'NON DEFINITO', NULL), "
            "(4, 'MINITRINCEA', 'INTERRATO'), (5, 'RETE ED AEREA', 'AEREO')",
            "insert into deco_route_status (pkid, descr) values (0, '<Selezionare>'), (1, 'BUONO')",
            "insert into deco_route_posa (pkid, descr) values (0, '<Selezionare>'), (1, 'SU PALO')"};
        for (const char* sql : lookups) {
            if (!shell->exec(sql))
                return false;
        }
        return shell->load();
    }

    // The map screen as the home screen opens it.
    QQuickItem* openMap()
    {
        shell->call("pushStackView", {"FormMap.qml"});
        if (!QTest::qWaitFor([&] { return !shell->stack()->property("busy").toBool(); }))
            return nullptr;
        QQuickItem* map = shell->current();
        if (!map || map->objectName() != "formMap")
            return nullptr;
        return QTest::qWaitFor([&] { return map->property("mapStarted").toBool(); }, 10000) ? map : nullptr;
    }

    QObject* mapItem(QQuickItem* mapScreen) const { return mapScreen->findChild<QObject*>("theMap"); }

    static QPointF centreOf(QObject* map)
    {
        QPointF centre;
        QMetaObject::invokeMethod(map, "getCenter", Q_RETURN_ARG(QPointF, centre));
        return centre;
    }

    // A command of the map screen's tool bars, as its button runs it.
    void command(QQuickItem* mapScreen, int mode, int sub)
    {
        Shell::call(mapScreen, "runCommand", {mode, sub});
        settled();
    }

    // The stack takes no input while a page slides in or out.
    void settled() { QTRY_VERIFY(!shell->stack()->property("busy").toBool()); }

    QQuickItem* control(const QString& name) const
    {
        QQuickItem* item = shell->current()->findChild<QQuickItem*>(name);
        if (!item)
            qWarning() << "no control" << name;
        return item;
    }

    // Types into a copy-and-paste field of the current screen as the surveyor does: a click, then keys.
    void type(const QString& name, const QString& text)
    {
        QQuickItem* outer = control(name);
        QQuickItem* field = outer ? outer->findChild<QQuickItem*>("cpField") : nullptr;
        QVERIFY(field);
        shell->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        keys(text);
    }

    // Key presses to the window's focus item.
    void keys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(shell->window, c.toLatin1());
    }

    QVariant value(const QString& sql)
    {
        QSqlQuery q(shell->model->handle());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    void back() { shell->click(shell->item("backButton")); }

    bool grab(const QString& file)
    {
        QSharedPointer<QQuickItemGrabResult> result = shell->window->contentItem()->grabToImage();
        if (!result)
            return false;
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (ready.count() == 0 && !ready.wait(30000))
            return false;
        const QString folder = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
        return QDir().mkpath(folder) && result->image().save(folder + "/" + file);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodeFormSavedOnBack();
    void segmentFormSavedOnBack();
    void cameraButtonSavesAndOpensThePhotos();
    void pointsOfInterestFromTheMap();
    void screenshots();
};

void TstSurveyForms::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
    kpx::GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:1");
}

void TstSurveyForms::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
}

void TstSurveyForms::cleanup()
{
    shell.reset();
}

void TstSurveyForms::nodeFormSavedOnBack()
{
    QVERIFY(start());
    QQuickItem* map = openMap();
    QVERIFY(map);
    // A node downloaded from the server.
    shell->model->setSelNode(MapFixture::nodeId(3, 0));
    command(map, 1, 0);
    QCOMPARE(shell->depth(), 3);
    QQuickItem* form = shell->current();
    QCOMPARE(form->objectName(), QString("nodeForm"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Nodo: N_3_0"));
    QCOMPARE(form->property("theGis").value<QObject*>(), mapItem(map));
    QVERIFY(shell->item("optionsButton")->isVisible());
    QCOMPARE(control("sourceLabel")->property("text").toString(), QString("Da progetto"));

    type("fieldNotes", "chiusino rotto");
    back();
    QTRY_COMPARE(shell->depth(), 2);
    settled();
    QCOMPARE(shell->current(), map);
    QCOMPARE(value("select notes from nodes where code='N_3_0'").toString(), QString("chiusino rotto"));
    QCOMPARE(value("select source from nodes where code='N_3_0'").toInt(), 2);
    QVERIFY(value("select id_master from nodes where code='N_3_0'").isNull());
    // The map screen reloads its nodes.
    QTRY_VERIFY(!shell->model->nodesNeedReload);
}

void TstSurveyForms::segmentFormSavedOnBack()
{
    QVERIFY(start());
    QQuickItem* map = openMap();
    QVERIFY(map);
    shell->model->setSelRoute(MapFixture::segmentId(4, 0));
    command(map, 2, 0);
    QCOMPARE(shell->depth(), 3);
    QQuickItem* form = shell->current();
    QCOMPARE(form->objectName(), QString("routeDetailForm"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Dettagli: S_4_0"));
    QCOMPARE(form->property("theGis").value<QObject*>(), mapItem(map));

    type("fieldNotes", "pozzetto pieno");
    back();
    QTRY_COMPARE(shell->depth(), 2);
    QCOMPARE(value("select notes from segment_details where code='S_4_0'").toString(),
             QString("pozzetto pieno"));
    QCOMPARE(value("select source from segment_details where code='S_4_0'").toInt(), 2);
    QVERIFY(value("select id_master from segment_details where code='S_4_0'").isNull());
    QTRY_VERIFY(!shell->model->routesNeedReload);
}

void TstSurveyForms::cameraButtonSavesAndOpensThePhotos()
{
    QVERIFY(start());
    QQuickItem* map = openMap();
    QVERIFY(map);
    // A node made on the device: saved without a question.
    shell->model->setSelNode(MapFixture::nodeId(6, 4));
    command(map, 1, 0);
    QCOMPARE(shell->current()->objectName(), QString("nodeForm"));
    type("fieldNotes", "prima della foto");
    shell->click(shell->item("optionsButton"));
    QCOMPARE(value("select notes from nodes where code='N_6_4'").toString(), QString("prima della foto"));
    QVERIFY(value("select id_master from nodes where code='N_6_4'").isNull());
    QCOMPARE(shell->model->getCurrentPhotoMode(), 1);
    // The photo list opens once it is part of the build.
    if (QFile::exists(":/kelto/PhotosListForm.qml")) {
        QCOMPARE(shell->depth(), 4);
        QCOMPARE(qmlContext(shell->current())->baseUrl(), QUrl("qrc:/kelto/PhotosListForm.qml"));
    } else {
        QCOMPARE(shell->current()->objectName(), QString("nodeForm"));
    }
}

void TstSurveyForms::pointsOfInterestFromTheMap()
{
    QVERIFY(start());
    QQuickItem* map = openMap();
    QVERIFY(map);
    QObject* theMap = mapItem(map);
    const QPointF centre = centreOf(theMap);

    command(map, 0, 0);
    QCOMPARE(shell->depth(), 3);
    QCOMPARE(shell->current()->objectName(), QString("poiListForm"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Punti di interesse"));
    QVERIFY(!shell->item("optionsButton")->isVisible());
    QQuickItem* field = control("newPoiField");
    QVERIFY(field);
    shell->click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    keys("Armadio");
    shell->click(control("newPoiButton"));
    QTRY_COMPARE(shell->depth(), 2);
    settled();
    const QString code = value("select code from poi where descr='Armadio'").toString();
    QVERIFY(code.endsWith("_P1"));

    // Elsewhere on the map, the arrow of the point brings the map back to it.
    QMetaObject::invokeMethod(theMap, "setCenter", Q_ARG(double, centre.x() + 500),
                              Q_ARG(double, centre.y() + 300));
    command(map, 0, 0);
    // The list's only row; a list's rows are found through the list.
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(control("poiList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry),
                              Q_ARG(int, 0));
    QVERIFY(entry);
    QCOMPARE(entry->objectName(), "poi_" + code);
    QQuickItem* arrow = entry->findChild<QQuickItem*>("poiZoom");
    QVERIFY(arrow);
    shell->click(arrow);
    QTRY_COMPARE(shell->depth(), 2);
    const QPointF after = centreOf(theMap);
    KPX_COMPARE_FUZZY(after.x(), centre.x(), 0.01);
    KPX_COMPARE_FUZZY(after.y(), centre.y(), 0.01);
}

// The two forms as the documentation shows them, in the window's own size.
void TstSurveyForms::screenshots()
{
    QVERIFY(start());
    QVERIFY(shell->exec("update nodes set indirizzo='Via Po', civico='18', lunghezza_cm=125, altezza_cm=80, "
                        "profondita_cm=90, node_schema=2, notes='Chiusino in ghisa' where code='N_3_0'"));
    QVERIFY(shell->exec("update segment_details set segment_type=4, proprietario=1, status=1, numero_cav=3, "
                        "numero_cav_orig=3, notes='Tubi liberi' where code='S_4_0'"));
    QVERIFY(shell->exec("insert into segment_pipes (code, pipe, diameter_cm, occupation) values "
                        "('S_4_0', 0, 63, 40), ('S_4_0', 1, 50, 0), ('S_4_0', 2, 110, 75)"));
    QQuickItem* map = openMap();
    QVERIFY(map);

    shell->model->setSelNode(MapFixture::nodeId(3, 0));
    command(map, 1, 0);
    QCOMPARE(shell->current()->objectName(), QString("nodeForm"));
    QTRY_VERIFY(control("schemaRow")->isVisible());
    QTRY_VERIFY(shell->find("msgDlg") && !shell->find("msgDlg")->property("visible").toBool());
    QVERIFY(grab("node-form.png"));
    shell->call("popStackView");
    QTRY_COMPARE(shell->depth(), 2);
    settled();

    shell->model->setSelRoute(MapFixture::segmentId(4, 0));
    command(map, 2, 0);
    QCOMPARE(shell->current()->objectName(), QString("routeDetailForm"));
    QTRY_COMPARE(shell->current()->property("shownPipes").toInt(), 3);
    QVERIFY(grab("segment-form.png"));
}

QTEST_MAIN(TstSurveyForms)
#include "tst_surveyforms.moc"
