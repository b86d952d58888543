import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kpxcomponents"

// The local backup: a copy of the database in the downloads folder, which the surveyor can then send
// to the server (after a login). The screen drives the service's one-step job.
Page {
    id: backupForm
    objectName: "syncBackup"
    title: "Backup"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property int curStep: 0
    property bool backupDone: false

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

    function refuse(reason) {
        shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\n" + reason, false, "")
    }

    function startBackup() {
        if (jobRunning)
            return
        if (dizDb.getCurrentNetProject() === 0) {
            refuse("Non hai scaricato alcun progetto")
            return
        }
        curStep = 0
        stepCount = dizServices.bakCount()
        progress.to = stepCount
        jobRunning = true
        if (!dizServices.bakDo(0))
            finishJob(false)
    }

    function sendBackup() {
        if (jobRunning)
            return
        if (!backupDone)
            refuse("Non hai effettuato il backup")
        else
            makeLogin("kelto/SyncBackupSend.qml", "")
    }

    function nextStep() {
        curStep += 1
        if (curStep < stepCount) {
            // A refused start ends the run: nothing else would start the steps left.
            if (!dizServices.bakDo(curStep))
                finishJob(false)
            return
        }
        finishJob(true)
    }

    function finishJob(everyStepRan) {
        jobRunning = false
        if (everyStepRan && dizServices.getSyncCanGo()) {
            backupDone = true
            statusLabel.text = "Completato con successo"
            shell.msgDlg.displayDlg("Backup", "File di backup\n%1".arg(dizDb.getLastBackupDbFile()), false, "")
        } else {
            statusLabel.text = "Errore sync, riprovare"
        }
        setCurrentProject()
    }

    Component.onCompleted: loadData()

    Connections {
        target: dizServices
        function onSyncEvent(displayText) {
            if (jobRunning)
                statusLabel.text = displayText
        }
        function onSyncNext() {
            if (jobRunning)
                nextStep()
        }
    }

    ColumnLayout {
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 10

        SyncProjectCard {
            id: card
            objectName: "projectCard"
        }

        SyncActionRow {
            objectName: "rowBackup"
            glyph: awesome.icons.fa_share_square_o
            label: "Backup nodi/tratte"
            buttonEnabled: !jobRunning
            onClicked: startBackup()
        }
        SyncActionRow {
            objectName: "rowSend"
            glyph: awesome.icons.fa_paper_plane
            label: "Manda il backup al server"
            buttonEnabled: !jobRunning
            onClicked: sendBackup()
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
