import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import KpxGis 1.0
import "qrc:/kelto/font-awesome-qml"
import "../Overlaps.js" as Overlaps
import "qrc:/kelto/kpxcomponents"

// The screens around the maps and the parcel owners screens, each created as the root window would,
// with a shell recording the pages they push and pop, and the root window's legend type and icon font.
Item {
    id: root
    width: 500
    height: 500

    property int legendType: 0
    property var pushed: []
    property int pops: 0

    Shell {
        id: testShell
        pushStackView: function (qmlName) { pushed.push(qmlName) }
        pushStackViewId: function (qmlName, theId) { pushed.push(qmlName + "#" + theId) }
        popStackView: function () { pops += 1 }
    }

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    function make(testCase, url, props) {
        var component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            console.warn(component.errorString())
        var initial = props || { width: root.width, height: root.height }
        initial.shell = testShell
        var item = testCase.createTemporaryObject(component, root, initial)
        testCase.verify(item !== null, url)
        return item
    }

    function resetRoot() {
        pushed = []
        pops = 0
    }

    // The application map of the fixture project.
    Component {
        id: generalMapComponent
        GeneralMap {
            width: 400
            height: 400
        }
    }

    // ---------------------------------------------------------------- map settings

    TestCase {
        id: configCase
        name: "GisConfigForm"
        when: windowShown

        property var map: null
        property var calls: []

        // Stands for the map item and records every setter the screen calls.
        function recordingMap(target) {
            var calls = configCase.calls = []
            function getter(name) { return function(arg) { return target[name](arg) } }
            function setter(name) {
                return function(a, b) {
                    calls.push(name + " " + a + (b === undefined ? "" : " " + b))
                    return target[name](a, b)
                }
            }
            var proxy = {}
            var getters = ["getRoutesTheme", "getNodesTheme", "getShowAllNotes", "getRoutesFilter",
                           "getNodesFilter", "isInLayerList"]
            var setters = ["setRoutesTheme", "setNodesTheme", "setShowAllNotes", "setRoutesFilter",
                           "setNodesFilter", "addToLayerList", "setLayerVisible"]
            for (var i = 0; i < getters.length; ++i)
                proxy[getters[i]] = getter(getters[i])
            for (var j = 0; j < setters.length; ++j)
                proxy[setters[j]] = setter(setters[j])
            return proxy
        }

        function layerShown(name) {
            var layers = map.getGroupLayers("overlay")
            for (var i = 0; i < layers.length; ++i)
                if (layers[i].name === name)
                    return layers[i].isVisible
            return false
        }

        function openForm() {
            var form = make(configCase, "qrc:/GisConfigForm.qml")
            compare(form.title, "Impostazioni mappa")
            form.setGeneralMap(recordingMap(map))
            form.loadData()
            return form
        }

        function init() {
            map = createTemporaryObject(generalMapComponent, root)
            verify(map !== null)
            map.setRoutesTheme(2)
            map.setNodesTheme(1)
            map.setShowAllNotes(1)
            map.setRoutesFilter(1)
            map.setNodesFilter(3)
        }

        function test_openingChangesNothing() {
            var form = openForm()
            compare(findChild(form, "routesTheme").currentIndex, 2)
            compare(findChild(form, "nodesTheme").currentIndex, 1)
            compare(findChild(form, "notesMode").currentIndex, 1)
            compare(findChild(form, "routesFilter").currentIndex, 1)
            compare(findChild(form, "nodesFilter").currentIndex, 3)
            compare(findChild(form, "photoNodes").checked, false)
            compare(findChild(form, "photoRoutes").checked, false)
            compare(calls, [])
            compare(form.saveRecord(), true)
            compare(calls, [])
        }

        function test_choiceActsAtOnce_data() {
            return [
                { tag: "segment theme", box: "routesTheme", index: 1, call: "setRoutesTheme 1",
                  read: function() { return map.getRoutesTheme() } },
                { tag: "node theme", box: "nodesTheme", index: 0, call: "setNodesTheme 0",
                  read: function() { return map.getNodesTheme() } },
                { tag: "notes", box: "notesMode", index: 0, call: "setShowAllNotes 0",
                  read: function() { return map.getShowAllNotes() } },
                { tag: "segment filter", box: "routesFilter", index: 2, call: "setRoutesFilter 2",
                  read: function() { return map.getRoutesFilter() } },
                { tag: "node filter", box: "nodesFilter", index: 0, call: "setNodesFilter 0",
                  read: function() { return map.getNodesFilter() } }
            ]
        }

        function test_choiceActsAtOnce(data) {
            var form = openForm()
            findChild(form, data.box).currentIndex = data.index
            compare(calls, [data.call])
            compare(data.read(), data.index)
        }

        function test_photoLayerBox_data() {
            return [
                { tag: "node photos", box: "photoNodes", layer: "ph_nodes" },
                { tag: "segment photos", box: "photoRoutes", layer: "ph_routes" }
            ]
        }

        function test_photoLayerBox(data) {
            var form = openForm()
            var box = findChild(form, data.box)
            mouseClick(box)
            compare(box.checked, true)
            verify(map.isInLayerList(data.layer))
            verify(layerShown(data.layer))
            mouseClick(box)
            compare(box.checked, false)
            verify(!map.isInLayerList(data.layer))
            verify(!layerShown(data.layer))
            compare(calls, ["addToLayerList " + data.layer + " true", "setLayerVisible " + data.layer + " true",
                            "setLayerVisible " + data.layer + " false", "addToLayerList " + data.layer + " false"])
        }

        function test_photoLayerInSwitcherIsShownAgain() {
            map.addToLayerList("ph_routes", true)
            map.setLayerVisible("ph_routes", false)
            var form = openForm()
            compare(findChild(form, "photoRoutes").checked, true)
            compare(findChild(form, "photoNodes").checked, false)
            verify(layerShown("ph_routes"))
        }
    }

    // ---------------------------------------------------------------- legend

    TestCase {
        id: legendCase
        name: "GisLegendMainForm"
        when: windowShown

        function init() {
            resetRoot()
        }

        function test_opensOnTheAskedPage_data() {
            return [
                { tag: "nodes", type: 0, title: "Legenda: NODI" },
                { tag: "segments, from the segment toolbar", type: 1, title: "Legenda: TRATTE" },
                { tag: "network-plan routes", type: 2, title: "Legenda: INFRASTRUTTURA" }
            ]
        }

        function test_opensOnTheAskedPage(data) {
            legendType = data.type
            var form = make(legendCase, "qrc:/GisLegendMainForm.qml")
            var view = findChild(form, "legendView")
            compare(view.currentIndex, data.type)
            compare(form.title, data.title)
            var theme = dizDb.getTheme(data.type)
            verify(theme.length > 0)
            var list = findChild(view.currentItem, "legendList")
            compare(list.count, theme.length)
            tryVerify(function() { return list.itemAtIndex(0) !== null }, untilTestLimit)
            var line = list.itemAtIndex(0)
            compare(line.height, 30)
            compare(line.children[1].text, theme[0].descr)
            // The symbol is found among the resources.
            tryCompare(line.children[0], "status", Image.Ready, untilTestLimit)
        }

        function test_titleFollowsSwiping() {
            legendType = 0
            var form = make(legendCase, "qrc:/GisLegendMainForm.qml")
            var view = findChild(form, "legendView")
            view.incrementCurrentIndex()
            compare(form.title, "Legenda: TRATTE")
            compare(findChild(form, "legendIndicator").currentIndex, 1)
            view.incrementCurrentIndex()
            compare(form.title, "Legenda: INFRASTRUTTURA")
        }
    }

    // ---------------------------------------------------------------- entity search

    TestCase {
        id: findCase
        name: "GisFindNttForm"
        when: windowShown

        // A node whose code keeps the installation seed's lower case, as the server gives it.
        function init() {
            resetRoot()
            verify(fixture.putNode("al_N70", 1262300, 5544300, true))
        }

        function cleanup() {
            verify(fixture.putNode("al_N70", 0, 0, false))
        }

        function test_search_data() {
            return [
                { tag: "node typed in lower case", kind: 0, code: "n_3_3", found: true, x: 1262120, y: 5544120 },
                { tag: "code with lower-case letters", kind: 0, code: "al_N70", found: true, x: 1262300, y: 5544300 },
                { tag: "code with lower-case letters typed in upper case", kind: 0, code: "AL_N70", found: true,
                  x: 1262300, y: 5544300 },
                { tag: "segment", kind: 1, code: "S_3_3", found: true, x: 1262140, y: 5544120 },
                { tag: "a node code as a segment", kind: 1, code: "N_3_3", found: false },
                { tag: "unknown code", kind: 0, code: "ZZZ", found: false }
            ]
        }

        function test_search(data) {
            var form = make(findCase, "qrc:/GisFindNttForm.qml")
            compare(form.title, "Cerca entità")
            compare(findChild(form, "codeField").placeholderText, "<Scrivere codice da cercare>")
            tryCompare(findChild(form, "btnSearch"), "text", "\uf002", untilTestLimit)
            findChild(form, "kindBox").currentIndex = data.kind
            findChild(form, "codeField").text = data.code
            mouseClick(findChild(form, "btnSearch"))
            compare(pops, data.found ? 1 : 0)
            if (!data.found)
                return
            // The map screen, shown again, centres on the entity.
            var map = createTemporaryObject(generalMapComponent, root)
            map.processMapZoom()
            fuzzyCompare(map.getCenter().x, data.x, 1)
            fuzzyCompare(map.getCenter().y, data.y, 1)
        }
    }

    // ---------------------------------------------------------------- offline download

    TestCase {
        id: offlineCase
        name: "FormConfigOfflineMaps"
        when: windowShown

        property var texts: []

        SignalSpy {
            id: doingSpy
            signalName: "processDoing"
        }

        function openForm(x, y, zoom) {
            verify(dizDb.setMetadata("initial_view", JSON.stringify({ x: x, y: y, zoom: zoom, rotation: 0 })))
            var form = make(offlineCase, "qrc:/FormConfigOfflineMaps.qml")
            form.loadData()
            compare(form.title, "Download offline map")
            compare(findChild(form, "statusLabel").text, "Premi Esegui per iniziare")
            var status = findChild(form, "statusLabel")
            texts = []
            status.textChanged.connect(function() { texts.push(status.text) })
            doingSpy.target = findChild(form, "offlineMap")
            doingSpy.clear()
            return form
        }

        function test_fullyCachedAreaAsksForNothing() {
            verify(fixture.cacheTiles(1300000, 5600000, 600, 0, 18))
            var form = openForm(1300000, 5600000, 18)
            mouseClick(findChild(form, "btnExecute"))
            compare(texts, ["Step: 0 di 1", "Processo completato con successo"])
            compare(doingSpy.count, 0)
            var progress = findChild(form, "progress")
            compare(progress.value, progress.to)
            compare(findChild(form, "busy").running, false)
        }

        function test_downloadRunsOneTileAtATime() {
            var form = openForm(1320000, 5620000, 18)
            var button = findChild(form, "btnExecute")
            mouseClick(button)
            // Asked for and not yet stored: the button waits for the end.
            compare(button.enabled, false)
            compare(findChild(form, "busy").running, true)
            tryCompare(findChild(form, "statusLabel"), "text", "Processo completato con successo",
                       untilTestLimit)
            compare(button.enabled, true)
            var steps = form.steps
            verify(steps > 19)
            compare(texts[0], "Step: 0 di " + steps)
            compare(texts[1], "Step: 2 di " + steps)
            compare(texts[texts.length - 2], "Step: " + steps + " di " + steps)
            compare(doingSpy.count, steps - 1)
            var progress = findChild(form, "progress")
            compare(progress.value, steps)

            // Everything is stored now: a second run has the start-up step only.
            texts = []
            mouseClick(button)
            compare(texts, ["Step: 0 di 1", "Processo completato con successo"])
        }

        function test_areaTooLargeIsRefused() {
            var form = openForm(1340000, 5640000, 8)
            mouseClick(findChild(form, "btnExecute"))
            compare(texts.length, 1)
            verify(/^Area troppo grande: servirebbero \d+ tile \(massimo 100000\)$/.test(texts[0]), texts[0])
            compare(doingSpy.count, 0)
            compare(findChild(form, "btnExecute").enabled, true)
        }

        function test_leavingSavesTheView() {
            var form = openForm(1350000.5, 5650000.5, 17)
            verify(dizDb.setMetadata("initial_view", ""))
            verify(form.saveData())
            var saved = JSON.parse(dizDb.getMetadata("initial_view"))
            compare(saved.x, 1350000.5)
            compare(saved.zoom, 17)
        }
    }

    // ---------------------------------------------------------------- parcel owners

    TestCase {
        id: ownersCase
        name: "FormOwners"
        when: windowShown

        function init() {
            resetRoot()
            verify(fixture.resetOwners())
        }

        function openForm() {
            var form = make(ownersCase, "qrc:/FormOwners.qml")
            form.setGeneralMap(null)
            form.loadData()
            return form
        }

        function ownerRows(form) {
            return findChild(form, "ownersList").model
        }

        function test_lists() {
            var form = openForm()
            compare(form.title, "Interroga particelle (3 part)")
            compare(findChild(form, "toAskLabel").text, "Da interrogare (2 part)")
            compare(findChild(form, "btnAsk").enabled, true)
            var box = findChild(form, "parcelBox")
            compare(box.count, 3)
            compare(box.currentIndex, 0)
            compare(box.currentText, "Cuneo/A - 12 - 345 (0 prop)")
            compare(box.textAt(2), "Boves - 3 - 17 (1 prop)")
            compare(findChild(form, "btnDetail").enabled, true)
            var rows = ownerRows(form)
            compare(rows.length, 2)
            compare(rows[0].cf, "Cod. fiscale")
            compare(rows[0].name, "Denominazione")
            compare(rows[0].header, true)
            compare(rows[1].name, "Verdi Giuseppe")
            compare(findChild(form, "ownersList").count, 2)
            compare(findChild(form, "countLabel").text, "1 proprietari")
            compare(findChild(form, "busy").visible, false)
            compare(form.saveRecord(), true)
        }

        function test_allAskedDisablesTheQuery() {
            fixture.chooseParcels([5003])
            var form = openForm()
            compare(findChild(form, "toAskLabel").text, "Da interrogare (OK)")
            compare(findChild(form, "btnAsk").enabled, false)
        }

        function test_query_data() {
            return [
                { tag: "owners read at once", todo: 0, last: "Operazione conclusa", fetches: 0 },
                { tag: "a round on the cadastral service first", todo: 4, last: "Operazione conclusa", fetches: 1 }
            ]
        }

        function test_query(data) {
            fixture.setServerReply("askOwners", { json: { todo: data.todo } }, -1)
            var form = openForm()
            var button = findChild(form, "btnAsk")
            mouseClick(button)
            // While the query runs it cannot be started again, and the list gives way to the indicator.
            compare(button.enabled, false)
            compare(findChild(form, "busy").visible, true)
            compare(findChild(form, "ownersFrame").visible, false)
            mouseClick(button)
            tryCompare(findChild(form, "statusLabel"), "text", data.last, untilTestLimit)
            compare(fixture.serverRequests("askOwners"), 1)
            compare(fixture.serverRequests("fetchPropBatch"), data.fetches)
            // Refilled: every parcel asked, so the query is off, and the owners of all three listed.
            compare(findChild(form, "ownersFrame").visible, true)
            compare(findChild(form, "busy").visible, false)
            compare(findChild(form, "toAskLabel").text, "Da interrogare (OK)")
            compare(button.enabled, false)
            compare(findChild(form, "countLabel").text, "3 proprietari")
            compare(fixture.asked(5001), 1)
            compare(fixture.asked(5002), 1)
            compare(findChild(form, "parcelBox").currentText, "Cuneo/A - 12 - 345 (2 prop)")
        }

        function test_failedQuery_data() {
            return [
                { tag: "parcel list refused", endpoint: "askOwners", reply: { status: 500 },
                  message: "errore lista particelle" },
                { tag: "cadastral service failed", endpoint: "fetchPropBatch", reply: { json: { status: "KO" } },
                  message: "errore sister" },
                { tag: "owners not read", endpoint: "getOwners", reply: { status: 500 }, message: "errore server" }
            ]
        }

        function test_failedQuery(data) {
            fixture.setServerReply("askOwners", { json: { todo: 1 } }, -1)
            fixture.setServerReply(data.endpoint, data.reply, -1)
            var form = openForm()
            mouseClick(findChild(form, "btnAsk"))
            tryCompare(findChild(form, "statusLabel"), "text", data.message, untilTestLimit)
            tryCompare(findChild(form, "ownersFrame"), "visible", true, untilTestLimit)
            compare(findChild(form, "toAskLabel").text, "Da interrogare (2 part)")
            compare(findChild(form, "btnAsk").enabled, true)
            compare(findChild(form, "countLabel").text, "1 proprietari")
        }

        function test_detailOpensTheChosenParcel() {
            var form = openForm()
            findChild(form, "parcelBox").currentIndex = 2
            mouseClick(findChild(form, "btnDetail"))
            compare(pushed, ["FormOwnersPart.qml#5003"])
        }
    }

    TestCase {
        id: partCase
        name: "FormOwnersPart"
        when: windowShown

        function init() {
            verify(fixture.resetOwners())
        }

        function test_ownersOfOneParcel() {
            var form = make(partCase, "qrc:/FormOwnersPart.qml")
            compare(form.title, "Proprietari particella")
            compare(findChild(form, "countLabel").text, "0 Proprietari")
            form.loadDataId(5003)
            var rows = findChild(form, "ownersList").model
            compare(rows.length, 2)
            compare([rows[0].perc, rows[0].sub, rows[0].tipo, rows[0].cf, rows[0].name],
                    ["%", "Sub", "Tipo", "Cod. fiscale", "Denominazione"])
            compare([rows[1].perc, rows[1].tipo, rows[1].cf, rows[1].name],
                    ["50.00", "proprietario", "VRDGPP70C03D205Z", "Verdi Giuseppe"])
            compare(findChild(form, "countLabel").text, "1 proprietari")
            var button = findChild(form, "btnClipboard")
            tryCompare(button, "text", "\uf0ea", untilTestLimit)
            mouseClick(button)
            compare(fixture.clipboardText(), "Boves-3-17\tVRDGPP70C03D205Z\tVerdi Giuseppe\t50\tproprietario\t\n")
            compare(form.saveRecord(), true)
        }

        function test_parcelWithoutOwners() {
            var form = make(partCase, "qrc:/FormOwnersPart.qml")
            form.loadDataId(5001)
            compare(findChild(form, "ownersList").model.length, 1)
            compare(findChild(form, "countLabel").text, "0 proprietari")
            fixture.setClipboardText("something else")
            mouseClick(findChild(form, "btnClipboard"))
            compare(fixture.clipboardText(), "")
        }
    }

    // Both owner lists, as they stand in the window at its start size and at 1280x800 (less the tool
    // bar): no text runs into the next column, and no control covers another.
    TestCase {
        id: ownersLayoutCase
        name: "OwnersLayout"
        when: windowShown

        function init() {
            verify(fixture.resetOwners())
        }

        function test_nothingOverlaps_data() {
            var rows = []
            var sizes = [{ name: "start size", width: 800 }, { name: "1280x800", width: 1280 }]
            for (var i = 0; i < sizes.length; ++i) {
                rows.push({ tag: "owners, " + sizes[i].name, file: "FormOwners.qml", width: sizes[i].width })
                rows.push({ tag: "owners of a parcel, " + sizes[i].name, file: "FormOwnersPart.qml",
                            width: sizes[i].width })
            }
            return rows
        }

        function test_nothingOverlaps(data) {
            var form = make(ownersLayoutCase, "qrc:/" + data.file, { width: data.width, height: 752 })
            if (data.file === "FormOwners.qml")
                form.loadData()
            else
                form.loadDataId(5003)
            var list = findChild(form, "ownersList")
            tryVerify(function() { return list.itemAtIndex(1) !== null }, untilTestLimit)
            // The next frame, which places the rows' layouts, if one comes within 5 s: a frame need not
            // come when nothing is left to place, and waiting for one then would wait for ever.
            waitForRendering(form)
            compare(Overlaps.overlaps(form), [])
        }
    }
}
