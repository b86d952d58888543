import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"
import "kelto/kpxcomponents"
import "SurveyForm.js" as Survey

// The frame of a survey record card (a node, a segment): the record as read and the rows that showed
// it, the value readers that keep what the form cannot show, the refusal message, the save question
// before the photos, the delete through the map, and the tool bar with the record's source, undo and
// delete. The fields go into a two-column grid (field label, control).
//
// A form built on it replaces loadData() (fills loaded, loadedRows and its controls) and
// saveDataInternal() (saves what changed; false keeps the form open), and as it needs
// photoCount(), shownNumber() and removeFromMap().
Page {
    id: form

    // Read by the root window.
    property bool hasOption: true
    property bool hasOptionIcon: true
    property string titleIcon: "assets/svg/camera-solid.svg"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool someChanges: false
    property bool confirmChanges: false
    property bool deletedNtt: false
    property var theGis: null

    // The record as read, and the rows of the combo boxes that showed its stored values.
    property var loaded: ({})
    property var loadedRows: ({})
    property bool found: false
    // Edits count only once the record is shown.
    property bool loading: true
    property bool readOnly: false

    // The values compared with the stored ones to tell whether the record changed.
    property var comparedKeys: []

    // The photos: the data model's photo mode of the record, the question before they open on an
    // unsaved record of the project, and the refusal of a record of the project left without any.
    property int photoMode: 0
    property string changedQuestion: ""
    property string noPhotoReason: ""
    property bool photoRequired: true
    // The map's answers to a delete that keep the record, with their reason.
    property var deleteRefusals: ({})

    readonly property string msgTitle: "Lavorazione"
    readonly property string msgHead: "Impossibile continuare\n"

    // The fields' grid.
    default property alias fields: fieldGrid.data
    property alias fieldsObjectName: fieldGrid.objectName
    // The room right of the fields (a form may float a button there).
    property real fieldsRightMargin: 20

    // ---------------------------------------------------------------- root window contract

    function setGeneralMap(map) {
        theGis = map
    }

    function saveData() {
        if (!saveDataInternal())
            return false
        if (shell.diasableFormChecks || deletedNtt || !found || projectReadOnly())
            return true
        if (photoRequired && loaded.source > 0 && photoCount() === 0) {
            refuse(noPhotoReason)
            return false
        }
        return true
    }

    // The header's camera button: the record's photos, after saving what changed.
    function openOptions() {
        if (someChanges && !projectReadOnly()) {
            if (confirmChanges || loaded.source > 0) {
                if (!saveDataInternal())
                    return
            } else {
                saveQuestion.displayDlg("Salvataggio", changedQuestion, true, "confirmChanges")
                return
            }
        }
        dizDb.setCurrentPhotoMode(photoMode)
        shell.pushStackView("kelto/PhotosListForm.qml")
    }

    // ---------------------------------------------------------------- what a form replaces

    function loadData() {
    }

    function saveDataInternal() {
        return true
    }

    function photoCount() {
        return 0
    }

    // The text a number field shows for a stored value.
    function shownNumber(value) {
        return String(value)
    }

    // The map's answer to deleting the record: "OK", "KO" or one of deleteRefusals.
    function removeFromMap(map) {
        return "KO"
    }

    // ---------------------------------------------------------------- helpers

    function projectReadOnly() {
        return Survey.projectReadOnly(shell.prjIsReadOnly, dizDb)
    }

    function refuse(reason) {
        shell.msgDlg.displayDlg(msgTitle, msgHead + reason, false, "")
    }

    // Selects the row of a stored row index; a value outside the list selects nothing.
    function showIndex(combo, value) {
        combo.currentIndex = Survey.shownRow(value, combo.count)
        return combo.currentIndex
    }

    function rowOf(rows, value) {
        return Survey.rowOf(rows, value)
    }

    function numberValue(field, key) {
        return Survey.numberValue(field.text, shownNumber(loaded[key]), loaded[key])
    }
    function checkValue(box, key) {
        return Survey.checkValue(box.checked, loaded[key])
    }
    function pkidValue(combo, rows, key) {
        return Survey.pkidValue(combo.currentIndex, loadedRows[key], rows, loaded[key])
    }
    // offset: the stored value of the first row (0 unless given).
    function indexValue(combo, key, offset) {
        return Survey.indexValue(combo.currentIndex, loadedRows[key], loaded[key], offset || 0)
    }

    function differs(values) {
        return Survey.differs(values, loaded, comparedKeys)
    }

    function deleteRecord() {
        if (projectReadOnly()) {
            refuse("Il progetto è in sola lettura")
            return
        }
        var answer = theGis ? removeFromMap(theGis) : "KO"
        if (answer === "KO") {
            refuse("Errore interno")
        } else if (deleteRefusals[answer] !== undefined) {
            refuse(deleteRefusals[answer])
        } else {
            deletedNtt = true
            shell.popStackView()
        }
    }

    function edited() {
        if (!loading)
            someChanges = true
    }

    ModelSource {
        id: modelSource
    }

    CompGenericDialog {
        id: saveQuestion
        objectName: "saveQuestion"
        anchors.centerIn: Overlay.overlay

        onExitWithYes: {
            if (operation !== "confirmChanges")
                return
            confirmChanges = saveDataInternal()
            if (confirmChanges)
                openOptions()
        }
    }

    // ---------------------------------------------------------------- fields

    Flickable {
        anchors.fill: parent
        contentHeight: fieldGrid.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: fieldGrid
            x: 20
            y: 20
            width: parent.width - 20 - fieldsRightMargin
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            enabled: !readOnly
        }
    }

    // ---------------------------------------------------------------- bottom tool bar

    footer: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12

            Label {
                objectName: "sourceLabel"
                text: Survey.sourceText(loaded, modelSource)
                color: "white"
                font.pointSize: 12
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "btnUndo"
                icon.source: "assets/svg/undo-solid.svg"
                icon.color: "white"
                enabled: someChanges
                ToolTip.text: "Annulla modifiche"
                ToolTip.visible: hovered
                onClicked: loadData()
            }
            ToolButton {
                objectName: "btnDelete"
                icon.source: "assets/svg/trash-alt-regular.svg"
                icon.color: "white"
                ToolTip.text: "Cancella scheda"
                ToolTip.visible: hovered
                onClicked: deleteRecord()
            }
        }
    }
}
