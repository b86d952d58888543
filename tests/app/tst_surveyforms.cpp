// The node form, the segment detail form and the points-of-interest screen reached as the surveyor
// reaches them: the real root window, the map screen on a fixture project, its commands, the header's
// back and camera buttons. Also writes the two forms as the documentation shows them.

#include "GeneralMapCoords.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "app/MapFixture.h"

#include <QPainter>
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
        if (!QTest::qWaitFor([&] { return !shell->stack()->property("busy").toBool(); },
                             testutils::untilTestLimit))
            return nullptr;
        QQuickItem* map = shell->current();
        if (!map || map->objectName() != "formMap")
            return nullptr;
        return QTest::qWaitFor([&] { return map->property("mapStarted").toBool(); },
                               testutils::untilTestLimit)
                   ? map
                   : nullptr;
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
    void settled()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!shell->stack()->property("busy").toBool(), testutils::untilTestLimit);
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), testutils::untilTestLimit);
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

    // A survey picture: a manhole cover on asphalt, as a JPEG in the test's folder.
    QString picture(const QString& name, const QColor& ground = QColor(95, 95, 100))
    {
        const QString path = home.filePath("pictures/" + name);
        QDir().mkpath(home.filePath("pictures"));
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(ground);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(40, 40, 40), 10));
        painter.setBrush(QColor(70, 70, 72));
        painter.drawRect(190, 110, 260, 260);
        painter.setPen(QPen(QColor(55, 55, 58), 6));
        for (int x = 215; x < 440; x += 30)
            painter.drawLine(x, 130, x, 350);
        painter.end();
        return image.save(path, "JPG") ? path : QString();
    }

    // A node photo written straight into the table; an empty path is a photo only the server has.
    bool addNodePhoto(const QString& node, const QString& code, const QString& day, const QString& path,
                      int idMaster = 0)
    {
        QSqlQuery q(shell->model->handle());
        q.prepare("insert into node_photos (code, code_node, dt_exec, geom, photo_path, id_master) "
                  "values (?, ?, ?, '{}', ?, ?)");
        q.addBindValue(code);
        q.addBindValue(node);
        q.addBindValue(day);
        q.addBindValue(path.isEmpty() ? QVariant() : QVariant(path));
        q.addBindValue(idMaster);
        return q.exec();
    }

    int listedPhotos() const
    {
        return shell->current()->findChild<QObject*>("photoList")->property("count").toInt();
    }

    bool grab(const QString& file)
    {
        QSharedPointer<QQuickItemGrabResult> result = shell->window->contentItem()->grabToImage();
        if (!result)
            return false;
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (ready.count() == 0 && !ready.wait(testutils::untilTestLimit))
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
    void photosFromTheMapToTheCamera();
    void selectedPhotoOfTheMap();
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
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    settled();
    QCOMPARE(shell->current(), map);
    QCOMPARE(value("select notes from nodes where code='N_3_0'").toString(), QString("chiusino rotto"));
    QCOMPARE(value("select source from nodes where code='N_3_0'").toInt(), 2);
    QVERIFY(value("select id_master from nodes where code='N_3_0'").isNull());
    // The map screen reloads its nodes.
    QTRY_VERIFY_WITH_TIMEOUT(!shell->model->nodesNeedReload, testutils::untilTestLimit);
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
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    QCOMPARE(value("select notes from segment_details where code='S_4_0'").toString(),
             QString("pozzetto pieno"));
    QCOMPARE(value("select source from segment_details where code='S_4_0'").toInt(), 2);
    QVERIFY(value("select id_master from segment_details where code='S_4_0'").isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!shell->model->routesNeedReload, testutils::untilTestLimit);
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
    QCOMPARE(shell->depth(), 4);
    QCOMPARE(qmlContext(shell->current())->baseUrl(), QUrl("qrc:/kelto/PhotosListForm.qml"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Rilievi: N_6_4"));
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
    QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), testutils::untilTestLimit);
    keys("Armadio");
    shell->click(control("newPoiButton"));
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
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
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    const QPointF after = centreOf(theMap);
    KPX_COMPARE_FUZZY(after.x(), centre.x(), 0.01);
    KPX_COMPARE_FUZZY(after.y(), centre.y(), 0.01);
}

