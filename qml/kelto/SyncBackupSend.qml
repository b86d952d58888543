import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kpxcomponents"

// Sends the backup made in this run, and the log file when there is one, to the server. The screen
// drives the service's job one step at a time.
Page {
    id: sendForm
    objectName: "syncBackupSend"
    title: "Invio backup"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property int curStep: 0

    property bool jobRunning: false
    property int stepCount: 0

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        setCurrentProject()
    }

    function setCurrentProject() {
        card.refresh()
    }

    // ---------------------------------------------------------------- actions

    function startSend() {
        if (jobRunning)
            return
        if (dizDb.getCurrentNetProject() === 0) {
            shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\nNon hai scaricato alcun progetto", false, "")
            return
        }
        curStep = 0
        var count = dizServices.bakSendCount()
        if (count <= 0) {
            // The service refused to count: another job's step is still running.
            statusLabel.text = "Errore invio, riprovare"
            return
        }
        stepCount = count
        progress.to = count
        jobRunning = true
        if (!dizServices.bakSendDo(0))
            finishJob(false)
    }

    function nextStep() {
        curStep += 1
        if (curStep < stepCount) {
            // A refused start ends the run: nothing else would start the steps left.
            if (!dizServices.bakSendDo(curStep))
                finishJob(false)
            return
        }
        finishJob(true)
    }

    function finishJob(everyStepRan) {
        jobRunning = false
        statusLabel.text = everyStepRan && dizServices.getSyncCanGo() ? "Completato con successo"
                                                                      : "Errore invio, riprovare"
        setCurrentProject()
    }

    Component.onCompleted: loadData()

    Connections {
        target: dizServices
        function onSyncEventBackupSend(displayText) {
            if (jobRunning)
                statusLabel.text = displayText
        }
        function onSyncNextBackupSend() {
            if (jobRunning)
                nextStep()
        }
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        spacing: 10

        SyncProjectCard {
            id: card
            objectName: "projectCard"
        }

        SyncActionRow {
            objectName: "rowSend"
            glyph: awesome.icons.fa_paper_plane
            label: "Invia il backup al server"
            buttonEnabled: !jobRunning
            onClicked: startSend()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            BusyIndicator {
                objectName: "busy"
                running: jobRunning
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
            }
            Label {
                id: statusLabel
                objectName: "statusLabel"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                text: "<Stato del backup>"
            }
        }

        ProgressBar {
            id: progress
            objectName: "progress"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: curStep
        }
    }
}
