import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import KpxGis 1.0
import "qrc:/kelto/font-awesome-qml"
import "qrc:/kelto/kpxcomponents"

// The points-of-interest screen on the fixture project, with a real map item handed over and a shell
// that counts the pops.
Item {
    id: root
    width: 800
    height: 800

    property int pops: 0

    Shell {
        id: testShell
        popStackView: function () { pops += 1 }
    }

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    GeneralMap {
        id: theMap
        width: 400
        height: 300
        visible: false
    }

    SignalSpy {
        id: closeSpy
        target: dizEvents
        signalName: "closeCurrentForm"
    }

    TestCase {
        id: poiCase
        name: "PoiListForm"
        when: windowShown

        property var form: null

        function init() {
            verify(fixture.reset())
            pops = 0
            closeSpy.clear()
            form = null
        }

        function open(withMap) {
            var component = Qt.createComponent("qrc:/kelto/PoiListForm.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            form = createTemporaryObject(component, root, { shell: testShell, width: root.width, height: root.height })
            verify(form !== null)
            if (withMap)
                form.setGeneralMap(theMap)
            form.loadData()
            waitForRendering(form)
            return form
        }

        function entry(code) {
            return findChild(form, "poi_" + code)
        }

        function text(item, name) {
            return findChild(item, name).text
        }

        function test_listedByDescription() {
            open(true)
            compare(form.title, "Punti di interesse")
            compare(form.hasOption, undefined)
            var list = findChild(form, "poiList")
            compare(list.count, 2)
            // The empty description sorts first.
            compare(form.points[0].code, "ab_P2")
            compare(text(entry("ab_P2"), "poiDescr"), "<nessuna descrizione>")
            compare(text(entry("ab_P1"), "poiCode"), "ab_P1")
            verify(findChild(entry("ab_P1"), "poiCode").font.bold)
            compare(text(entry("ab_P1"), "poiDescr"), "Cabina")
            compare(text(entry("ab_P1"), "poiDate"), "05/03/2024")
            tryCompare(awesome, "loaded", true, untilTestLimit)
            compare(text(entry("ab_P1"), "poiZoom"), "\uf124")
            compare(text(entry("ab_P1"), "poiDelete"), "\uf1f8")
        }

        function test_createAtTheMapCentre_data() {
            return [
                { tag: "trimmed text", typed: "  Armadio nuovo  ", created: true },
                { tag: "blank text", typed: "   ", created: false }
            ]
        }

        function test_createAtTheMapCentre(data) {
            open(true)
            findChild(form, "newPoiField").text = data.typed
            mouseClick(findChild(form, "newPoiButton"))
            compare(pops, data.created ? 1 : 0)
            compare(fixture.value("select count(*) from poi"), data.created ? 3 : 2)
            if (!data.created)
                return
            var centre = theMap.getCenter()
            var made = fixture.row("select code, geom from poi where descr='Armadio nuovo'")
            compare(made.code, "ab_P3")
            form.loadData()
            var point = form.points.filter(function(p) { return p.code === "ab_P3" })[0]
            fuzzyCompare(point.thex, centre.x, 0.01)
            fuzzyCompare(point.they, centre.y, 0.01)
        }

        function test_withoutMapNothingIsCreated() {
            open(false)
            findChild(form, "newPoiField").text = "Pozzo"
            mouseClick(findChild(form, "newPoiButton"))
            compare(pops, 0)
            compare(fixture.value("select count(*) from poi"), 2)
        }

        function test_deleteReloads() {
            open(true)
            mouseClick(findChild(entry("ab_P1"), "poiDelete"))
            compare(fixture.value("select count(*) from poi where code='ab_P1'"), 0)
            compare(findChild(form, "poiList").count, 1)
            compare(form.points[0].code, "ab_P2")
        }

        function test_zoomAsksTheMapAndCloses() {
            open(true)
            mouseClick(findChild(entry("ab_P1"), "poiZoom"))
            compare(closeSpy.count, 1)
            // The map screen, on top again, carries the request out.
            theMap.processMapZoom()
            var centre = theMap.getCenter()
            fuzzyCompare(centre.x, 1262500, 0.01)
            fuzzyCompare(centre.y, 5544700, 0.01)
        }
    }
}
