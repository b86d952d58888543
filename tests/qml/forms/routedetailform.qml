import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import KpxGis 1.0
import "qrc:/kelto/font-awesome-qml"
import "../Overlaps.js" as Overlaps
import "qrc:/kelto/kpxcomponents"

// The segment detail form on the fixture project, with a shell whose message dialog and page pushes
// and pops record what the form asked for. A real map item deletes.
Item {
    id: root
    width: 800
    height: 1200

    property int photoDialogNum: 0
    property var pushed: []
    property int pops: 0

    Shell {
        id: testShell
        msgDlg: msgDlg
        pushStackView: function (qmlName) { pushed.push(qmlName) }
        popStackView: function () { pops += 1 }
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

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    GeneralMap {
        id: theMap
        width: 200
        height: 200
        visible: false
    }

    SignalSpy {
        id: reloadSpy
        target: dizEvents
        signalName: "gisReload"
    }

    TestCase {
        id: formCase
        name: "RouteDetailForm"
        when: windowShown

        property var form: null
        readonly property string head: "Impossibile continuare\n"

        function init() {
            verify(fixture.reset())
            testShell.prjIsReadOnly = false
            testShell.diasableFormChecks = true
            pushed = []
            pops = 0
            msgDlg.count = 0
            msgDlg.text = ""
            msgDlg.title = ""
            reloadSpy.clear()
            form = null
        }

        // The form as the map screen opens it: current segment, push, map handed over, load.
        // size: the form's width and height, else the test window's.
        function open(code, size) {
            dizDb.setCurrentSegment(code)
            var component = Qt.createComponent("qrc:/RouteDetailForm.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            var shown = size ? size : root
            form = createTemporaryObject(component, root,
                                         { shell: testShell, width: shown.width, height: shown.height })
            verify(form !== null)
            form.setGeneralMap(theMap)
            form.loadData()
            waitForRendering(form)
            return form
        }

        function control(name) {
            var item = findChild(form, name)
            verify(item !== null, name)
            return item
        }

        function field(name) {
            return findChild(control(name), "cpField")
        }

        function pipe(n) {
            return control("pipe" + n)
        }

        // Chooses the pipe's diameter row by its text, as the surveyor does.
        function setDiameter(n, text) {
            var box = findChild(pipe(n), "pipeDiameter")
            var row = box.find(text)
            verify(row >= 0, text)
            box.currentIndex = row
        }

        function choose(boxName, rows, pkid) {
            for (var i = 0; i < rows.length; ++i) {
                if (rows[i].pkid === pkid) {
                    control(boxName).currentIndex = i
                    return
                }
            }
            fail("no row " + pkid + " for " + boxName)
        }

        // The "Num. Tubi" row of a count: "NON DEFINITO" is -1.
        function setPipeCount(count) {
            control("boxPipeCount").currentIndex = count + 1
        }

        function details(code) {
            return fixture.row("select * from segment_details where code='" + code + "'")
        }

        function pipes(code) {
            var list = []
            var n = fixture.value("select count(*) from segment_pipes where code='" + code + "'")
            for (var i = 0; i < n; ++i)
                list.push(fixture.row("select pipe, diameter_cm, occupation from segment_pipes where code='"
                                      + code + "' and pipe=" + i))
            return JSON.stringify(list)
        }

        function sameRow(actual, expected) {
            compare(JSON.stringify(actual), JSON.stringify(expected))
        }

        function shownPipes() {
            var shown = 0
            for (var n = 1; n <= 12; ++n) {
                if (pipe(n).visible)
                    shown = n
            }
            return shown
        }

        function test_loadShowsTheRecord() {
            open("S_PRJ")
            compare(form.title, "Dettagli: S_PRJ")
            verify(form.hasOption && form.hasOptionIcon)
            compare(form.titleIcon, "assets/svg/camera-solid.svg")
            compare(control("boxOwner").currentText, "PUBBLICA")
            compare(control("boxType").currentText, "RETE ED INTERRATA")
            compare(control("boxStatus").currentText, "BUONO")
            compare(control("boxTecnologica").currentText, "Si")
            compare(control("boxPipeCount").currentText, "2")
            compare(control("labelCavOrig").text, "3 (da progetto)")
            compare(field("fieldNotes").text, "vecchia")
            compare(control("checkNotesOnMap").checked, true)
            compare(control("sourceLabel").text, "Da progetto")
            compare(pipe(1).diameter_mm, 50)
            compare(pipe(1).occupaz, 30)
            compare(pipe(2).diameter_mm, 63)
            compare(pipe(1).text, "Tubo 1")
            verify(form.isInterrata && form.isPubblica && !form.isAerea)
            compare(form.someChanges, false)
            compare(form.somePipeChanges, false)
            verify(!control("btnUndoRound").visible)
            // Never shown.
            var hidden = ["fieldNome", "boxPaving", "boxSondata", "fieldObstruction", "fieldDiamTesta",
                          "boxUtilizzab", "fieldDiameter", "fieldOccupation"]
            for (var i = 0; i < hidden.length; ++i)
                compare(control(hidden[i]).visible, false, hidden[i])
            open("S_DEV")
            compare(control("sourceLabel").text, "Nuovo")
        }

        function test_pipeRowsFollowTheCount() {
            open("S_FOUR")
            compare(shownPipes(), 4)
            verify(!pipe(5).visible)
            setPipeCount(-1)
            compare(shownPipes(), 0)
            setPipeCount(2)
            compare(shownPipes(), 2)
            setPipeCount(12)
            compare(shownPipes(), 12)
        }

        function test_pipeCheck_data() {
            return [
                { tag: "untouched device segment", edit: false },
                { tag: "edited", edit: true }
            ]
        }

        function test_pipeCheck(data) {
            // The check holds whatever the root window says of the other checks.
            testShell.diasableFormChecks = true
            var before = details("S_ND")
            open("S_ND")
            if (data.edit)
                field("fieldNotes").text = "sondata"
            compare(form.saveData(), false)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + "Devi selezionare il dimatero dei tubi")
            sameRow(details("S_ND"), before)
            setDiameter(2, "63mm")
            verify(form.saveData())
            compare(fixture.value("select diameter_cm from segment_pipes where code='S_ND' and pipe=1"), 63)
        }

        function test_lowerCountKeepsTheOtherPipes() {
            var stored = pipes("S_FOUR")
            open("S_FOUR")
            setPipeCount(2)
            verify(form.saveData())
            compare(details("S_FOUR").numero_cav, 2)
            compare(pipes("S_FOUR"), stored)
        }

        function test_pipeAndMarkSavedTogether() {
            var before = details("S_PRJ")
            open("S_PRJ")
            findChild(pipe(2), "pipeOccupation").value = 45
            compare(form.somePipeChanges, true)
            compare(form.someChanges, true)
            verify(control("btnUndoRound").visible)
            verify(form.saveData())
            var after = details("S_PRJ")
            compare(after.source, 2)
            compare(after.id_master, null)
            verify(after.dt_local !== before.dt_local)
            compare(pipes("S_PRJ"), JSON.stringify([{ diameter_cm: 50, occupation: 30, pipe: 0 },
                                                    { diameter_cm: 63, occupation: 45, pipe: 1 }]))
            // The hidden fields once something changed; the others as stored.
            compare(after.fk_pavi, 0)
            compare(after.utilizzab, 0)
            compare(after.sondata, 2)
            compare(after.diameter_cm, 7)
            compare(after.occupation, 8)
            compare(after.obstruction_cm, 9)
            compare(after.diam_testa, 10)
            compare(after.nome, "NomeS")
            compare(after.fruibilit, "F")
            compare(after.numero_cav_orig, 3)
            compare(after.fl_tecnologica, 1)
            compare(control("sourceLabel").text, "Modificato")
            compare(form.somePipeChanges, false)
            compare(reloadSpy.count, 1)
        }

        function test_aerialSegment() {
            open("S_DEV")
            verify(form.isAerea)
            verify(control("boxLaying").visible)
            verify(!control("pipeColumn").visible)
            verify(!control("boxPipeCount").visible)
            verify(!control("labelCavOrig").visible)
            compare(control("boxLaying").currentText, "SU PALO")
            // An underground project segment made aerial loses its pipe count and network flag; its
            // pipe rows stay stored.
            var stored = pipes("S_PRJ")
            open("S_PRJ")
            choose("boxType", form.routeTypes, 5)
            verify(!control("pipeColumn").visible)
            verify(!control("boxTecnologica").visible)
            choose("boxLaying", form.layings, 2)
            verify(form.saveData())
            var after = details("S_PRJ")
            compare(after.segment_type, 5)
            compare(after.numero_cav, -1)
            compare(after.fl_tecnologica, 0)
            compare(after.posa_area, 2)
            compare(pipes("S_PRJ"), stored)
        }

        function test_publicOwner() {
            open("S_FOUR")
            verify(!form.isPubblica)
            compare(control("labelStatus").font.bold, false)
            verify(!control("boxTecnologica").visible)
            choose("boxOwner", form.owners, 1)
            verify(form.isPubblica)
            compare(control("labelStatus").font.bold, true)
            verify(control("boxTecnologica").visible)
            // Not for an aerial type.
            choose("boxType", form.routeTypes, 5)
            verify(!control("boxTecnologica").visible)
            compare(control("labelStatus").font.bold, true)
        }

        // Opening and leaving without a touch writes nothing, whatever the form cannot show: a type
        // missing from its list, lookup lists not downloaded, a count above the twelve rows with a
        // diameter outside the list.
        function test_untouchedRecordUnchanged_data() {
            return [
                { tag: "project segment", code: "S_PRJ", emptyLists: false },
                { tag: "retired type", code: "S_RETIRED", emptyLists: false },
                { tag: "lists not downloaded", code: "S_PRJ", emptyLists: true },
                { tag: "more pipes than rows", code: "S_MANY", emptyLists: false },
                { tag: "aerial device segment", code: "S_DEV", emptyLists: false }
            ]
        }

        function test_untouchedRecordUnchanged(data) {
            if (data.emptyLists) {
                var lists = ["deco_route_types", "deco_route_prop", "deco_route_posa", "deco_route_status",
                             "DECO_ROUTE_PAVI"]
                for (var i = 0; i < lists.length; ++i)
                    verify(fixture.exec("delete from " + lists[i]))
            }
            var before = details(data.code)
            var stored = pipes(data.code)
            open(data.code)
            verify(form.saveData())
            sameRow(details(data.code), before)
            compare(pipes(data.code), stored)
            compare(msgDlg.count, 0)
            compare(reloadSpy.count, 0)
        }

        // A count above twelve never locks the form: the check and the save see the twelve rows only.
        function test_moreStoredPipesThanRows() {
            var stored = JSON.parse(pipes("S_MANY"))
            open("S_MANY")
            compare(shownPipes(), 12)
            compare(control("boxPipeCount").displayText, "15")
            compare(pipe(12).diameter_mm, 75)
            findChild(pipe(1), "pipeOccupation").value = 50
            verify(form.saveData())
            compare(details("S_MANY").numero_cav, 15)
            var after = JSON.parse(pipes("S_MANY"))
            compare(after.length, 15)
            compare(after[0].occupation, 50)
            for (var i = 1; i < 15; ++i)
                compare(JSON.stringify(after[i]), JSON.stringify(stored[i]), "pipe " + i)
        }

        // A type the list does not hold cannot be told aerial or underground: its laying, count and
        // network flag stay stored when another field changes.
        function test_retiredTypeKeepsTypeFields() {
            var stored = pipes("S_RETIRED")
            open("S_RETIRED")
            field("fieldNotes").text = "tipo dismesso"
            verify(form.saveData())
            var after = details("S_RETIRED")
            compare(after.notes, "tipo dismesso")
            compare(after.segment_type, 99)
            compare(after.numero_cav, 3)
            compare(after.posa_area, 2)
            compare(after.fl_tecnologica, 1)
            compare(after.source, 2)
            compare(pipes("S_RETIRED"), stored)
        }

        function test_checks_data() {
            return [
                { tag: "owner not chosen", code: "S_FOUR", prop: 0, type: -1, laying: -1, tecno: -2, count: -2,
                  status: -1, text: "Devi selezionare il proprietario" },
                { tag: "type not chosen", code: "S_FOUR", prop: -1, type: 0, laying: -1, tecno: -2, count: -2,
                  status: -1, text: "Devi selezionare il tipo" },
                { tag: "aerial laying not chosen", code: "S_DEV", prop: -1, type: -1, laying: 0, tecno: -2,
                  count: -2, status: -1, text: "Devi selezionare [Posa aerea]" },
                { tag: "network flag not answered", code: "S_PRJ", prop: -1, type: -1, laying: -1, tecno: 0,
                  count: -2, status: -1, text: "Devi selezionare il campo [Rete tecnologica ?]" },
                { tag: "pipe count not defined", code: "S_FOUR", prop: -1, type: -1, laying: -1, tecno: -2,
                  count: -1, status: -1, text: "Devi selezionare il campo [Num. Tubi]" },
                { tag: "public state not chosen", code: "S_PRJ", prop: -1, type: -1, laying: -1, tecno: -2,
                  count: -2, status: 0, text: "Devi selezionare il campo [Stato]" }
            ]
        }

        function test_checks(data) {
            testShell.diasableFormChecks = false
            var before = details(data.code)
            open(data.code)
            if (data.prop >= 0)
                choose("boxOwner", form.owners, data.prop)
            if (data.type >= 0)
                choose("boxType", form.routeTypes, data.type)
            if (data.laying >= 0)
                choose("boxLaying", form.layings, data.laying)
            if (data.tecno >= -1)
                control("boxTecnologica").currentIndex = data.tecno
            if (data.count >= -1)
                setPipeCount(data.count)
            if (data.status >= 0)
                choose("boxStatus", form.statuses, data.status)
            compare(form.saveData(), false)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + data.text)
            sameRow(details(data.code), before)
        }

        function test_photoNeededWhenChecked() {
            testShell.diasableFormChecks = false
            open("S_FOUR")
            compare(form.saveData(), false)
            compare(msgDlg.text, head + "Devi fotografare la tratta")
            verify(fixture.exec("insert into segment_photos (code, code_segment, dt_exec, geom) values "
                                + "('ab_P9', 'S_FOUR', '2024-02-01', '{}')"))
            verify(form.saveData())
        }

        function test_failedWritesKeepTheFormOpen_data() {
            return [
                { tag: "details save fails", trigger: "before update of notes on segment_details" },
                { tag: "pipe save fails", trigger: "before update on segment_pipes" },
                { tag: "upload mark fails", trigger: "before update of id_master on segment_details" }
            ]
        }

        function test_failedWritesKeepTheFormOpen(data) {
            verify(fixture.exec("create trigger refuse_write " + data.trigger
                                + " begin select raise(abort, 'refused'); end"))
            open("S_PRJ")
            field("fieldNotes").text = "da rifare"
            setDiameter(1, "110mm")
            compare(form.saveData(), false)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + "Errore interno")
            compare(field("fieldNotes").text, "da rifare")
            compare(pipe(1).diameter_mm, 110)
            compare(details("S_PRJ").id_master, 2001)
            compare(reloadSpy.count, 0)
            // The surveyor saves again once the store accepts it: details, pipes and mark together.
            verify(fixture.exec("drop trigger refuse_write"))
            verify(form.saveData())
            compare(details("S_PRJ").notes, "da rifare")
            compare(details("S_PRJ").id_master, null)
            compare(fixture.value("select diameter_cm from segment_pipes where code='S_PRJ' and pipe=0"), 110)
        }

        function test_cameraOnChangedProjectSegmentAsks() {
            open("S_PRJ")
            setDiameter(1, "80mm")
            form.openOptions()
            var question = control("saveQuestion")
            tryCompare(question, "opened", true, untilTestLimit)
            compare(question.title, "Salvataggio")
            compare(findChild(question, "dlgMessage").text, "Tratta da progetto modificata\nSalvo?")
            compare(question.operation, "confirmChanges")
            mouseClick(findChild(question, "dlgNo"))
            tryCompare(question, "visible", false, untilTestLimit)
            compare(pushed.length, 0)
            form.openOptions()
            tryCompare(question, "opened", true, untilTestLimit)
            mouseClick(findChild(question, "dlgYes"))
            tryCompare(question, "visible", false, untilTestLimit)
            compare(fixture.value("select diameter_cm from segment_pipes where code='S_PRJ' and pipe=0"), 80)
            compare(details("S_PRJ").id_master, null)
            compare(pushed, ["kelto/PhotosListForm.qml"])
            compare(dizDb.getCurrentPhotoMode(), 2)
        }

        function test_cameraOnChangedDeviceSegmentSaves() {
            open("S_FOUR")
            field("fieldNotes").text = "foto"
            form.openOptions()
            compare(control("saveQuestion").opened, false)
            compare(details("S_FOUR").notes, "foto")
            compare(pushed, ["kelto/PhotosListForm.qml"])
        }

        function test_readOnlyProjectWritesNothing_data() {
            return [
                { tag: "home screen's decision", windowFlag: true, editMode: 0 },
                { tag: "project edit mode", windowFlag: false, editMode: 1 }
            ]
        }

        function test_readOnlyProjectWritesNothing(data) {
            testShell.prjIsReadOnly = data.windowFlag
            verify(fixture.setEditMode(data.editMode))
            var before = details("S_ND")
            var stored = pipes("S_ND")
            open("S_ND")
            compare(control("routeFields").enabled, false)
            field("fieldNotes").text = "non salvare"
            setPipeCount(5)
            verify(form.saveData())
            form.openOptions()
            compare(pushed, ["kelto/PhotosListForm.qml"])
            mouseClick(control("btnDelete"))
            compare(msgDlg.text, head + "Il progetto è in sola lettura")
            sameRow(details("S_ND"), before)
            compare(pipes("S_ND"), stored)
        }

        function test_undoButtons_data() {
            return [
                { tag: "round button", name: "btnUndoRound" },
                { tag: "tool bar", name: "btnUndo" }
            ]
        }

        function test_undoButtons(data) {
            open("S_FOUR")
            setPipeCount(7)
            setDiameter(5, "150mm")
            verify(control(data.name).visible && control(data.name).enabled)
            mouseClick(control(data.name))
            compare(control("boxPipeCount").currentText, "4")
            compare(shownPipes(), 4)
            compare(form.someChanges, false)
            compare(form.somePipeChanges, false)
            verify(!control("btnUndoRound").visible)
            // The rows past the count show nothing stored.
            compare(pipe(5).diameter_mm, 0)
        }

        // As the form stands in the window at its start size and at 1280x800 (less the tool bar), with
        // every pipe row and the round undo button shown: nothing covers anything else, at the top of the
        // form and scrolled to its end.
        function test_nothingOverlaps_data() {
            return [
                { tag: "start size", width: 800, height: 752 },
                { tag: "1280x800", width: 1280, height: 752 }
            ]
        }

        function test_nothingOverlaps(data) {
            open("S_FOUR", data)
            setPipeCount(12)
            verify(control("btnUndoRound").visible)
            waitForRendering(form)
            compare(Overlaps.overlaps(form), [])
            var view = control("routeFields").parent.parent
            view.contentY = view.contentHeight - view.height
            waitForRendering(form)
            compare(Overlaps.overlaps(form), [])
        }

        function test_deleteAnswers_data() {
            return [
                { tag: "device segment", code: "S_DEV", trigger: "", text: "", kept: false },
                { tag: "known to the server", code: "S_PRJ", trigger: "",
                  text: "La tratta selezionata è già stata inviato al server", kept: true },
                { tag: "store error", code: "S_DEV", trigger: "before delete on segments",
                  text: "Errore interno", kept: true }
            ]
        }

        function test_deleteAnswers(data) {
            if (data.trigger !== "")
                verify(fixture.exec("create trigger refuse_delete " + data.trigger
                                    + " begin select raise(abort, 'refused'); end"))
            open(data.code)
            mouseClick(control("btnDelete"))
            compare(fixture.value("select count(*) from segments where code='" + data.code + "'"),
                    data.kept ? 1 : 0)
            if (data.kept) {
                compare(msgDlg.title, "Lavorazione")
                compare(msgDlg.text, head + data.text)
                compare(pops, 0)
            } else {
                compare(msgDlg.count, 0)
                compare(pops, 1)
                compare(form.deletedNtt, true)
                verify(form.saveData())
                compare(fixture.value("select count(*) from segment_details where code='" + data.code + "'"), 0)
            }
        }
    }
}
