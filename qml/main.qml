import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import KpxApp 1.0
import "kelto/font-awesome-qml"
import "kelto/kpxcomponents"

ApplicationWindow {
    id: window
    objectName: "rootWindow"
    visible: true
    width: 800
    height: 800
    title: "Stack"

    // The screens' flags live in the shell; the names stay on the window too.
    property alias prjIsReadOnly: screenShell.prjIsReadOnly
    property int legendType: 0
    property string loginRouteTo: ""
    property string loginRoleNeeded: ""
    property int photoDialogNum: 0
    property alias diasableFormChecks: screenShell.diasableFormChecks

    // Screens opened by the event hub's signals.
    readonly property var eventScreens: ({
        "openStats": "StatisticsForm.qml",
        "openPhoto": "kelto/PhotoForm.qml",
        "openPreview": "kelto/PhotoPreviewForm.qml",
        "openMapConfig": "GisConfigForm.qml",
        "openProjectLoad": "ProjectLoadForm.qml",
        "openProjectDownload": "ProjectDownloadForm.qml",
        "openLegend": "GisLegendMainForm.qml",
        "openManageProjectChoose": "ProjectManageChooseForm.qml",
        "openManageProject": "ProjectManageForm.qml",
        "openBackup": "kelto/SyncBackup.qml",
        "openStatisticsDownalod": "StatisticsDownloadForm.qml",
        "openGisFind": "GisFindNttForm.qml",
        "openLoadPNI": "ProjectLoadPNIForm.qml",
        "openStatisticsZiv": "StatisticsZivForm.qml",
        "openStatisticsPubblica": "StatisticsPubblicaForm.qml"
    })

    function hasFunction(item, name) {
        return item !== null && item !== undefined && typeof item[name] === "function"
    }

    function hasTrue(item, name) {
        return item !== null && item !== undefined && item[name] === true
    }

    function quitApplication() {
        Qt.callLater(Qt.quit)
    }

    function pushStackView(qmlName) {
        var map = null
        if (hasFunction(stackView.currentItem, "getGeneralMap"))
            map = stackView.currentItem.getGeneralMap()
        var item = stackView.push(qmlName, { shell: screenShell })
        drawer.close()
        if (!item)
            return
        if (map && hasFunction(item, "setGeneralMap"))
            item.setGeneralMap(map)
        if (hasFunction(item, "loadData"))
            item.loadData()
    }

    function pushStackViewId(qmlName, theId) {
        var item = stackView.push(qmlName, { shell: screenShell })
        drawer.close()
        if (!item)
            return
        if (hasFunction(item, "loadDataId"))
            item.loadDataId(theId)
        else if (hasFunction(item, "loadData"))
            item.loadData(theId)
    }

    function popStackView() {
        if (stackView.depth <= 1) {
            drawer.open()
            return
        }
        if (refuseWhileJobUnderWay())
            return
        var current = stackView.currentItem
        if (hasFunction(current, "saveData") && !current.saveData())
            return
        if (current.title !== undefined && String(current.title).indexOf("Impostazioni") === 0
                && hasFunction(current, "saveRecord"))
            current.saveRecord()
        stackView.pop()
        if (hasFunction(stackView.currentItem, "loadData"))
            stackView.currentItem.loadData()
    }

    // Only the screen that runs a job starts the job's next steps: while one is under way no screen
    // is left, or the job would stop half-way with nothing to tell.
    function refuseWhileJobUnderWay() {
        if (!dizServices.stepRunning)
            return false
        msgDlg.displayDlg("Lavorazione", "Impossibile continuare\nOperazione in corso, attendi la fine", false, "")
        return true
    }

    function makeLogin(qmlToOpen, roleNeeded) {
        loginRouteTo = qmlToOpen
        loginRoleNeeded = roleNeeded
        pushStackView("kelto/LoginForm.qml")
    }

    function openConfig() {
        if (hasFunction(stackView.currentItem, "openCfg"))
            stackView.currentItem.openCfg()
    }

    function openOptions() {
        if (hasFunction(stackView.currentItem, "openOptions"))
            stackView.currentItem.openOptions()
    }

    function pushEventScreen(signalName) {
        stackView.push(eventScreens[signalName], { shell: screenShell })
    }

    // What the screens may use of this window: handed to every screen it opens.
    Shell {
        id: screenShell
        msgDlg: msgDlg
        pushStackView: window.pushStackView
        pushStackViewId: window.pushStackViewId
        popStackView: window.popStackView
    }

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    header: ToolBar {
        contentHeight: backButton.implicitHeight
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0

        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            font.family: awesome.family
            font.pixelSize: Qt.application.font.pixelSize * 1.6
            text: stackView.depth > 1 ? awesome.icons.fa_chevron_left : awesome.icons.fa_bars
            onClicked: popStackView()
        }

        Label {
            objectName: "headerTitle"
            anchors.centerIn: parent
            text: stackView.currentItem && stackView.currentItem.title !== undefined
                  ? stackView.currentItem.title : ""
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter

            ToolButton {
                objectName: "cfgButton"
                visible: hasTrue(stackView.currentItem, "hasCfg")
                icon.source: "assets/svg/cog-solid.svg"
                onClicked: openConfig()
            }
            ToolButton {
                objectName: "optionsButton"
                visible: hasTrue(stackView.currentItem, "hasOption")
                icon.source: hasTrue(stackView.currentItem, "hasOptionIcon")
                             ? stackView.currentItem.titleIcon : "assets/svg/bars-solid.svg"
                onClicked: openOptions()
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        width: window.width * 2 / 3
        height: window.height

        Column {
            anchors.fill: parent

            ItemDelegate {
                objectName: "drawerMainMenu"
                text: "Menù principale"
                width: parent.width
                onClicked: {
                    // Straight back to the home screen: no form is saved, nothing reloaded.
                    drawer.close()
                    if (!refuseWhileJobUnderWay())
                        stackView.pop(null)
                }
            }
            ItemDelegate {
                objectName: "drawerTest"
                text: "Connetti a Test"
                width: parent.width
                onClicked: {
                    questionDlg.displayDlg("Cambio server", "Corvan verrà chiusa\ndevi riaprirla\nOk?",
                                           true, "switchSrvTest")
                    drawer.close()
                }
            }
            ItemDelegate {
                objectName: "drawerProd"
                text: "Connetti a Prod"
                width: parent.width
                onClicked: {
                    questionDlg.displayDlg("Cambio server", "Corvan verrà chiusa\ndevi riaprirla\nOk?",
                                           true, "switchSrvProd")
                    drawer.close()
                }
            }
            ItemDelegate {
                objectName: "drawerQuit"
                text: "Quit"
                width: parent.width
                onClicked: {
                    quitApplication()
                    drawer.close()
                }
            }
        }
    }

    StackView {
        id: stackView
        objectName: "stackView"
        anchors.fill: parent
        initialItem: HomeForm {
            id: homeForm
            shell: screenShell
        }
    }

    CompGenericDialog {
        id: msgDlg
        objectName: "msgDlg"
        anchors.centerIn: Overlay.overlay
    }

    CompGenericDialog {
        id: questionDlg
        objectName: "questionDlg"
        anchors.centerIn: Overlay.overlay

        onExitWithYes: {
            // The server is chosen when the data model is created: quit only when the
            // marker file really changed, so the next start uses the other server.
            if (operation === "switchSrvTest") {
                if (dizDb.switchToTest())
                    quitApplication()
            } else if (operation === "switchSrvProd") {
                if (dizDb.switchToProd())
                    quitApplication()
            }
        }
    }

    Connections {
        target: dizEvents
        function onOpenStats() { pushEventScreen("openStats") }
        function onOpenPhoto(segmentCode, checkCode, nodeCode) { pushEventScreen("openPhoto") }
        function onOpenPreview(imagePath) { pushEventScreen("openPreview") }
        function onOpenMapConfig() { pushEventScreen("openMapConfig") }
        function onOpenProjectLoad() { pushEventScreen("openProjectLoad") }
        function onOpenProjectDownload() { pushEventScreen("openProjectDownload") }
        function onCloseCurrentForm() { popStackView() }
        function onOpenLegend() { pushEventScreen("openLegend") }
        function onOpenManageProjectChoose() { pushEventScreen("openManageProjectChoose") }
        function onOpenManageProject() { pushEventScreen("openManageProject") }
        function onOpenBackup() { pushEventScreen("openBackup") }
        function onOpenStatisticsDownalod() { pushEventScreen("openStatisticsDownalod") }
        function onOpenGisFind() { pushEventScreen("openGisFind") }
        function onOpenLoadPNI() { pushEventScreen("openLoadPNI") }
        function onOpenStatisticsZiv() { pushEventScreen("openStatisticsZiv") }
        function onOpenStatisticsPubblica() { pushEventScreen("openStatisticsPubblica") }
    }

    Component.onCompleted: {
        homeForm.firstLoad()
        dizDb.refreshSpatialIndex(SurveyCodes.RefreshAll)
        if (!dizServices.isSeedOk()) {
            if (dizServices.fetchAPIServer())
                dizServices.prepareSeed()
        }
        homeForm.dbIsOpened = dizDb.isDbOpened() && dizServices.isSeedOk()
    }
}
