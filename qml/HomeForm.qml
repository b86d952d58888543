import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"
import "kelto/kpxcomponents"

Page {
    id: homeForm
    objectName: "homeForm"
    title: "Principale"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property bool dbIsOpened: false
    property bool onDesktop: false
    property bool downloading: false
    property bool updateFound: false

    readonly property var statusTexts: ["In lavorazione", "Rilievo completato", "Chiuso"]

    function rowText(texts, row, fallback) {
        return (typeof row === "number" && row >= 0 && row < texts.length) ? texts[row] : fallback
    }

    function workTexts() {
        var texts = []
        for (var i = 0; i < modelWorks.count; ++i)
            texts.push(modelWorks.get(i).text)
        return texts
    }

    // The rescue list is fetched once the service offers it; a build without the photo rescue
    // simply skips it.
    function fetchRescue() {
        if (typeof dizServices.fetchRescue === "function")
            dizServices.fetchRescue()
    }

    function loadData() {
        if (dbIsOpened) {
            offlineCheck.checked = dizDb.getMetadata("mapsOffline") === "Y"
            var project = dizDb.describeCurrentProject()
            // Without a project every value is the text "Non definito": show it as it is.
            projectDescr.text = project.descr
            projectKind.text = rowText(workTexts(), typeof project.workmode === "number"
                                       ? project.workmode + 1 : -1, String(project.workmode))
            projectStatus.text = rowText(statusTexts, project.status, String(project.status))
            if (project.editmode === 1) {
                shell.prjIsReadOnly = true
                projectEdit.text = "Sola lettura"
                projectEdit.font.bold = true
                projectEdit.color = "red"
            } else {
                shell.prjIsReadOnly = false
                projectEdit.text = "Modificabile"
                projectEdit.font.bold = false
                projectEdit.color = "green"
            }
            if (dizDb.hasUpdates()) {
                projectChanges.text = "Hai modifiche da inviare al server"
                projectChanges.font.bold = true
                projectChanges.color = "red"
            } else {
                projectChanges.text = "Non hai modifiche in sospeso"
                projectChanges.font.bold = false
                projectChanges.color = "green"
            }
            if (dizServices.getCurrentVersion() === 0 && dizEvents.isDesktop()) {
                dizServices.fetchAPIServer()
                fetchRescue()
            }
        }
        if (dizDb.getTestMode())
            shell.msgDlg.displayDlg("Server", "Stai usando un server di test\nTutte le modifiche verranno perse",
                                    false, "")
        var current = dizServices.getCurrentVersion()
        var own = dizServices.getAppVersion()
        if (current === 0) {
            btnVersion.label = "Controlla versione app"
            btnVersion.labelColor = Material.foreground
        } else {
            if (own < current) {
                if (dizDb.getLastReleasePath() !== "")
                    updateFound = true
                btnVersion.label = "Aggiornamento disponibile"
                btnVersion.labelColor = "red"
            } else {
                btnVersion.label = "Sei aggiornato, ver. %1".arg(own)
                btnVersion.labelColor = Material.foreground
            }
            if (own < dizServices.getMinVersion()) {
                shell.prjIsReadOnly = true
                btnVersion.label = "Ver. obsoleta, contatta il supporto"
                btnVersion.labelColor = "red"
            }
        }
        if (dizEvents.isDesktop())
            onDesktop = true
    }

    function checkVersion() {
        var current = dizServices.getCurrentVersion()
        if (current === 0 || dizServices.getAppVersion() >= current) {
            dizServices.fetchAPIServer()
            fetchRescue()
            loadData()
        } else {
            if (dizDb.getLastReleasePath() !== "")
                updateFound = true
            shell.msgDlg.displayDlg("Aggiornamento", "Aggiornamento ver. %1 disponibile\nContatta il tuo tecnico di riferimento"
                              .arg(current), false, "")
        }
    }

    function startUpdateDownload() {
        dizServices.fetchAPIServer()
        btnDownload.label = "Downloading..."
        downloading = true
        dizDb.downloadUpdate()
    }

    // The first load of a new screen. The root window runs it before its own start-up work
    // when it completes first, so that the project is loaded once, after the start-up.
    property bool firstLoadDone: false
    function firstLoad() {
        if (firstLoadDone)
            return
        firstLoadDone = true
        loadData()
        dizServices.askAndroidPermissions()
    }

    onDbIsOpenedChanged: loadData()

    Component.onCompleted: firstLoad()

    ModelWorks {
        id: modelWorks
    }

    // A round icon button with its caption underneath.
    component HomeButton: Column {
        property string glyph
        property string label
        property color labelColor: Material.foreground
        signal clicked()

        spacing: 4
        Layout.alignment: Qt.AlignHCenter

        RoundButton {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            font.family: awesome.family
            font.pixelSize: 32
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
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.label
            color: parent.labelColor
        }
    }

    Connections {
        target: dizDb
        function onUpdateReady(isOk, errorMessage) {
            downloading = false
            if (!isOk) {
                btnDownload.label = errorMessage
            } else {
                btnDownload.label = "Ok"
                dizServices.openDownloadedUpdate()
                quitApplication()
            }
        }
        function onDownloadRunning(ist, max) {
            downloadProgress.to = max
            downloadProgress.value = ist
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 40
        clip: true

        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 24

            Rectangle {
                objectName: "projectPanel"
                width: parent.width
                height: panelColumn.height + 24
                radius: 10
                color: "white"
                border.color: Material.accent
                border.width: 2

                Column {
                    id: panelColumn
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 6

                    Label {
                        id: projectDescr
                        objectName: "projectDescr"
                        width: parent.width
                        text: "<progetto corrente>"
                        font.bold: true
                        font.pixelSize: Qt.application.font.pixelSize * 1.4
                        color: Material.primary
                        elide: Text.ElideRight
                    }
                    Label {
                        id: projectKind
                        objectName: "projectKind"
                        text: "<tipo progetto>"
                        color: Material.accent
                    }
                    Label {
                        id: projectStatus
                        objectName: "projectStatus"
                        text: "<stato progetto>"
                        color: Material.accent
                    }
                    Label {
                        id: projectChanges
                        objectName: "projectChanges"
                        text: "<controllo modifiche>"
                    }
                    Label {
                        id: projectEdit
                        objectName: "projectEdit"
                        text: "<editing>"
                    }
                }
            }

            GridLayout {
                objectName: "homeButtons"
                width: parent.width
                columns: 3
                columnSpacing: 10
                rowSpacing: 20
                visible: !downloading

                HomeButton {
                    objectName: "btnAdmin"
                    glyph: awesome.icons.fa_cogs
                    label: "Amministrazione"
                    visible: onDesktop && !downloading
                    onClicked: makeLogin("DomainForm.qml", "ADMIN")
                }
                HomeButton {
                    objectName: "btnSync"
                    glyph: awesome.icons.fa_cloud
                    label: "Carica/Salva"
                    onClicked: makeLogin("SyncForm.qml", "")
                }
                HomeButton {
                    objectName: "btnMap"
                    glyph: awesome.icons.fa_map
                    label: "Mappa nodi/tratte"
                    onClicked: {
                        if (dizDb.getCurrentNetProject() === 0)
                            shell.msgDlg.displayDlg("Lavorazione",
                                                    "Impossibile continuare\nNon hai scaricato alcun progetto",
                                                    false, "")
                        else
                            shell.pushStackView("FormMap.qml")
                    }
                }
                CheckBox {
                    id: offlineCheck
                    objectName: "offlineCheck"
                    text: "Sfondo offline"
                    Layout.alignment: Qt.AlignHCenter
                    onCheckedChanged: dizDb.setMetadata("mapsOffline", checked ? "Y" : "N")
                }
                HomeButton {
                    objectName: "btnStats"
                    glyph: awesome.icons.fa_pie_chart
                    label: "Statistiche"
                    onClicked: dizEvents.fireOpenStats()
                }
                HomeButton {
                    objectName: "btnBackup"
                    glyph: awesome.icons.fa_hdd_o
                    label: "Backup"
                    onClicked: dizEvents.fireOpenBackup()
                }
                HomeButton {
                    id: btnVersion
                    objectName: "btnVersion"
                    glyph: awesome.icons.fa_check_circle
                    label: "Controlla versione app"
                    onClicked: checkVersion()
                }
            }

            Column {
                width: parent.width
                spacing: 10
                visible: updateFound || downloading

                HomeButton {
                    id: btnDownload
                    objectName: "btnDownload"
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: awesome.icons.fa_download
                    label: "Scarica aggiornamento"
                    enabled: !downloading
                    onClicked: startUpdateDownload()
                }
                BusyIndicator {
                    objectName: "downloadBusy"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: downloading
                    running: downloading
                }
                ProgressBar {
                    id: downloadProgress
                    objectName: "downloadProgress"
                    width: parent.width
                    visible: downloading
                    from: 0
                    to: 100
                }
            }
        }
    }
}
