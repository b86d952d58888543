import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/kelto/font-awesome-qml"

// The statistics and export pages on the export fixture project, with the root window's icon font that
// they use; the export page driving the photo download job against a stand-in; and once inside the
// real root window, for the refresh on return.
Item {
    id: root
    width: 800
    height: 800

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    SignalSpy {
        id: eventSpy
        target: dizEvents
    }

    function make(testCase, file) {
        var component = Qt.createComponent("qrc:/" + file)
        if (component.status !== Component.Ready)
            console.warn(component.errorString())
        return testCase.createTemporaryObject(component, root, { width: root.width, height: root.height })
    }

    // Puts the fixture's project and records back as the fixture made them.
    function resetProject() {
        testHelper.exec("update net_reference set descr='Rilievo & <Città> nord', workmode=1, status=0, editmode=0")
        testHelper.exec("update nodes set id_master=null")
    }

    TestCase {
        id: statsCase
        name: "StatisticsForm"
        when: windowShown

        function init() {
            resetProject()
            eventSpy.clear()
        }

        function test_projectPanel() {
            var page = make(statsCase, "StatisticsForm.qml")
            verify(page)
            compare(page.title, "Statistiche")
            compare(page.hasOption, false)
            var panel = findChild(page, "projectPanel")
            compare(panel.height, 80)
            compare(panel.radius, 4)
            compare(findChild(page, "projectDescr").text, "Rilievo & <Città> nord")
            compare(findChild(page, "projectKind").text, "Controllo di pervietà")
            compare(findChild(page, "projectStatus").text, "In lavorazione")
            var changes = findChild(page, "projectChanges")
            compare(changes.text, "Hai modifiche da inviare al server")
            compare(changes.font.bold, true)
            compare(String(changes.color), "#ff0000")
            var edit = findChild(page, "projectEdit")
            compare(edit.text, "Modificabile")
            compare(edit.font.bold, false)
            compare(String(edit.color), "#008000")

            // loadData asks the data model again.
            testHelper.clearPending()
            testHelper.exec("update net_reference set editmode=1, status=2")
            page.loadData()
            compare(changes.text, "Non hai modifiche in sospeso")
            compare(changes.font.bold, false)
            compare(String(changes.color), "#008000")
            compare(edit.text, "Sola lettura")
            compare(edit.font.bold, true)
            compare(String(edit.color), "#ff0000")
            compare(findChild(page, "projectStatus").text, "Chiuso")
        }

        function test_noProject() {
            testHelper.exec("create table net_reference_saved as select * from net_reference")
            testHelper.exec("delete from net_reference")
            var page = make(statsCase, "StatisticsForm.qml")
            compare(findChild(page, "projectDescr").text, "Non definito")
            compare(findChild(page, "projectKind").text, "Non definito")
            compare(findChild(page, "projectStatus").text, "Non definito")
            testHelper.exec("insert into net_reference select * from net_reference_saved")
            testHelper.exec("drop table net_reference_saved")
        }

        function test_entriesOpenTheirPages_data() {
            return [
                { tag: "export", entry: "exportEntry", signal: "openStatisticsDownalod",
                  caption: "Esporta dati in locale" },
                { tag: "operator", entry: "zivEntry", signal: "openStatisticsZiv",
                  caption: "Statistiche Ziv interrato (dati locali)" },
                { tag: "public network", entry: "pubblicaEntry", signal: "openStatisticsPubblica",
                  caption: "Statistiche rete Pubblica (dati locali)" }
            ]
        }

        function test_entriesOpenTheirPages(data) {
            var page = make(statsCase, "StatisticsForm.qml")
            var entry = findChild(page, data.entry)
            verify(entry.visible)
            compare(entry.caption, data.caption)
            tryCompare(awesome, "loaded", true, untilTestLimit)
            var button = findChild(page, data.entry + "Button")
            compare(button.text, data.entry === "exportEntry" ? awesome.icons.fa_download : awesome.icons.fa_line_chart)
            eventSpy.signalName = data.signal
            mouseClick(button)
            compare(eventSpy.count, 1)
        }
    }

    TestCase {
        id: zivCase
        name: "StatisticsZivForm"
        when: windowShown

        function test_figures() {
            resetProject()
            var page = make(zivCase, "StatisticsZivForm.qml")
            compare(page.title, "Statistiche")
            var figures = dizDb.mapZivStatistics()
            // The operator's ducts S5 and S6; manholes N1 and the deleted N4, chamber N2.
            compare(figures.routeUOM, "Km")
            compare(findChild(page, "zivLength").text, figures.routeLen + " Km")
            compare(findChild(page, "zivManholes").text, "2")
            compare(findChild(page, "zivChambers").text, "1")
            compare(findChild(page, "projectDescr").text, "Rilievo & <Città> nord")
        }
    }

    TestCase {
        id: pubblicaCase
        name: "StatisticsPubblicaForm"
        when: windowShown

        function test_figures() {
            resetProject()
            var page = make(pubblicaCase, "StatisticsPubblicaForm.qml")
            compare(page.title, "Statistiche")
            var figures = dizDb.mapPubblicaStatistics()
            var suffixes = ["", "0", "1", "2", "12", "3", "4", "34"]
            for (var i = 0; i < suffixes.length; ++i) {
                var s = suffixes[i]
                compare(findChild(page, "len" + s).text, figures["routeLen" + s] + " " + figures["routeUOM" + s],
                        "routeLen" + s)
            }
            // S1 and the deleted S7 are pervious, the bow S2 partly so; nothing else.
            verify(findChild(page, "len1").text !== "0 m")
            verify(findChild(page, "len2").text !== "0 m")
            compare(findChild(page, "len0").text, "0 m")
            compare(findChild(page, "len34").text, "0 m")
        }
    }

    TestCase {
        id: downloadCase
        name: "StatisticsDownloadForm"
        when: windowShown

        property var page: null

        function init() {
            resetProject()
            testHelper.resetServer()
            dizDb.setMetadata("dwn_folder", "")
            page = make(downloadCase, "StatisticsDownloadForm.qml")
            verify(page)
        }

        function control(name) {
            return findChild(page, name)
        }

        // Chooses a fresh folder as the folder chooser would, and answers its path.
        function chooseNewFolder() {
            var folder = testHelper.newFolder()
            page.chooseFolder(testHelper.fileUrl(folder))
            return folder
        }

        function startExport(format) {
            control("formatBox").currentIndex = format
            var start = control("startButton")
            verify(start.enabled)
            mouseClick(start)
            return control("outcomeLabel").text
        }

        function test_initialState() {
            compare(page.title, "Scarica in locale")
            compare(page.hasOption, false)
            compare(control("outcomeLabel").text, "<Esito dell'operazione>")
            compare(control("folderField").placeholderText, "<Selezionare cartella>")
            compare(control("startButton").enabled, false)
            compare(control("formatBox").count, 5)
            compare(control("formatBox").textAt(3), "Certificato di pervietà illuminazione pubblica (progetto scaricato)")
            compare(control("filterBox").model, ["Tutti i nodi", "Solo nodi pfp/pfs"])
            compare(control("subdirCheck").text, "Crea")
            compare(control("subdirCheck").checked, true)
            compare(control("srLabel").visible, false)
            compare(control("srBox").currentText, "WGS 84 / Pseudo-Mercator")
            compare(control("busyIndicator").running, false)
            compare(control("progressBar").value, 0)
            var dialog = control("folderDialog")
            compare(dialog.title, "Please choose a folder")
            compare(dialog.selectFolder, true)
            compare(dialog.selectExisting, true)
        }

        function test_chosenFolderRemembered() {
            var folder = chooseNewFolder()
            var url = testHelper.fileUrl(folder)
            compare(dizDb.getMetadata("dwn_folder"), url)
            compare(control("folderField").text, url)
            compare(control("startButton").enabled, true)
            // A new visit starts from it.
            var again = make(downloadCase, "StatisticsDownloadForm.qml")
            compare(findChild(again, "folderField").text, url)
            compare(String(findChild(again, "folderDialog").folder), url)
            compare(findChild(again, "startButton").enabled, true)
        }

        function test_formatSwitchesFilters() {
            control("formatBox").currentIndex = 1
            compare(control("srLabel").visible, true)
            compare(control("srBox").visible, true)
            control("filterBox").currentIndex = 1
            control("formatBox").currentIndex = 3
            compare(control("filterBox").model, ["Nessun filtro"])
            compare(control("filterBox").currentIndex, 0)
            compare(control("srLabel").visible, false)
            compare(control("srBox").visible, false)
            control("formatBox").currentIndex = 0
            compare(control("filterBox").model, ["Tutti i nodi", "Solo nodi pfp/pfs"])
        }

        function test_exports_data() {
            return [
                { tag: "KML in the project sub-folder", format: 0, subfolder: true,
                  pattern: /^Rilievo____Città__nord\/cv-wo_[-_0-9]+\.kml$/ },
                { tag: "shapefiles", format: 1, subfolder: false, pattern: /^cv-wo_[-_0-9]+_tratte_foto\.prj$/ },
                { tag: "photo folder", format: 2, subfolder: false, pattern: /^DCIM$/ },
                { tag: "certificate", format: 3, subfolder: false, pattern: /^cv-wo_[-_0-9]+_certperv\.xlsx$/ }
            ]
        }

        function test_exports(data) {
            var folder = chooseNewFolder()
            control("subdirCheck").checked = data.subfolder
            var outcome = startExport(data.format)
            if (data.format === 2) {
                // The photo folder is made; the service's photo download job then fills it.
                compare(outcome, "Contatto il server")
                tryCompare(control("outcomeLabel"), "text", "Completato con successo", untilTestLimit)
            } else {
                compare(outcome, "Export eseguito con successo")
            }
            var files = testHelper.files(folder)
            verify(files.some(function(f) { return data.pattern.test(f) }), files.join(", "))
            compare(control("startButton").enabled, true)
            compare(control("busyIndicator").running, false)
        }

        function test_coordinateSystemPassed() {
            var folder = chooseNewFolder()
            control("subdirCheck").checked = false
            control("formatBox").currentIndex = 1
            control("srBox").currentIndex = 1 // WGS 84
            // Passed with every format; the shapefiles' projection files show it.
            compare(startExport(1), "Export eseguito con successo")
            var prj = testHelper.files(folder).filter(function(f) { return /_nodi\.prj$/.test(f) })
            compare(prj.length, 1)
            verify(testHelper.readFile(folder + "/" + prj[0]).indexOf("AUTHORITY[\"EPSG\",\"4326\"]]") > 0)
        }

        function test_failures_data() {
            return [
                { tag: "folder deleted since it was chosen", format: 0, prepare: "remove",
                  outcome: "La cartella selezionata non esiste" },
                { tag: "sub-folder name taken", format: 0, prepare: "occupy",
                  outcome: "Errore creando la sotto cartella" },
                { tag: "report download fails", format: 4, prepare: "reportFails",
                  outcome: "Errore generazione report" },
                // Without the sub-folder: the dispatcher makes it before the report is read.
                { tag: "report without projects", format: 4, prepare: "", subfolder: false,
                  outcome: "Errore leggendo i dati" }
            ]
        }

        function test_failures(data) {
            var folder = chooseNewFolder()
            if (data.prepare === "remove")
                testHelper.removeFolder(folder)
            else if (data.prepare === "occupy")
                testHelper.writeFile(folder + "/Rilievo____Città__nord")
            else if (data.prepare === "reportFails")
                testHelper.reportFails()
            control("subdirCheck").checked = data.subfolder !== false
            var before = testHelper.files(folder)
            compare(startExport(data.format), data.outcome)
            compare(testHelper.files(folder), before)
        }

        // The photo export end to end with the service's job: a photo taken on the device and one
        // fetched from the server land in the folder under the names the shapefile tables use.
        function test_photoExport() {
            var folder = chooseNewFolder()
            control("subdirCheck").checked = false
            var local = testHelper.writePhoto("LOC1")
            testHelper.servePhoto("SRV1")
            testHelper.exec("insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path) "
                            + "values('LOC1','N1','{\"type\":\"Point\",\"coordinates\":[0,0]}','2020-06-23',0,'"
                            + local + "')")
            testHelper.exec("insert into node_photos(code,code_node,geom,dt_exec,id_master) "
                            + "values('SRV1','N2','{\"type\":\"Point\",\"coordinates\":[0,0]}','2020-06-23',9)")
            compare(startExport(2), "Contatto il server")
            compare(control("busyIndicator").running, true)
            compare(control("startButton").enabled, false)
            tryCompare(control("outcomeLabel"), "text", "Completato con successo", untilTestLimit)
            compare(control("progressBar").value, control("progressBar").to)
            verify(control("progressBar").to >= 3)
            compare(control("busyIndicator").running, false)
            compare(control("startButton").enabled, true)
            var files = testHelper.files(folder)
            verify(files.indexOf("DCIM/nodi_N1_LOC1.jpg") >= 0, files.join(", "))
            verify(files.indexOf("DCIM/nodi_N2_SRV1.jpg") >= 0, files.join(", "))
            testHelper.exec("delete from node_photos where code in ('LOC1','SRV1')")
        }

        function test_projectsReport() {
            var folder = chooseNewFolder()
            control("subdirCheck").checked = false
            testHelper.reportServes('{"tables":[{"reg":"Lazio","pro":"Roma","com":"Prog 1","g":"mario","s":1}]}')
            compare(startExport(4), "Export eseguito con successo")
            var files = testHelper.files(folder)
            compare(files.length, 1)
            verify(/^cv-wo_[-_0-9]+_projects\.xlsx$/.test(files[0]), files[0])
        }
    }

    PhotoJobFixture {
        id: jobFixture
    }

    TestCase {
        id: jobCase
        name: "PhotoDownloadJob"
        when: windowShown

        property var page: null
        readonly property var service: jobFixture.service

        function init() {
            service.asked = []
            service.steps = 3
            service.refuseFrom = -1
            page = jobFixture.makePage(jobCase, root)
            verify(page)
            page.chooseFolder(testHelper.fileUrl(testHelper.newFolder()))
            findChild(page, "subdirCheck").checked = false
            findChild(page, "formatBox").currentIndex = 2
        }

        function test_stepsToTheEnd_data() {
            return [
                { tag: "success", success: true, outcome: "Completato con successo" },
                { tag: "failure", success: false, outcome: "Errore download, riprovare" }
            ]
        }

        function test_stepsToTheEnd(data) {
            service.success = data.success
            var start = findChild(page, "startButton")
            mouseClick(start)
            // Step 0 asked for, the page busy and its start refused until the end.
            compare(service.asked, [0])
            compare(findChild(page, "outcomeLabel").text, "Contatto il server")
            compare(findChild(page, "progressBar").to, 3)
            compare(findChild(page, "busyIndicator").running, true)
            compare(start.enabled, false)
            service.downloadNext()
            compare(page.curStep, 1)
            compare(findChild(page, "progressBar").value, 1)
            compare(findChild(page, "outcomeLabel").text, "Download photo 1")
            service.downloadNext()
            compare(service.asked, [0, 1, 2])
            service.downloadNext()
            compare(service.asked, [0, 1, 2])
            compare(findChild(page, "busyIndicator").running, false)
            compare(findChild(page, "outcomeLabel").text, data.outcome)
            compare(start.enabled, true)
        }

        // A refused count or step ends the run at once, as a failure: nothing else would start the
        // steps left, and a later step's end is not the page's.
        function test_refusalsEndTheRun_data() {
            return [
                { tag: "count refused", steps: 0, refuseFrom: -1, asked: [], step: 0 },
                { tag: "first step refused", steps: 3, refuseFrom: 0, asked: [0], step: 0 },
                { tag: "a later step refused", steps: 3, refuseFrom: 2, asked: [0, 1, 2], step: 2 }
            ]
        }

        function test_refusalsEndTheRun(data) {
            service.steps = data.steps
            service.refuseFrom = data.refuseFrom
            var start = findChild(page, "startButton")
            mouseClick(start)
            for (var i = 0; i < data.step; ++i)
                service.downloadNext()
            compare(service.asked, data.asked)
            compare(findChild(page, "outcomeLabel").text, "Errore download, riprovare")
            compare(findChild(page, "busyIndicator").running, false)
            compare(start.enabled, true)
            service.downloadNext()
            compare(service.asked, data.asked)
            compare(findChild(page, "outcomeLabel").text, "Errore download, riprovare")
        }

        function test_otherJobsIgnored() {
            // Without a photo job of its own the page leaves the service's signals alone.
            service.downloadEvent("Scarico nodi")
            service.downloadNext()
            compare(findChild(page, "outcomeLabel").text, "<Esito dell'operazione>")
            compare(page.curStep, 0)
        }
    }

    TestCase {
        id: returnCase
        name: "ReturnToStatistics"
        when: windowShown

        function test_returnRefreshesThePanel() {
            resetProject()
            var window = make(returnCase, "main.qml")
            verify(window)
            var stack = findChild(window, "stackView")
            dizEvents.fireOpenStats()
            compare(stack.depth, 2)
            var stats = stack.currentItem
            compare(stats.objectName, "statisticsForm")
            compare(findChild(stats, "projectChanges").text, "Hai modifiche da inviare al server")
            dizEvents.fireOpenStatisticsZiv()
            compare(stack.depth, 3)
            compare(stack.currentItem.objectName, "statisticsZivForm")
            // A synchronisation meanwhile: nothing waits for upload any more.
            testHelper.clearPending()
            window.popStackView()
            compare(stack.depth, 2)
            compare(findChild(stats, "projectChanges").text, "Non hai modifiche in sospeso")
            window.close()
        }
    }
}
