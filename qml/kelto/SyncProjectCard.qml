import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12

// The header card of the synchronisation and backup screens: the current project, its survey kind
// and state, whether local changes wait for the server, and whether it may be edited.
Rectangle {
    id: card

    // Filled by refresh().
    property bool readOnly: false
    property bool pending: false

    readonly property var statusTexts: ["In lavorazione", "Rilievo completato", "Chiuso"]

    function rowText(texts, row, fallback) {
        return (typeof row === "number" && row >= 0 && row < texts.length) ? texts[row] : fallback
    }

    function refresh() {
        var project = dizDb.describeCurrentProject()
        // Without a project every value is the text "Non definito": show it as it is.
        descrLabel.text = project.descr
        workLabel.text = typeof project.workmode === "number" && project.workmode + 1 >= 0
                         && project.workmode + 1 < modelWorks.count
                         ? modelWorks.get(project.workmode + 1).text : String(project.workmode)
        statusLabel.text = rowText(statusTexts, project.status, String(project.status))
        readOnly = project.editmode === 1
        editLabel.text = readOnly ? "Sola lettura" : "Modificabile"
        pending = dizDb.hasUpdates()
        changesLabel.text = pending ? "Hai modifiche da inviare al server" : "Non hai modifiche in sospeso"
    }

    Layout.fillWidth: true
    implicitHeight: 80
    radius: 4
    color: "white"
    border.color: Material.accent

    ModelWorks {
        id: modelWorks
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 7
        columns: 2
        rowSpacing: 2

        Label {
            id: descrLabel
            objectName: "cardDescr"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            text: "<progetto corrente>"
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 14
            color: Material.primary
        }
        Label {
            id: workLabel
            objectName: "cardWork"
            Layout.fillWidth: true
            text: "<tipo progetto>"
            font.pointSize: 11
            color: Material.accent
        }
        Label {
            id: statusLabel
            objectName: "cardStatus"
            Layout.fillWidth: true
            text: "<stato progetto>"
            font.pointSize: 11
            color: Material.accent
        }
        Label {
            id: changesLabel
            objectName: "cardChanges"
            Layout.fillWidth: true
            text: "<controllo modifiche>"
            font.pointSize: 11
            font.bold: card.pending
            color: card.pending ? "red" : "green"
        }
        Label {
            id: editLabel
            objectName: "cardEdit"
            Layout.fillWidth: true
            text: "<editing>"
            font.pointSize: 11
            font.bold: card.readOnly
            color: card.readOnly ? "red" : "green"
        }
    }
}
