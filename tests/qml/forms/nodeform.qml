import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import KpxGis 1.0
import "qrc:/kelto/font-awesome-qml"
import "qrc:/kelto/kpxcomponents"

// The node form on the fixture project, with a shell whose message dialog and page pushes and pops
// record what the form asked for. A real map item deletes.
Item {
    id: root
    width: 800
    height: 1000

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
        name: "NodeForm"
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

        // The form as the map screen opens it: current node, push, map handed over, load.
        function open(code) {
            dizDb.setCurrentNode(code)
            var component = Qt.createComponent("qrc:/NodeForm.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            form = createTemporaryObject(component, root, { shell: testShell, width: root.width, height: root.height })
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
            // A copy-and-paste field's own text field.
            var item = control(name)
            var inner = findChild(item, "cpField")
            return inner !== null ? inner : item
        }

        function chooseType(pkid) {
            var box = control("boxType")
            for (var i = 0; i < form.nodeTypes.length; ++i) {
                if (form.nodeTypes[i].pkid === pkid) {
                    box.currentIndex = i
                    return
                }
            }
            fail("no type " + pkid)
        }

        function node(code) {
            return fixture.row("select * from nodes where code='" + code + "'")
        }

        function sameRow(actual, expected) {
            compare(JSON.stringify(actual), JSON.stringify(expected))
        }

        function typeText(item, text) {
            item.forceActiveFocus()
            item.selectAll()
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_loadShowsTheRecord() {
            open("N_PRJ")
            compare(form.title, "Nodo: N_PRJ")
            verify(form.hasOption && form.hasOptionIcon)
            compare(form.titleIcon, "assets/svg/camera-solid.svg")
            compare(control("boxType").currentText, "POZZETTO 76X40")
            compare(field("fieldLunghezza").text, "120")
            compare(field("fieldAltezza").text, "80")
            // A stored depth of 0 shows an empty field.
            compare(field("fieldProfondita").text, "")
            compare(field("fieldNotes").text, "nota")
            compare(control("checkNotesOnMap").checked, true)
            compare(field("fieldIndirizzo").text, "Via Po")
            compare(field("fieldCivico").text, "12")
            compare(control("schema2").border.width, 2)
            compare(control("schema1").border.width, 0)
            compare(control("sourceLabel").text, "Da progetto")
            compare(form.someChanges, false)
            verify(!control("btnUndo").enabled)
            // The owner is not in its list: the row of no choice shows, as for a list not downloaded.
            compare(control("boxOwner").currentText, "<Selezionare>")
            open("N_DEV")
            compare(control("sourceLabel").text, "Nuovo")
        }

        // The images the survey screens name are in the resources and load.
        function test_imagesInResources() {
            var images = ["kelto/assets/images/image_not_sync.png", "kelto/assets/images/image_loading.png"]
            for (var n = 0; n < 5; ++n)
                images.push("kelto/assets/icons/nodo/schema" + n + "_small.png")
            for (var i = 0; i < images.length; ++i) {
                var image = createTemporaryQmlObject(
                            "import QtQuick 2.12; Image { source: \"qrc:/" + images[i] + "\" }", root)
                tryCompare(image, "status", Image.Ready, untilTestLimit, images[i])
                verify(image.sourceSize.width > 0, images[i])
            }
        }

        function test_visibilityByType_data() {
            return [
                { tag: "annotation", type: 20, nome: false, address: false, aperto: false, sizes: false,
                  boldSize: false },
                { tag: "building", type: 18, nome: true, address: true, aperto: false, sizes: false,
                  boldSize: false },
                { tag: "type 21 asks Aperto", type: 21, nome: false, address: true, aperto: true, sizes: false,
                  boldSize: false },
                { tag: "type 1 has sizes", type: 1, nome: false, address: true, aperto: false, sizes: true,
                  boldSize: false },
                { tag: "type 2 needs sizes", type: 2, nome: false, address: true, aperto: false, sizes: true,
                  boldSize: true },
                { tag: "type 3 needs sizes", type: 3, nome: false, address: true, aperto: false, sizes: true,
                  boldSize: true },
                { tag: "type 4 has sizes", type: 4, nome: false, address: true, aperto: false, sizes: true,
                  boldSize: false }
            ]
        }

        function test_visibilityByType(data) {
            open("N_DEV")
            chooseType(data.type)
            compare(form.someChanges, data.type !== 21)
            compare(control("fieldNome").visible, data.nome)
            compare(control("addressRow").visible, data.address)
            compare(control("boxAperto").visible, data.aperto)
            compare(control("schemaRow").visible, data.sizes)
            compare(control("fieldLunghezza").visible, data.sizes)
            compare(control("fieldProfondita").visible, data.sizes)
            compare(control("checkObstructed").visible, data.sizes)
            compare(control("labelDimPoz").font.bold, data.boldSize)
            // Never shown.
            var hidden = ["boxOwner", "boxZiv", "boxUtilizzab", "fieldStato", "fieldDiameter"]
            for (var i = 0; i < hidden.length; ++i)
                compare(control(hidden[i]).visible, false, hidden[i])
            // The row without a type keeps the flags of the type before it.
            chooseType(0)
            compare(control("boxAperto").visible, data.aperto)
            compare(control("schemaRow").visible, data.sizes)
        }

        // Opening and leaving a record without touching it writes nothing and marks nothing, whatever
        // the form cannot show: an owner missing from its list, a retired type, a negative depth,
        // lookup lists not downloaded yet, a device node whose checks still run.
        function test_untouchedRecordUnchanged_data() {
            return [
                { tag: "project node", code: "N_PRJ", emptyLists: false },
                { tag: "retired type", code: "N_RETIRED", emptyLists: false },
                { tag: "lists not downloaded", code: "N_PRJ", emptyLists: true },
                { tag: "device node", code: "N_DEV", emptyLists: false },
                { tag: "device node, lists not downloaded", code: "N_DEV", emptyLists: true }
            ]
        }

        function test_untouchedRecordUnchanged(data) {
            if (data.emptyLists) {
                verify(fixture.exec("delete from deco_node_types"))
                verify(fixture.exec("delete from deco_route_prop"))
            }
            var before = node(data.code)
            open(data.code)
            verify(form.saveData())
            sameRow(node(data.code), before)
            compare(msgDlg.count, 0)
            compare(reloadSpy.count, 0)
        }

        function test_notesChangeSavesAndMarks() {
            var before = node("N_PRJ")
            open("N_PRJ")
            field("fieldNotes").text = "pozzetto rotto"
            compare(form.someChanges, true)
            verify(control("btnUndo").enabled)
            verify(form.saveData())
            var after = node("N_PRJ")
            compare(after.notes, "pozzetto rotto")
            compare(after.source, 2)
            // Marked for upload: no server id, a new local time.
            compare(after.id_master, null)
            verify(after.dt_local !== before.dt_local)
            // Kept: the values the form does not edit.
            compare(after.photo_ok, 1)
            compare(after.dim_poz, "120x80")
            compare(after.ziv_type, 1)
            compare(after.stato, "OK")
            compare(after.diameter_cm, 40)
            compare(after.node_type, 1)
            compare(after.node_schema, 2)
            compare(after.lunghezza_cm, 120)
            // Hidden fields once something changed: the owner and "Utilizzabile ?" become 0.
            compare(after.prop, 0)
            compare(after.utilizzab, 0)
            // Reloaded.
            compare(control("sourceLabel").text, "Modificato")
            compare(form.someChanges, false)
            compare(reloadSpy.count, 1)
        }

        function test_numbersFromText_data() {
            return [
                { tag: "digits then letters", name: "fieldLunghezza", typed: "12ab", column: "lunghezza_cm",
                  stored: 12 },
                { tag: "leading blanks", name: "fieldAltezza", typed: "  35", column: "altezza_cm", stored: 35 },
                { tag: "letters only", name: "fieldAltezza", typed: "cm", column: "altezza_cm", stored: 0 },
                { tag: "empty depth", name: "fieldProfondita", typed: "", column: "profondita_cm", stored: 0 },
                { tag: "depth", name: "fieldProfondita", typed: "90", column: "profondita_cm", stored: 90 }
            ]
        }

        function test_numbersFromText(data) {
            open("N_PRJ")
            var input = field(data.name)
            if (data.typed === "")
                input.text = ""
            else
                typeText(input, data.typed)
            // An emptied depth that was already 0 is no change: touch the notes as well.
            field("fieldNotes").text = "misurato"
            verify(form.saveData())
            compare(node("N_PRJ")[data.column], data.stored)
        }

        function test_apertoHiddenSavedAsZero() {
            open("N_DEV")
            verify(control("boxAperto").visible)
            compare(control("boxAperto").currentIndex, 2)
            chooseType(1)
            verify(!control("boxAperto").visible)
            verify(form.saveData())
            var after = node("N_DEV")
            compare(after.node_type, 1)
            compare(after.aperto, 0)
            // A device node stays a device node.
            compare(after.source, 1)
        }

        function test_clearedNotesClearTheMapFlag() {
            open("N_PRJ")
            verify(control("checkNotesOnMap").visible)
            field("fieldNotes").text = ""
            verify(!control("checkNotesOnMap").visible)
            compare(control("checkNotesOnMap").checked, true)
            verify(form.saveData())
            compare(node("N_PRJ").notes, "")
            compare(node("N_PRJ").notes_on_map, 0)
        }

        function test_schemaImagePressed() {
            open("N_SIZE")
            verify(control("schema3").visible)
            mouseClick(control("schema3"))
            compare(control("schema3").border.width, 2)
            compare(control("schema0").border.width, 0)
            compare(form.someChanges, true)
            verify(form.saveData())
            compare(node("N_SIZE").node_schema, 3)
        }

        function test_checks_data() {
            return [
                { tag: "type not chosen", code: "N_DEV", type: 0, aperto: -1,
                  text: "Devi selezionare il tipo" },
                { tag: "Aperto not answered", code: "N_DEV", type: -1, aperto: 0,
                  text: "Devi selezionare [Aperto ?]" },
                { tag: "mandatory size missing", code: "N_DEV", type: 2, aperto: -1,
                  text: "Devi completare [Dim. poz. (cm)]" },
                { tag: "untouched device node is checked too", code: "N_SIZE", type: -1, aperto: -1,
                  text: "Devi completare [Dim. poz. (cm)]" }
            ]
        }

        function test_checks(data) {
            testShell.diasableFormChecks = false
            var before = node(data.code)
            open(data.code)
            if (data.type >= 0)
                chooseType(data.type)
            if (data.aperto >= 0)
                control("boxAperto").currentIndex = data.aperto
            compare(form.saveData(), false)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + data.text)
            sameRow(node(data.code), before)
            // The same edit saves while the root window switches the checks off.
            testShell.diasableFormChecks = true
            verify(form.saveData())
        }

        function test_photoNeededWhenChecked() {
            testShell.diasableFormChecks = false
            open("N_DEV")
            compare(form.saveData(), false)
            compare(msgDlg.text, head + "Devi fotografare il nodo")
            verify(fixture.exec("insert into node_photos (code, code_node, dt_exec, geom) values "
                                + "('ab_P9', 'N_DEV', '2024-02-01', '{}')"))
            verify(form.saveData())
            // Buildings need none.
            open("N_BUILDING")
            verify(form.saveData())
        }

        function test_failedWritesKeepTheFormOpen_data() {
            return [
                { tag: "node save fails", trigger: "before update of notes on nodes" },
                { tag: "upload mark fails", trigger: "before update of id_master on nodes" }
            ]
        }

        function test_failedWritesKeepTheFormOpen(data) {
            verify(fixture.exec("create trigger refuse_write " + data.trigger
                                + " begin select raise(abort, 'refused'); end"))
            open("N_PRJ")
            field("fieldNotes").text = "da rifare"
            compare(form.saveData(), false)
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + "Errore interno")
            compare(field("fieldNotes").text, "da rifare")
            compare(form.someChanges, true)
            compare(node("N_PRJ").id_master, 1001)
            compare(reloadSpy.count, 0)
            // The surveyor saves again once the store accepts it.
            verify(fixture.exec("drop trigger refuse_write"))
            verify(form.saveData())
            compare(node("N_PRJ").notes, "da rifare")
            compare(node("N_PRJ").id_master, null)
        }

        function test_cameraOnChangedProjectNodeAsks() {
            open("N_PRJ")
            field("fieldNotes").text = "prima della foto"
            form.openOptions()
            var question = control("saveQuestion")
            tryCompare(question, "opened", true, untilTestLimit)
            compare(question.title, "Salvataggio")
            compare(findChild(question, "dlgMessage").text, "Nodo da progetto modificato\nSalvo?")
            compare(question.operation, "confirmChanges")
            compare(pushed.length, 0)
            // "NO" stays on the form with nothing saved.
            mouseClick(findChild(question, "dlgNo"))
            tryCompare(question, "visible", false, untilTestLimit)
            compare(pushed.length, 0)
            compare(node("N_PRJ").notes, "nota")
            // "SI" saves and opens the photos.
            form.openOptions()
            tryCompare(question, "opened", true, untilTestLimit)
            mouseClick(findChild(question, "dlgYes"))
            tryCompare(question, "visible", false, untilTestLimit)
            compare(node("N_PRJ").notes, "prima della foto")
            compare(node("N_PRJ").id_master, null)
            compare(form.confirmChanges, true)
            compare(pushed, ["kelto/PhotosListForm.qml"])
            compare(dizDb.getCurrentPhotoMode(), 1)
        }

        function test_cameraWithoutQuestion_data() {
            return [
                { tag: "changed device node saves first", code: "N_DEV", edit: true, saved: true },
                { tag: "nothing changed", code: "N_PRJ", edit: false, saved: false }
            ]
        }

        function test_cameraWithoutQuestion(data) {
            dizDb.setCurrentPhotoMode(0)
            open(data.code)
            if (data.edit)
                field("fieldNotes").text = "foto"
            form.openOptions()
            compare(control("saveQuestion").opened, false)
            compare(pushed, ["kelto/PhotosListForm.qml"])
            compare(dizDb.getCurrentPhotoMode(), 1)
            compare(node(data.code).notes === "foto", data.saved)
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
            var before = node("N_PRJ")
            open("N_PRJ")
            compare(control("nodeFields").enabled, false)
            field("fieldNotes").text = "non salvare"
            verify(form.saveData())
            form.openOptions()
            compare(control("saveQuestion").opened, false)
            compare(pushed, ["kelto/PhotosListForm.qml"])
            sameRow(node("N_PRJ"), before)
            // Deleting is refused as well.
            mouseClick(control("btnDelete"))
            compare(msgDlg.text, head + "Il progetto è in sola lettura")
            compare(pops, 0)
            sameRow(node("N_PRJ"), before)
        }

        function test_undoDropsTheEdits() {
            open("N_PRJ")
            field("fieldNotes").text = "sbagliato"
            chooseType(3)
            mouseClick(control("btnUndo"))
            compare(field("fieldNotes").text, "nota")
            compare(control("boxType").currentText, "POZZETTO 76X40")
            compare(form.someChanges, false)
            verify(!control("btnUndo").enabled)
        }

        function test_deleteAnswers_data() {
            return [
                { tag: "device node", code: "N_DEV", trigger: "", text: "", kept: false },
                { tag: "known to the server", code: "N_PRJ", trigger: "",
                  text: "Il nodo selezionato è già stato inviato al server", kept: true },
                { tag: "end of a segment", code: "N_END_A", trigger: "",
                  text: "Il nodo selezionato è inizio o fine di una tratta", kept: true },
                { tag: "store error", code: "N_DEV", trigger: "before delete on nodes",
                  text: "Errore interno", kept: true }
            ]
        }

        function test_deleteAnswers(data) {
            if (data.trigger !== "")
                verify(fixture.exec("create trigger refuse_delete " + data.trigger
                                    + " begin select raise(abort, 'refused'); end"))
            open(data.code)
            mouseClick(control("btnDelete"))
            compare(fixture.value("select count(*) from nodes where code='" + data.code + "'"), data.kept ? 1 : 0)
            if (data.kept) {
                compare(msgDlg.title, "Lavorazione")
                compare(msgDlg.text, head + data.text)
                compare(pops, 0)
                compare(form.deletedNtt, false)
            } else {
                compare(msgDlg.count, 0)
                compare(pops, 1)
                compare(form.deletedNtt, true)
                // Nothing is saved on the way out.
                field("fieldNotes").text = "dopo"
                verify(form.saveData())
                compare(fixture.value("select count(*) from nodes where code='" + data.code + "'"), 0)
            }
        }
    }
}
