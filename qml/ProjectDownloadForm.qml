import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import KpxApp 1.0
import "kelto/kpxcomponents"
import "ListedTime.js" as ListedTime

// The surveyor picks a project of the server, by region, province and state, and downloads it into the
// emptied local database, to edit or only to look at. The screen drives the service's download job one
// step at a time.
Page {
    id: downloadForm
    objectName: "projectDownloadForm"
    title: "Progetto - scarica"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    // The listed projects, in the server's order.
    property var projects: []
    // A user with the role "VIEW" downloads only to look.
    property bool viewOnly: false

    property int curStep: 0
    property int stepCount: 0
    property bool jobRunning: false

    readonly property var selected: projectBox.currentIndex >= 0 && projectBox.currentIndex < projects.length
                                    ? projects[projectBox.currentIndex] : null

    // ---------------------------------------------------------------- lists

    function fillRegions() {
        regionModel.clear()
        var rows = dizDb.getRegioni(true)
        for (var i = 0; i < rows.length; ++i)
            regionModel.append(rows[i])
        regionBox.currentIndex = regionModel.count > 0 ? 0 : -1
        fillProvinces()
    }

    function fillProvinces() {
        provinceModel.clear()
        if (regionBox.currentIndex >= 0) {
            var rows = dizDb.getProvince(regionModel.get(regionBox.currentIndex).pkid, true, true)
            for (var i = 0; i < rows.length; ++i)
                provinceModel.append(rows[i])
        }
        provinceBox.currentIndex = provinceModel.count > 0 ? 0 : -1
        loadProjects()
    }

    function loadProjects() {
        var region = regionBox.currentIndex >= 0 ? regionModel.get(regionBox.currentIndex).pkid : 0
        var province = provinceBox.currentIndex >= 0 ? provinceModel.get(provinceBox.currentIndex).pkid : 0
        var rows = dizServices.getProjects(region, province, statusBox.currentIndex - 1)
        var texts = []
        for (var i = 0; i < rows.length; ++i) {
            rows[i].descrext = rows[i].descr + " (" + ListedTime.shortText(rows[i].dt_load) + ") - "
                    + (rows[i].status_d !== undefined ? rows[i].status_d : "")
            texts.push(rows[i].descrext)
        }
        projects = rows
        projectBox.model = texts
        projectBox.currentIndex = rows.length > 0 ? 0 : -1
    }

    // ---------------------------------------------------------------- the download

    function refuse(reason) {
        shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\n" + reason, false, "")
    }

    function startDownload() {
        if (jobRunning)
            return
        var project = selected
        if (!project) {
            refuse("Non hai selezionato il progetto/comune")
            return
        }
        var editMode = viewOnly ? 1 : editBox.currentIndex
        if (project.status === 2 && editMode === 0) {
            refuse("Per i progetti chiusi scegliere [Sola lettura]")
            return
        }
        // The ISO text arrives as a UTC date-time with the listed digits; an empty one as an invalid one.
        if (!dizServices.downloadProjectSetParameters(project.pkid, project.code, project.descr,
                                                      ListedTime.isoText(project.dt_load), 4, editMode, project.status)) {
            // The database was not turned over: the download does not start.
            statusLabel.text = "Errore download, riprovare"
            return
        }
        curStep = 0
        stepCount = dizServices.downloadCount()
        progress.to = stepCount
        jobRunning = true
        if (!dizServices.downloadDo(0))
            finishDownload(false)
    }

    function nextStep() {
        curStep += 1
        if (curStep < stepCount) {
            // A refused start ends the run: nothing else would start the steps left.
            if (!dizServices.downloadDo(curStep))
                finishDownload(false)
            return
        }
        finishDownload(true)
    }

    function finishDownload(everyStepRan) {
        dizDb.refreshSpatialIndex(SurveyCodes.RefreshAll)
        statusLabel.text = everyStepRan && dizServices.getSyncCanGo() ? "Completato con successo"
                                                                      : "Errore download, riprovare"
        jobRunning = false
    }

    Component.onCompleted: {
        dizServices.syncDecodes()
        fillRegions()
        if (dizDb.getLastUserRole() === "VIEW") {
            viewOnly = true
            editBox.currentIndex = 1
        }
    }

    Connections {
        target: dizServices
        function onDownloadEvent(displayText) {
            if (jobRunning)
                statusLabel.text = displayText
        }
        function onDownloadNext() {
            if (jobRunning)
                nextStep()
        }
    }

    ListModel {
        id: regionModel
    }
    ListModel {
        id: provinceModel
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
            spacing: 10

            Label {
                text: "Regione / Provincia"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ComboBox {
                    id: regionBox
                    objectName: "boxRegion"
                    Layout.fillWidth: true
                    enabled: !jobRunning
                    model: regionModel
                    textRole: "deno"
                    onActivated: fillProvinces()
                }
                ComboBox {
                    id: provinceBox
                    objectName: "boxProvince"
                    Layout.fillWidth: true
                    enabled: !jobRunning
                    model: provinceModel
                    textRole: "deno"
                    onActivated: loadProjects()
                }
            }

            ComboBox {
                id: statusBox
                objectName: "boxStatus"
                Layout.fillWidth: true
                enabled: !jobRunning
                model: ["<Opzionale filtro per stato progetti>", "Progetti in lavorazione", "Progetti lavorati",
                    "Progetti chiusi"]
                onActivated: loadProjects()
            }

            ComboBox {
                id: projectBox
                objectName: "boxProject"
                Layout.fillWidth: true
                enabled: !jobRunning
            }

            ComboBox {
                id: editBox
                objectName: "boxEditMode"
                Layout.fillWidth: true
                enabled: !viewOnly && !jobRunning
                model: ["Scarica con possibilità di modifica", "Scarica in sola lettura (non puoi rilevare)"]
            }

            RoundButton {
                objectName: "btnDownload"
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                enabled: !jobRunning
                font.family: awesome.family
                font.pixelSize: 24
                text: awesome.loaded ? awesome.icons.fa_download : ""
                Material.foreground: "white"
                // A plain circle: the raised style needs shader effects that software rendering lacks.
                background: Rectangle {
                    radius: width / 2
                    color: !parent.enabled ? "#bdbdbd" : parent.down ? Qt.darker(Material.primary, 1.3)
                                                                     : Material.primary
                }
                onClicked: startDownload()
            }

            Label {
                text: "Scarica dati"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    id: statusLabel
                    objectName: "statusLabel"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "<status>"
                }
                BusyIndicator {
                    objectName: "busy"
                    running: jobRunning
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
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
