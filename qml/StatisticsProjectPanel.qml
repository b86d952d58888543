import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"

// The current project at the top of the statistics pages: description, survey kind, state,
// pending changes and edit mode.
Rectangle {
    id: panel
    objectName: "projectPanel"
    height: 80
    radius: 4
    color: "white"
    border.color: Material.accent

    readonly property var statusTexts: ["In lavorazione", "Rilievo completato", "Chiuso"]

    function rowText(texts, row, fallback) {
        return (typeof row === "number" && row >= 0 && row < texts.length) ? texts[row] : fallback
    }

    function load() {
        var project = dizDb.describeCurrentProject()
        var works = []
        for (var i = 0; i < modelWorks.count; ++i)
            works.push(modelWorks.get(i).text)
        // Without a project every value is the text "Non definito": shown as it is.
        projectDescr.text = project.descr
        projectKind.text = rowText(works, typeof project.workmode === "number" ? project.workmode + 1 : -1,
                                   String(project.workmode))
        projectStatus.text = rowText(statusTexts, project.status, String(project.status))
        if (dizDb.hasUpdates()) {
            projectChanges.text = "Hai modifiche da inviare al server"
            projectChanges.color = "red"
            projectChanges.font.bold = true
        } else {
            projectChanges.text = "Non hai modifiche in sospeso"
            projectChanges.color = "green"
            projectChanges.font.bold = false
        }
        if (project.editmode === 1) {
            projectEdit.text = "Sola lettura"
            projectEdit.color = "red"
            projectEdit.font.bold = true
        } else {
            projectEdit.text = "Modificabile"
            projectEdit.color = "green"
            projectEdit.font.bold = false
        }
    }

    ModelWorks {
        id: modelWorks
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 7
        columns: 2

        Label {
            id: projectDescr
            objectName: "projectDescr"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            text: "<progetto corrente>"
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 14
            color: Material.primary
            elide: Text.ElideRight
        }
        Label {
            id: projectKind
            objectName: "projectKind"
            text: "<tipo progetto>"
            textFormat: Text.PlainText
            font.pointSize: 11
            color: Material.accent
        }
        Label {
            id: projectStatus
            objectName: "projectStatus"
            text: "<stato progetto>"
            textFormat: Text.PlainText
            font.pointSize: 11
            color: Material.accent
        }
        Label {
            id: projectChanges
            objectName: "projectChanges"
            text: "<controllo modifiche>"
            textFormat: Text.PlainText
            font.pointSize: 11
        }
        Label {
            id: projectEdit
            objectName: "projectEdit"
            text: "<editing>"
            textFormat: Text.PlainText
            font.pointSize: 11
        }
    }
}