// Eight photos listed: the camera takes two more, each shown in the preview, and closes itself when the
// second preview is left; the list then holds ten and refuses more.
void TstSurveyForms::photosFromTheMapToTheCamera()
{
    QVERIFY(start());
    // N_2_1 has one photo that only the server has; seven more were taken on the device.
    for (int i = 1; i <= 7; ++i)
        QVERIFY(addNodePhoto("N_2_1", QString("AB12_P%1").arg(i), "2024-02-0" + QString::number(i),
                             picture(QString("scavo %1.jpg").arg(i))));
    QQuickItem* map = openMap();
    QVERIFY(map);
    shell->model->setSelNode(MapFixture::nodeId(2, 1));
    command(map, 1, 5);
    QCOMPARE(shell->depth(), 3);
    QCOMPARE(shell->current()->objectName(), QString("photosListForm"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Rilievi: N_2_1"));
    QVERIFY(!shell->item("optionsButton")->isVisible());
    QCOMPARE(listedPhotos(), 8);

    shell->click(control("btnCamera"));
    settled();
    QCOMPARE(shell->depth(), 4);
    QQuickItem* camera = shell->current();
    QCOMPARE(camera->objectName(), QString("photoForm"));
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Foto: N_2_1"));
    QCOMPARE(shell->window->property("photoDialogNum").toInt(), 8);

    for (int shot = 9; shot <= 10; ++shot) {
        const QString path = picture(QString("foto #%1.jpg").arg(shot));
        QVERIFY(Shell::call(camera, "pictureSaved", {path}).toBool());
        settled();
        QCOMPARE(shell->depth(), 5);
        QCOMPARE(shell->current()->objectName(), QString("photoPreviewForm"));
        QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Preview"));
        QQuickItem* image = shell->current()->findChild<QQuickItem*>("previewImage");
        QVERIFY(image);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1,
                                  testutils::untilTestLimit); // Image.Ready
        // Through the photo provider: "image://photo/" and the path percent-encoded.
        const QUrl shown = image->property("source").toUrl();
        QCOMPARE(shown.scheme() + "://" + shown.host(), QString("image://photo"));
        QCOMPARE(QUrl::fromPercentEncoding(shown.path(QUrl::FullyEncoded).mid(1).toUtf8()), path);
        back();
        settled();
        QCOMPARE(shell->window->property("photoDialogNum").toInt(), shot);
    }
    // Back on the list, which shows the ten photos and takes no more.
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 3, testutils::untilTestLimit);
    settled();
    QCOMPARE(shell->current()->objectName(), QString("photosListForm"));
    QCOMPARE(listedPhotos(), 10);
    QCOMPARE(value("select count(*) from node_photos where code_node='N_2_1'").toInt(), 10);
    QCOMPARE(value("select photo_path from node_photos where code='AB12_P8'").toString(),
             home.filePath("pictures/foto #9.jpg"));
    shell->click(control("btnCamera"));
    QCOMPARE(shell->find("msgDlg")->property("title").toString(), QString("Troppe foto"));
    QCOMPARE(shell->depth(), 3);
}

// The map's node-photo mode opens the list of the photo's node with that photo highlighted.
void TstSurveyForms::selectedPhotoOfTheMap()
{
    QVERIFY(start());
    QVERIFY(addNodePhoto("N_4_1", "AB12_P1", "2024-02-01", picture("prima.jpg")));
    QQuickItem* map = openMap();
    QVERIFY(map);
    // The fixture's photo of node N_4_1 (the fifth photo row).
    shell->model->setSelPhotoNode(5);
    command(map, 4, 0);
    QCOMPARE(shell->depth(), 3);
    QCOMPARE(shell->find("headerTitle")->property("text").toString(), QString("Rilievi: N_4_1"));
    QCOMPARE(listedPhotos(), 2);
    // The rows by date taken; a list's rows are found through the list.
    QQuickItem* other = nullptr;
    QQuickItem* highlighted = nullptr;
    QObject* list = control("photoList");
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, highlighted), Q_ARG(int, 0));
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, other), Q_ARG(int, 1));
    QVERIFY(highlighted && other);
    QCOMPARE(highlighted->objectName(), QString("photo_PN_4"));
    QCOMPARE(other->objectName(), QString("photo_AB12_P1"));
    QCOMPARE(highlighted->property("color").value<QColor>(), QColor("yellow"));
    QVERIFY(other->property("color").value<QColor>() != QColor("yellow"));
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
    QTRY_VERIFY_WITH_TIMEOUT(control("schemaRow")->isVisible(), testutils::untilTestLimit);
    QTRY_VERIFY_WITH_TIMEOUT(shell->find("msgDlg") && !shell->find("msgDlg")->property("visible").toBool(),
                             testutils::untilTestLimit);
    QVERIFY(grab("node-form.png"));
    shell->call("popStackView");
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    settled();

    shell->model->setSelRoute(MapFixture::segmentId(4, 0));
    command(map, 2, 0);
    QCOMPARE(shell->current()->objectName(), QString("routeDetailForm"));
    QTRY_COMPARE_WITH_TIMEOUT(shell->current()->property("shownPipes").toInt(), 3, testutils::untilTestLimit);
    QVERIFY(grab("segment-form.png"));
    shell->call("popStackView");
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    settled();

    // The node's photos behind the form's camera button: three taken here, one still on the server.
    QVERIFY(addNodePhoto("N_3_0", "AB12_P1", "2024-03-04", picture("chiusino.jpg")));
    QVERIFY(addNodePhoto("N_3_0", "AB12_P2", "2024-03-04", picture("pozzetto.jpg", QColor(120, 104, 84))));
    QVERIFY(addNodePhoto("N_3_0", "AB12_P3", "2024-03-05", picture("strada.jpg", QColor(70, 90, 70))));
    QVERIFY(addNodePhoto("N_3_0", "AB12_P4", "2024-03-01", QString(), 4401));
    shell->model->setSelNode(MapFixture::nodeId(3, 0));
    command(map, 1, 0);
    shell->click(shell->item("optionsButton"));
    settled();
    QCOMPARE(shell->current()->objectName(), QString("photosListForm"));
    QCOMPARE(listedPhotos(), 4);
    QVERIFY(grab("photo-list.png"));
}

QTEST_MAIN(TstSurveyForms)
#include "tst_surveyforms.moc"
