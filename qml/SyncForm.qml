import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import KpxApp 1.0
import "kelto"
import "kelto/kpxcomponents"

// The synchronisation of the current project with the server, both ways, and the upload of the
// photo files; with the ways to the offline base map, the project download and the project's
// state. The screen drives the service's job one step at a time: it starts each next step when the
// previous one has ended, and reads the job's result after the last.
Page {
    id: syncForm
    objectName: "syncForm"
    title: "Sincronizzazione"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property int curStep: 0
    property bool projectStatusIsUpdated: false
    property bool prjreadOnly: false

    // The job this screen runs: "sync", "photo", or empty when none.
    property string runningJob: ""
    readonly property bool jobRunning: runningJob !== ""
    property int stepCount: 0

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        showDtSync()
        setCurrentProject()
    }

    // ---------------------------------------------------------------- header

    function setCurrentProject() {
        card.refresh()
        prjreadOnly = card.readOnly
        projectStatusIsUpdated = dizServices.getSyncProjectStatusUpdated()
    }

    function showDtSync() {
        var when = dizDb.getDtSync()
        dtSyncLabel.text = when instanceof Date && !isNaN(when.getTime())
                           ? Qt.formatDateTime(when, "dd/MM/yyyy HH:mm:ss") : ""
    }

    // ---------------------------------------------------------------- actions

    function refuse(reason) {
        shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\n" + reason, false, "")
    }

    function openProjectDownload() {
        if (jobRunning)
            return
        if (card.pending)
            questionDlg.displayDlg("Reset", "Continuando perderai tutti i dati locali non salvati\nVuoi procedere?",
                                   true, "download")
        else
            dizEvents.fireOpenProjectDownload()
    }

    function openProjectState() {
        if (jobRunning)
            return
        if (prjreadOnly)
            refuse("Se in modalità di sola lettura")
        else
            shell.pushStackView("ProjectEditForm.qml")
    }

    // kind: "sync" or "photo".
    function startJob(kind) {
        if (jobRunning)
            return
        // Without a project there is no state to define either: say what is really missing.
        if (dizDb.getCurrentNetProject() === 0) {
            refuse("Non hai scaricato alcun progetto")
            return
        }
        if (!projectStatusIsUpdated && !prjreadOnly) {
            refuse("Premi il tasto:\nDefinisci lo stato del progetto")
            return
        }
        curStep = 0
        var count = kind === "sync" ? dizServices.syncCount() : dizServices.syncPhotoCount()
        if (count <= 0) {
            // The service refused to count: another job's step is still running.
            statusLabel.text = "Errore sync, riprovare"
            return
        }
        stepCount = count
        progress.to = count
        runningJob = kind
        if (!runStep(0))
            finishJob(false)
    }

    function runStep(step) {
        return runningJob === "sync" ? dizServices.syncDo(step) : dizServices.syncPhotoDo(step)
    }

    function nextStep() {
        curStep += 1
        if (curStep < stepCount) {
            // A refused start ends the run: nothing else would start the steps left.
            if (!runStep(curStep))
                finishJob(false)
            return
        }
        finishJob(true)
    }

    // everyStepRan: false when a step could not be started, which is a failure whatever the flag says.
    function finishJob(everyStepRan) {
        var job = runningJob
        if (job === "sync") {
            dizDb.refreshSpatialIndex(SurveyCodes.RefreshAll)
            showDtSync()
        }
        statusLabel.text = everyStepRan && dizServices.getSyncCanGo() ? "Completato con successo"
                                                                      : "Errore sync, riprovare"
        runningJob = ""
        setCurrentProject()
    }

    Component.onCompleted: {
        dizServices.setSyncProjectStatusUpdated(false)
        loadData()
    }

    Connections {
        target: dizServices
        function onSyncEvent(displayText) {
            if (jobRunning)
                statusLabel.text = displayText
        }
        function onSyncNext() {
            if (runningJob === "sync")
                nextStep()
        }
        function onSyncPhotoNext() {
            if (runningJob === "photo")
                nextStep()
        }
    }

    CompGenericDialog {
        id: questionDlg
        objectName: "syncQuestionDlg"
        anchors.centerIn: Overlay.overlay

        onExitWithYes: {
            if (operation === "download")
                dizEvents.fireOpenProjectDownload()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 20
        clip: true

        ColumnLayout {
            id: form
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10

            SyncProjectCard {
                id: card
                objectName: "projectCard"
            }

            SyncActionRow {
                objectName: "rowOfflineMap"
                glyph: awesome.icons.fa_map
                label: "Mappa di sfondo in locale"
                buttonEnabled: !jobRunning
                onClicked: shell.pushStackView("FormConfigOfflineMaps.qml")
            }
            SyncActionRow {
                objectName: "rowDownload"
                glyph: awesome.icons.fa_download
                label: "Scarica progetto in locale"
                buttonEnabled: !jobRunning
                onClicked: openProjectDownload()
            }
            SyncActionRow {
                objectName: "rowState"
                glyph: awesome.icons.fa_pencil
                label: "Definisci lo stato del progetto per sbloccare l'invio"
                buttonEnabled: !jobRunning
                onClicked: openProjectState()
            }
            SyncActionRow {
                objectName: "rowSync"
                glyph: awesome.icons.fa_share_square_o
                label: "Sincronizza nodi/tratte con server remoto"
                buttonEnabled: !jobRunning
                onClicked: startJob("sync")
            }
            SyncActionRow {
                objectName: "rowPhotos"
                glyph: awesome.icons.fa_image
                label: "Invia foto al server remoto"
                buttonEnabled: !jobRunning
                onClicked: startJob("photo")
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
                    text: "<Stato della sincronizzazione>"
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: "Ultima sincronizzazione"
                }
                Label {
                    id: dtSyncLabel
                    objectName: "dtSyncLabel"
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
}
