// Descriptions of picked map features on a real survey database: titles, notes, length texts.
#include "GPoint3d.h"
#include "ModelFixture.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>

// Each test inserts the rows for one kind of feature, asks the model for its description by pkid
// and compares the two output strings. The same title and note variables are often passed again,
// which shows whether a call clears, replaces or extends what they held.
class TestVivIvodoDescriptions : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    using Describe = void (VivIvodo::*)(int, QString&, QString&);

private slots:
    // Without an argument the fixture starts with a database that already has its tables, so the
    // tests can insert at once.
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        // Checked before tearDown, while the model still exists, so that every test also fails if
        // a call leaves the store in use.
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    void lengthText_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("text");
        // 1234.4 becomes 1235 and then 1.24 km. Without the first step it would be 1.2344 and show
        // as 1.23.
        QTest::newRow("km, rounded up to whole metres first") << 1234.4 << "1.24 km";
        QTest::newRow("short") << 80.2 << "81 m";
        QTest::newRow("exactly 100") << 100.0 << "100 m";
        // The limit is just over 100: 100.0 stays in metres, while 100.4 switches to kilometres,
        // where 0.101 shows as 0.1. Trailing zeros are dropped, as in the 2.5 below.
        QTest::newRow("just above 100") << 100.4 << "0.1 km";
        QTest::newRow("round km") << 2500.0 << "2.5 km";
        QTest::newRow("zero") << 0.0 << "0 m";
    }
    void lengthText()
    {
        QFETCH(double, metres);
        QFETCH(QString, text);
        QCOMPARE(VivIvodo::lengthText(metres), text);
    }

    void nodeTitleAndNote()
    {
        QVERIFY(f.exec("insert into deco_node_types(pkid,descr) values(4,'POZZETTO')"));
        QVERIFY(f.exec("insert into nodes(code,node_type,notes,geom) values('N1',4,'nota','x')"));
        // Type 99 has no row in the decode table, so the title must show "N.D." and the node must
        // still be found.
        QVERIFY(f.exec("insert into nodes(code,node_type,notes,geom) values('N2',99,'','x')"));
        QString title;
        QString note = "old";
        f.model->mapGetDescriptionNodes(f.scalar("select pkid from nodes where code='N1'").toInt(), title,
                                        note);
        QCOMPARE(title, QString("N1 - Tipo: POZZETTO"));
        QCOMPARE(note, QString("nota"));
        // The note still holds "nota" from the first call. The empty note of N2 has to replace it,
        // or one feature would show the text of another.
        f.model->mapGetDescriptionNodes(f.scalar("select pkid from nodes where code='N2'").toInt(), title,
                                        note);
        QCOMPARE(title, QString("N2 - Tipo: N.D."));
        QVERIFY(note.isEmpty());
    }

    void routeTitleCarriesTheStraightLength()
    {
        QVERIFY(f.exec("insert into deco_route_types(pkid,descr) values(7,'TRINCEA')"));
        QVERIFY(f.exec("insert into deco_route_prop(pkid,descr) values(2,'COMUNE')"));
        // Around 45 degrees north a web-mercator metre is about 0.707 ground metres: this
        // line is about one kilometre long on the ground.
        const double y = 5621521.0;
        // The line runs 1414 map units along one parallel, and 1414 times 0.707 is about 1000
        // metres. The middle point lies on the line, so it does not change the length.
        QVERIFY(f.model->createSegment("SEG1", QString(), QString(),
                                       QString("{\"type\":\"MultiLineString\",\"coordinates\":"
                                               "[[[1000000,%1],[1000500,%1],[1001414,%1]]]}")
                                           .arg(y),
                                       5, "20240102030405", "20240102030506"));
        // This is an update, as createSegment has already written the details row. The decode rows
        // 7 and 2 inserted above supply the two names in the title.
        QVERIFY(f.exec(
            "update segment_details set segment_type=7, proprietario=2, notes='n1' where code='SEG1'"));
        QString title;
        QString note = "prefix:";
        f.model->mapGetDescriptionRoutes(f.scalar("select pkid from segments").toInt(), title, note);
        // The pattern fixes the whole title except the number, which is captured and may lie
        // between 0.98 and 1.02, as the ground length is only known roughly.
        const QRegularExpressionMatch m =
            QRegularExpression("^SEG1 \\(([0-9.]+) km\\) - TRINCEA - COMUNE$").match(title);
        QVERIFY2(m.hasMatch(), qPrintable(title));
        QVERIFY(std::abs(m.captured(1).toDouble() - 1.0) <= 0.02);
        // For routes the note is added to what the caller passed in, whereas nodes replace it.
        QCOMPARE(note, QString("prefix:n1"));

        // Without end points the length text is empty; without notes the note is emptied.
        QVERIFY(f.exec("insert into segments(code,node_a,node_b) values('SEG2','GONE','GONE2')"));
        QVERIFY(f.exec("insert into segment_details(code,segment_type,proprietario) values('SEG2',0,0)"));
        f.model->mapGetDescriptionRoutes(f.scalar("select pkid from segments where code='SEG2'").toInt(),
                                         title, note);
        QCOMPARE(title, QString("SEG2 () - N.D. - N.D."));
        QVERIFY(note.isEmpty());
    }

    void planTitles_data()
    {
        QTest::addColumn<QVariant>("descriptio");
        QTest::addColumn<QString>("title");
        QTest::newRow("with description") << QVariant("Via Roma") << "TRACCIATO - Via Roma";
        // The text "0" counts as no description, the same as null, so the title is the type alone
        // without a dash.
        QTest::newRow("zero text") << QVariant("0") << "TRACCIATO";
        QTest::newRow("null") << QVariant() << "TRACCIATO";
    }
    void planTitles()
    {
        QFETCH(QVariant, descriptio);
        QFETCH(QString, title);
        // An empty QVariant is turned into a null of type string, so that the parameter is bound
        // as a proper SQL null.
        QVERIFY(f.exec("insert into pni_planimetria(pkid,type,descriptio,geom,xmin,ymin,xmax,ymax) "
                       "values(3,'TRACCIATO',?,x'00',0,0,0,0)",
                       {descriptio.isNull() ? QVariant(QVariant::String) : descriptio}));
        QString t;
        QString note = "x";
        f.model->mapGetDescriptionPNIPlanimetria(3, t, note);
        QCOMPARE(t, title);
        QVERIFY(note.isEmpty());
    }

    void networkPlanAndPhotoTitles()
    {
        QVERIFY(f.exec("insert into deco_pni_types(pkid,descr) values(5,'RETE TELECOM')"));
        QVERIFY(f.exec("insert into deco_pni_RETE(pkid,descr) values(2,'PRIMARIA')"));
        QVERIFY(f.exec("insert into pni(pkid,tipo,tipo_rete_,note,geom,xmin,ymin,xmax,ymax) "
                       "values(12,5,2,'nota pni',x'00',0,0,0,0)"));
        QString title;
        QString note;
        f.model->mapGetDescriptionPNIRoutes(12, title, note);
        // The title begins with the pkid, here 12, followed by the two decoded names.
        QCOMPARE(title, QString("12 - Tipo: RETE TELECOM - Rete: PRIMARIA"));
        QCOMPARE(note, QString("nota pni"));

        // Both photos belong to node N7. Asking for P2 alone must give the count for the node, 2,
        // and not 1 for the single photo.
        for (const char* code : {"P1", "P2"})
            QVERIFY(f.exec("insert into node_photos(code,dt_exec,code_node,geom) values(?,'d','N7','x')",
                           {code}));
        QVERIFY(
            f.exec("insert into segment_photos(code,dt_exec,code_segment,geom) values('P3','d','S9','x')"));
        note = "x";
        f.model->mapGetDescriptionPhotoNodes(f.scalar("select pkid from node_photos where code='P2'").toInt(),
                                             title, note);
        QCOMPARE(title, QString("Nodo: N7 (2 foto)"));
        QVERIFY(note.isEmpty());
        f.model->mapGetDescriptionPhotoRoutes(f.scalar("select pkid from segment_photos").toInt(), title,
                                              note);
        QCOMPARE(title, QString("Tratta: S9 (1 foto)"));
    }

    void missingRowLeavesBothOutputs()
    {
        // The six methods share one signature, so one loop over member pointers covers them. A new
        // description method belongs in this list.
        const Describe all[] = {
            &VivIvodo::mapGetDescriptionNodes,      &VivIvodo::mapGetDescriptionRoutes,
            &VivIvodo::mapGetDescriptionPNIRoutes,  &VivIvodo::mapGetDescriptionPNIPlanimetria,
            &VivIvodo::mapGetDescriptionPhotoNodes, &VivIvodo::mapGetDescriptionPhotoRoutes};
        for (Describe describe : all) {
            // With no row for the pkid, both strings keep what the caller put there, unlike a row
            // without notes, which empties the note. Callers must therefore set their own defaults
            // before the call.
            QString title = "t";
            QString note = "n";
            (f.model.get()->*describe)(4242, title, note);
            QCOMPARE(title, QString("t"));
            QCOMPARE(note, QString("n"));
        }
    }
};

QTEST_MAIN(TestVivIvodoDescriptions)
#include "tst_VivIvodoDescriptions.moc"
