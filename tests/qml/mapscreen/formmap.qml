import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import KpxGis 1.0
import "qrc:/assets/commands/FormGisMainResources.js" as Res
import "qrc:/kelto/kpxcomponents"

// The map screen on the fixture project, with a shell whose message dialog and page pushes record what
// the screen asked for, and the root window's legend type. The last case writes the screen as images
// for the documentation: the fixture network over cached base-map tiles, and a segment being drawn.
Item {
    id: root
    width: 1280
    height: 800

    property int legendType: -1
    property var pushed: []

    Shell {
        id: testShell
        msgDlg: msgDlg
        pushStackView: function (qmlName) { pushed.push(qmlName) }
        pushStackViewId: function (qmlName, theId) { pushed.push(qmlName + "#" + theId) }
    }

    QtObject {
        id: msgDlg
        property string title: ""
        property string text: ""
        property int count: 0
        function displayDlg(pTitle, pText, pWithYn, pOperation) {
            title = pTitle
            text = pText
            count += 1
        }
    }

    // Fixture grid: node pkids row by row from 1, 20 columns; segments between column neighbours.
    readonly property int columns: 20
    function nodeId(column, row) { return row * columns + column + 1 }
    function segmentId(column, row) { return row * (columns - 1) + column + 1 }

    // Mode ids of the command table.
    readonly property int modeGeneral: 0
    readonly property int modeNodes: 1
    readonly property int modeRoutes: 2
    readonly property int modeParcels: 3
    readonly property int modePhotoNodes: 4
    readonly property int modePhotoRoutes: 5
    readonly property int modeNewRoute: 6
    readonly property int modeLink: 7

    TestCase {
        id: formCase
        name: "FormMap"
        when: windowShown

        property var form: null

        function init() {
            testShell.prjIsReadOnly = false
            legendType = -1
            pushed = []
            msgDlg.count = 0
            msgDlg.text = ""
            dizDb.selNode = 0
            dizDb.selRoute = 0
            var component = Qt.createComponent("qrc:/FormMap.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            form = createTemporaryObject(component, root, { shell: testShell, width: root.width, height: root.height })
            verify(form !== null)
            tryCompare(form, "mapStarted", true, untilTestLimit)
        }

        function button(mode, sub) {
            return findChild(form, "cmd_" + mode + "_" + sub)
        }

        function theMap() {
            return findChild(form, "theMap")
        }

        function test_titleAfterCompletion() {
            compare(form.title, "Seleziona nodo")
            compare(form.currentOperationId, modeNodes)
            compare(form.titleIcon, "assets/svg/stop-circle-regular.svg")
            verify(form.hasOption && form.hasCfg && form.hasOptionIcon)
            compare(form.getGeneralMap(), theMap())
            compare(findChild(form, "toolbar_" + modeNodes).visible, true)
            compare(findChild(form, "toolbar_" + modeRoutes).visible, false)
        }

        function test_commandsFollowSelection_data() {
            return [
                { tag: "nodes", mode: 1, prop: "selNode", id: nodeId(3, 3),
                  onlySelected: [0, 5, 2, 3, 4], onlyUnselected: [1, 101], always: [102] },
                { tag: "segments", mode: 2, prop: "selRoute", id: segmentId(3, 3),
                  onlySelected: [0, 4, 2, 3], onlyUnselected: [1, 101], always: [102] }
            ]
        }

        function test_commandsFollowSelection(data) {
            form.setMode(data.mode)
            var i
            for (i = 0; i < data.onlySelected.length; ++i)
                compare(button(data.mode, data.onlySelected[i]).visible, false, "sub " + data.onlySelected[i])
            for (i = 0; i < data.onlyUnselected.length; ++i)
                compare(button(data.mode, data.onlyUnselected[i]).visible, true, "sub " + data.onlyUnselected[i])
            dizDb[data.prop] = data.id
            for (i = 0; i < data.onlySelected.length; ++i)
                compare(button(data.mode, data.onlySelected[i]).visible, true, "sub " + data.onlySelected[i])
            for (i = 0; i < data.onlyUnselected.length; ++i)
                compare(button(data.mode, data.onlyUnselected[i]).visible, false, "sub " + data.onlyUnselected[i])
            for (i = 0; i < data.always.length; ++i)
                compare(button(data.mode, data.always[i]).visible, true)
        }

        function test_drawerModeShowsItsToolbarOnly_data() {
            return [
                { tag: "general", mode: 0, label: "Comandi generali", pick: "" },
                { tag: "node photos", mode: 4, label: "Seleziona foto nodi", pick: "ph_nodes" },
                { tag: "parcels", mode: 3, label: "Particelle", pick: "parcels" }
            ]
        }

        function test_drawerModeShowsItsToolbarOnly(data) {
            form.openOptions()
            var drawer = findChild(form, "modeDrawer")
            tryCompare(drawer, "opened", true, untilTestLimit)
            var entry = findChild(drawer.contentItem, "mode_" + data.mode)
            verify(entry !== null)
            mouseClick(entry)
            tryCompare(drawer, "visible", false, untilTestLimit)
            compare(form.title, data.label)
            for (var m = 0; m <= 8; ++m)
                compare(findChild(form, "toolbar_" + m).visible, m === data.mode, "toolbar " + m)
            compare(theMap().getSelectionMode(),
                    data.mode === modeParcels ? GisMap.SelectionAppend : GisMap.SelectionSingle)
        }

        function test_refusals_data() {
            var head = "Impossibile continuare\n"
            return [
                { tag: "node form", mode: 1, sub: 0, text: head + "Devi selezionare un nodo" },
                { tag: "node photos", mode: 1, sub: 5, text: head + "Devi selezionare un nodo" },
                { tag: "node move", mode: 1, sub: 2, text: head + "Devi selezionare un nodo" },
                { tag: "node delete", mode: 1, sub: 3, text: head + "Devi selezionare un nodo" },
                { tag: "node link", mode: 1, sub: 4, text: head + "Devi selezionare il nodo di partenza" },
                { tag: "segment form", mode: 2, sub: 0, text: head + "Devi selezionare una tratta" },
                { tag: "segment photos", mode: 2, sub: 4, text: head + "Devi selezionare una tratta" },
                { tag: "segment move", mode: 2, sub: 2, text: head + "Devi selezionare una tratta" },
                { tag: "segment delete", mode: 2, sub: 3, text: head + "Devi selezionare una tratta" },
                { tag: "owners", mode: 3, sub: 0, text: head + "Devi selezionare almeno una particella" },
                { tag: "node photo", mode: 4, sub: 0, text: head + "Devi selezionare una foto" },
                { tag: "segment photo", mode: 5, sub: 0, text: head + "Devi selezionare una foto" },
                { tag: "link without end", mode: 7, sub: 0, text: head + "Devi selezionare il nodo di destinazione" }
            ]
        }

        function test_refusals(data) {
            form.setMode(data.mode)
            form.runCommand(data.mode, data.sub)
            compare(msgDlg.count, 1)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, data.text)
            compare(pushed.length, 0)
            compare(form.currentOperationId, data.mode)
        }

        function test_deleteLinkedNodeKeepsIt() {
            dizDb.selNode = nodeId(2, 4)
            form.runCommand(modeNodes, 3)
            compare(msgDlg.text, "Impossibile continuare\nIl nodo selezionato è inizio o fine di una tratta")
            compare(dizDb.getNodeDetail("N_2_4").pkid, nodeId(2, 4))
            compare(legendType, 0)
        }

        // Answers of the data model that refuse a delete: the record stays and the message says why.
        function test_deleteRefusedByTheModel_data() {
            var head = "Impossibile continuare\n"
            return [
                { tag: "node known to the server", mode: 1, prop: "selNode", id: nodeId(3, 0),
                  text: head + "Il nodo selezionato è già stato inviato al server",
                  kept: function() { return dizDb.getNodeDetail("N_3_0").pkid === nodeId(3, 0) } },
                { tag: "segment known to the server", mode: 2, prop: "selRoute", id: segmentId(4, 0),
                  text: head + "La tratta selezionata è già stata inviato al server",
                  kept: function() { return dizDb.getNttId(1, "S_4_0") === segmentId(4, 0) } }
            ]
        }

        function test_deleteRefusedByTheModel(data) {
            form.setMode(data.mode)
            dizDb[data.prop] = data.id
            form.runCommand(data.mode, 3)
            compare(msgDlg.count, 1)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, data.text)
            verify(data.kept())
            compare(legendType, data.mode - 1)
        }

        function test_multiPartSegmentNotEdited() {
            // The fixture's last segment, the first pkid after the grid's, has two parts: one edit
            // line cannot hold it.
            form.setMode(modeRoutes)
            dizDb.selRoute = segmentId(0, 15)
            form.runCommand(modeRoutes, 2)
            compare(msgDlg.count, 1)
            compare(msgDlg.text,
                    "Impossibile continuare\nLa geometria della tratta selezionata non si può modificare")
            compare(form.title, "Seleziona tratta")
            compare(theMap().editCountVertexes(GisMap.EditLineString), 0)
        }

        function test_commandIconsInResources() {
            var icons = []
            var i, j
            for (i = 0; i < Res.commonCommands.length; ++i)
                icons.push(Res.commonCommands[i].icon)
            for (i = 0; i < Res.modes.length; ++i) {
                icons.push(Res.modes[i].icon)
                for (j = 0; j < Res.modes[i].commands.length; ++j)
                    icons.push(Res.modes[i].commands[j].icon)
            }
            for (i = 0; i < icons.length; ++i) {
                var image = createTemporaryQmlObject(
                            "import QtQuick 2.12; Image { source: \"qrc:/" + icons[i] + "\" }", root)
                tryCompare(image, "status", Image.Ready, untilTestLimit, icons[i])
            }
        }

        function test_readOnlyProjectHidesAndRefusesEdits() {
            testShell.prjIsReadOnly = true
            verify(!button(modeNodes, 1).visible)
            dizDb.selNode = nodeId(5, 5)
            verify(!button(modeNodes, 3).visible)
            verify(button(modeNodes, 0).visible) // the form still opens, to read
            form.runCommand(modeNodes, 3)
            compare(msgDlg.text, "Impossibile continuare\nIl progetto è in sola lettura")
            compare(dizDb.getNodeDetail("N_5_5").pkid, nodeId(5, 5))
        }

        function test_newSegmentByClicks() {
            form.setMode(modeRoutes)
            form.runCommand(modeRoutes, 1)
            compare(form.title, "Nuova tratta")
            var map = theMap()
            map.clickedOnPoint(1262010, 5544330)
            map.clickedOnPoint(1262050, 5544335)
            compare(map.editCountVertexes(GisMap.EditLineString), 2)
            form.runCommand(modeNewRoute, 1) // undo
            compare(map.editCountVertexes(GisMap.EditLineString), 1)
            form.runCommand(modeNewRoute, 3) // cancel
            compare(form.title, "Seleziona tratta")
            compare(map.editCountVertexes(GisMap.EditLineString), 0)
            // Clicks outside the drawing mode add nothing.
            map.clickedOnPoint(1262010, 5544330)
            compare(map.editCountVertexes(GisMap.EditLineString), 0)
        }

        function test_linkCancelled() {
            dizDb.selNode = nodeId(6, 6)
            form.runCommand(modeNodes, 4)
            compare(form.title, "Collega nodi")
            compare(form.linkNodeSource, nodeId(6, 6))
            form.runCommand(modeLink, 1)
            compare(form.title, "Seleziona nodo")
            compare(form.linkNodeSource, 0)
        }

        function test_coordinatesPanel() {
            var panel = findChild(form, "coordsPanel")
            verify(!panel.visible)
            form.runCommand(modeNodes, 101)
            verify(panel.visible)
            var field = findChild(form, "coordsText")
            verify(/^\d+\.\d\d,\d+\.\d\d$/.test(field.text), field.text)
            // The three-word format answers later: the text stays until then.
            var box = findChild(form, "formatBox")
            box.currentIndex = 4
            form.formatCoords()
            verify(/^\d+\.\d\d,\d+\.\d\d$/.test(field.text), field.text)
            box.currentIndex = 1
            form.formatCoords()
            verify(/^\d+\.\d{4},\d+\.\d{4}$/.test(field.text), field.text)
        }

        function test_gpsPositionEnablesCentring() {
            var gps = findChild(form, "btnGps")
            verify(!gps.enabled)
            form.useGpsPosition(NaN, 9.2)
            verify(!form.atLeastOnePoisition)
            form.useGpsPosition(45.5, 9.2)
            verify(form.atLeastOnePoisition)
            verify(gps.enabled)
        }

        function test_saveDataKeepsTheView() {
            verify(form.saveData())
            verify(dizDb.getMetadata("initial_view").indexOf("zoom") >= 0)
        }
    }

    TestCase {
        id: shotCase
        name: "MapScreenshots"
        when: windowShown

        function showFixture() {
            var component = Qt.createComponent("qrc:/FormMap.qml")
            var form = createTemporaryObject(component, root, { shell: testShell, width: root.width, height: root.height })
            tryCompare(form, "mapStarted", true, untilTestLimit)
            var map = findChild(form, "theMap")
            map.setCenter(1262380, 5544240)
            map.zoomIn()
            map.zoomIn()
            // Wait for the survey layers and the cached tiles, drawn.
            tryVerify(function() { return mapShown.shown(map) }, untilTestLimit)
            return form
        }

        function save(item, name) {
            var saved = false
            var size = null
            verify(item.grabToImage(function(result) {
                size = result.image ? Qt.size(item.width, item.height) : null
                saved = result.saveToFile(screenshotDir + "/" + name)
            }, Qt.size(1280, 800)))
            tryVerify(function() { return saved }, untilTestLimit)
        }

        function test_map() {
            var form = showFixture()
            dizDb.selNode = 0
            save(root, "map.png")
        }

        function test_drawing() {
            var form = showFixture()
            form.setMode(2)
            form.runCommand(2, 1)
            var map = findChild(form, "theMap")
            map.clickedOnPoint(1262130, 5544300)
            map.clickedOnPoint(1262210, 5544345)
            map.clickedOnPoint(1262330, 5544330)
            map.clickedOnPoint(1262420, 5544380)
            compare(map.editCountVertexes(GisMap.EditLineString), 4)
            verify(waitForRendering(map, untilTestLimit))
            save(root, "map-drawing.png")
        }
    }
}
