import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// The surveyor sets the state of the project on this device (in progress, survey completed, closed
// for administrators); the next synchronisation sends it. The server's current state is shown.
Page {
    id: editForm
    objectName: "projectEditForm"
    title: "Modifica progetto"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    // The server's state was read.
    property bool readOk: false
    property bool closed: false
    property bool isAdmin: false

    readonly property var statusTexts: ["In lavorazione", "Rilievo completato", "Chiuso"]

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        var project = dizServices.describeProject(dizDb.getCurrentNetProject())
        readOk = project.allok === true
        if (readOk) {
            statusLabel.text = project.status >= 0 && project.status < statusTexts.length
                               ? statusTexts[project.status] : String(project.status)
            closed = project.status === 2
        }
        isAdmin = dizDb.getMetadata("last_role") === "ADMIN"
    }

    // ---------------------------------------------------------------- actions

    function setStatus(status) {
        // The synchronisation screen may send only a state that was really stored here.
        var stored = dizDb.changeProjectStatus("", status, false)
        dizServices.setSyncProjectStatusUpdated(stored)
        loadData()
        shell.popStackView()
    }

    // A round icon button with its text beside it.
    component StatusRow: RowLayout {
        property string glyph
        property string label
        signal clicked()

        spacing: 16

        RoundButton {
            objectName: parent.objectName + "Button"
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            font.family: awesome.family
            font.pixelSize: 24
            text: awesome.loaded ? parent.glyph : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                radius: width / 2
                color: parent.down ? Qt.darker(Material.primary, 1.3) : Material.primary
            }
            onClicked: parent.clicked()
        }
        Label {
            Layout.fillWidth: true
            text: parent.label
            wrapMode: Text.WordWrap
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 40
        clip: true

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 14

            Label {
                text: "Stato corrente del progetto (in remoto):"
                font.bold: true
            }
            Label {
                id: statusLabel
                objectName: "statusLabel"
                text: "<stato del progetto>"
                color: Material.accent
                font.pixelSize: Qt.application.font.pixelSize * 1.3
            }

            StatusRow {
                objectName: "rowInProgress"
                visible: readOk && !closed
                glyph: awesome.icons.fa_street_view
                label: "Marca il progetto come <b>In lavorazione</b><br>Il rilievo non è completo"
                onClicked: setStatus(0)
            }
            StatusRow {
                objectName: "rowCompleted"
                visible: readOk && !closed
                glyph: awesome.icons.fa_thumbs_o_up
                label: "Marca il progetto come <b>Rilievo completato</b>"
                onClicked: setStatus(1)
            }
            StatusRow {
                objectName: "rowClosed"
                visible: readOk && !closed && isAdmin
                glyph: awesome.icons.fa_check
                label: "Marca il progetto come <b>Chiuso</b>"
                onClicked: setStatus(2)
            }

            Label {
                objectName: "notePhotos"
                visible: readOk && !closed
                text: "Ricordati di inviare anche le foto"
                font.bold: true
            }
            Label {
                objectName: "noteClosed"
                visible: readOk && closed
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Non puoi eseguire la sincronizzazione perché il progetto è chiuso"
                color: "red"
            }
            Label {
                objectName: "noteAskAdmin"
                visible: readOk && closed
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Chiedi ad un amministratore di riportare il progetto ad uno stato modificabile"
            }
            Label {
                objectName: "noteServerError"
                visible: !readOk
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Errore interrogando il server, riprovare"
                color: "red"
            }
        }
    }
}
