import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtPositioning 5.12
import KpxApp 1.0
import KpxGis 1.0
import "kelto/kpxcomponents"
import "gismapcore"
import "assets/commands/FormGisMainResources.js" as Res
import "SurveyForm.js" as Survey

// The map screen: the survey map with its working modes, toolbars, map buttons, layer switcher and
// coordinates panel.
Page {
    id: formMap
    objectName: "formMap"
    title: currentOperation

    // The root window's services; see Shell.
    property Shell shell: null

    // Read by the root window.
    property bool hasOption: true
    property bool hasCfg: true
    property bool hasOptionIcon: true
    property string titleIcon: "assets/svg/bars-solid.svg"

    property bool mapStarted: false
    property bool atLeastOnePoisition: false
    property string currentOperation: "Mappa generale"
    property int currentOperationId: -1
    property int linkNodeSource: 0

    readonly property string msgTitle: "Lavorazione"
    readonly property string msgHead: "Impossibile continuare\n"

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        if (mapStarted)
            theMap.processMapZoom()
    }

    function saveData() {
        return theMap.saveCurrentView()
    }

    function openOptions() {
        modeDrawer.open()
    }

    function openCfg() {
        shell.pushStackView("GisConfigForm.qml")
    }

    function getGeneralMap() {
        return theMap
    }

    // ---------------------------------------------------------------- state

    function isReadOnly() {
        return Survey.projectReadOnly(shell.prjIsReadOnly, dizDb)
    }

    // Whether an entity of the mode is selected, for the commands that follow the selection.
    function modeSelection(id) {
        if (id === Res.MODE_NODES)
            return dizDb.selNode > 0
        if (id === Res.MODE_ROUTES)
            return dizDb.selRoute > 0
        return false
    }

    function refuse(text) {
        shell.msgDlg.displayDlg(msgTitle, msgHead + text, false, "")
    }

    function setMode(id) {
        var mode = Res.mode(id)
        if (mode === null)
            return
        currentOperation = mode.label
        titleIcon = mode.icon
        currentOperationId = id
        theMap.setSelectionMode(id === Res.MODE_PARCELS ? GisMap.SelectionAppend : GisMap.SelectionSingle)
        theMap.setCurrentPickSource(mode.pickSource)
        if (id !== Res.MODE_EDIT_VERTEXES) {
            theMap.editClear(GisMap.EditLineString)
            theMap.setClickMode(mode.pickSource !== "" ? GisMap.ClickSelect : GisMap.ClickNotify,
                                GisMap.EditLineString)
        }
    }

    function formatCoords() {
        var text = theMap.getFormattedCoords(theMap.getCenter(), formatBox.currentIndex)
        if (text !== "")
            coordsText.text = text
    }

    function useGpsPosition(latitude, longitude) {
        if (!mapStarted || typeof latitude !== "number" || typeof longitude !== "number"
                || !isFinite(latitude) || !isFinite(longitude))
            return
        theMap.setGPSPosition(latitude, longitude)
        atLeastOnePoisition = true
    }

    function openForm(qmlName) {
        theMap.saveCurrentView()
        shell.pushStackView(qmlName)
    }

    // ---------------------------------------------------------------- commands

    function runCommand(id, sub) {
        var command = null
        var mode = Res.mode(id)
        var all = Res.commonCommands.concat(mode ? mode.commands : [])
        for (var i = 0; i < all.length; ++i) {
            if (all[i].subOperation === sub)
                command = all[i]
        }
        if (command === null)
            return
        if (id === Res.MODE_NODES)
            legendType = 0
        else if (id === Res.MODE_ROUTES)
            legendType = 1
        if (command.edits && isReadOnly()) {
            refuse("Il progetto è in sola lettura")
            return
        }
        if (sub === Res.SUB_COORDS) {
            coordsPanel.visible = !coordsPanel.visible
            if (coordsPanel.visible)
                formatCoords()
            return
        }
        if (sub === Res.SUB_LEGEND) {
            shell.pushStackView("GisLegendMainForm.qml")
            return
        }
        switch (id) {
        case Res.MODE_GENERAL: generalCommand(sub); break
        case Res.MODE_NODES: nodeCommand(sub); break
        case Res.MODE_ROUTES: routeCommand(sub); break
        case Res.MODE_PARCELS: parcelCommand(sub); break
        case Res.MODE_PHOTO_NODES: photoCommand(dizDb.getSelectedPhotoNode(), 1); break
        case Res.MODE_PHOTO_ROUTES: photoCommand(dizDb.getSelectedPhotoRoute(), 2); break
        case Res.MODE_NEW_ROUTE: newRouteCommand(sub); break
        case Res.MODE_LINK: linkCommand(sub); break
        case Res.MODE_EDIT_VERTEXES: editVertexesCommand(sub); break
        }
    }

    function generalCommand(sub) {
        if (sub === 0)
            openForm("kelto/PoiListForm.qml")
        else if (sub === 1)
            shell.pushStackView("GisFindNttForm.qml")
    }

    function nodeCommand(sub) {
        var selected = dizDb.getSelectedNode()
        var centre = theMap.getCenter()
        if (sub === 1) {
            var code = theMap.nodesAdd(centre.x, centre.y)
            if (code !== "") {
                dizDb.setCurrentNode(code)
                openForm("NodeForm.qml")
            }
            return
        }
        if (sub === 3) {
            var answer = selected > 0 ? theMap.nodesDelete(selected) : "NOT_SEL"
            if (answer === "NOT_CREATED")
                refuse("Il nodo selezionato è già stato inviato al server")
            else if (answer === "LINKED")
                refuse("Il nodo selezionato è inizio o fine di una tratta")
            else if (answer === "KO")
                refuse("Errore interno")
            else if (answer === "NOT_SEL")
                refuse("Devi selezionare un nodo")
            return
        }
        if (selected <= 0) {
            refuse(sub === 4 ? "Devi selezionare il nodo di partenza" : "Devi selezionare un nodo")
            return
        }
        if (sub === 0) {
            dizDb.setCurrentNode("")
            openForm("NodeForm.qml")
        } else if (sub === 5) {
            dizDb.setCurrentPhotoMode(SurveyCodes.PhotoModeNode)
            dizDb.setCurrentNode("")
            openForm("kelto/PhotosListForm.qml")
        } else if (sub === 4) {
            linkNodeSource = selected
            theMap.setLinkStart(selected)
            setMode(Res.MODE_LINK)
        } else if (sub === 2) {
            theMap.nodesMove(selected, centre.x, centre.y)
        }
    }

    function routeCommand(sub) {
        var selected = dizDb.getSelectedRoute()
        if (sub === 1) {
            theMap.editClear(GisMap.EditLineString)
            setMode(Res.MODE_NEW_ROUTE)
            return
        }
        if (sub === 3) {
            var answer = selected > 0 ? theMap.routeDelete(selected) : "NOT_SEL"
            if (answer === "NOT_CREATED")
                refuse("La tratta selezionata è già stata inviato al server")
            else if (answer === "KO")
                refuse("Errore interno")
            else if (answer === "NOT_SEL")
                refuse("Devi selezionare una tratta")
            return
        }
        if (selected <= 0) {
            refuse("Devi selezionare una tratta")
            return
        }
        if (sub === 0) {
            dizDb.setCurrentSegment("")
            openForm("RouteDetailForm.qml")
        } else if (sub === 4) {
            dizDb.setCurrentPhotoMode(SurveyCodes.PhotoModeSegment)
            dizDb.setCurrentSegment("")
            openForm("kelto/PhotosListForm.qml")
        } else if (sub === 2) {
            if (theMap.routeEditDrawn()) {
                theMap.setClickMode(GisMap.ClickEditVertexes, GisMap.EditLineString)
                setMode(Res.MODE_EDIT_VERTEXES)
            } else {
                refuse("La geometria della tratta selezionata non si può modificare")
            }
        }
    }

    function parcelCommand(sub) {
        if (sub === 0) {
            if (theMap.setParcelList())
                shell.pushStackView("FormOwners.qml")
            else
                refuse("Devi selezionare almeno una particella")
        } else if (sub === 1) {
            theMap.clearSelection()
        }
    }

    function photoCommand(photoId, photoMode) {
        if (photoId <= 0) {
            refuse("Devi selezionare una foto")
            return
        }
        dizDb.setCurrentPhotoMode(photoMode)
        if (photoMode === SurveyCodes.PhotoModeNode)
            dizDb.setCurrentNodeFromPhoto()
        else
            dizDb.setCurrentSegmentFromPhoto()
        theMap.saveCurrentView()
        shell.pushStackViewId("kelto/PhotosListForm.qml", photoId)
    }

    function newRouteCommand(sub) {
        var centre = theMap.getCenter()
        if (sub === 0) {
            theMap.editAddPoint(GisMap.EditLineString, centre.x, centre.y)
        } else if (sub === 1) {
            theMap.editUndo(GisMap.EditLineString)
        } else if (sub === 2) {
            var code = theMap.routeSaveDrawn()
            if (code !== "") {
                theMap.editClear(GisMap.EditLineString)
                setMode(Res.MODE_ROUTES)
                dizDb.setCurrentSegment(code)
                openForm("RouteDetailForm.qml")
            }
        } else if (sub === 3) {
            theMap.editClear(GisMap.EditLineString)
            setMode(Res.MODE_ROUTES)
        }
    }

    function linkCommand(sub) {
        if (sub === 0) {
            var selected = dizDb.getSelectedNode()
            if (selected <= 0 || selected === linkNodeSource) {
                refuse("Devi selezionare il nodo di destinazione")
                return
            }
            var code = theMap.routeSaveLinked(linkNodeSource, selected)
            if (code !== "") {
                theMap.setLinkStart(0)
                linkNodeSource = 0
                theMap.editClear(GisMap.EditLineString)
                setMode(Res.MODE_ROUTES)
                dizDb.setCurrentSegment(code)
                openForm("RouteDetailForm.qml")
            }
        } else if (sub === 1) {
            theMap.setLinkStart(0)
            linkNodeSource = 0
            theMap.editClear(GisMap.EditLineString)
            setMode(Res.MODE_NODES)
        }
    }

    function editVertexesCommand(sub) {
        if (sub === 0) {
            if (theMap.routeSaveEdited()) {
                theMap.editClear(GisMap.EditLineString)
                setMode(Res.MODE_ROUTES)
            }
        } else if (sub === 1) {
            theMap.editClear(GisMap.EditLineString)
            setMode(Res.MODE_ROUTES)
        }
    }

    // ---------------------------------------------------------------- map

    GeneralMap {
        id: theMap
        objectName: "theMap"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: toolbarHost.top
        focus: true

        Component.onCompleted: {
            mapStarted = true
            setMode(Res.MODE_NODES)
        }

        onW3wReadyGet: coordsText.text = theWords
        onClickedOnPoint: {
            if (currentOperationId === Res.MODE_NEW_ROUTE)
                theMap.editAddPoint(GisMap.EditLineString, x, y)
        }
    }

    Connections {
        target: dizDb
        function onMapNeedRelead() {
            if (mapStarted)
                theMap.processReloads()
        }
    }

    // Runs on whatever positioning the platform offers; without any it stays invalid and silent.
    PositionSource {
        id: positionSource
        updateInterval: 1000
        active: mapStarted && valid
        onPositionChanged: {
            if (position.latitudeValid && position.longitudeValid)
                useGpsPosition(position.coordinate.latitude, position.coordinate.longitude)
        }
    }

    LayerSwitcher {
        objectName: "layerSwitcher"
        theGis: theMap
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 30
        anchors.rightMargin: 30
    }

    Column {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 30
        anchors.leftMargin: 30
        spacing: 8

        CompMapButton {
            objectName: "btnZoomIn"
            imagePath: "assets/svg/plus-solid.svg"
            onClicked: theMap.zoomIn()
        }
        CompMapButton {
            objectName: "btnZoomOut"
            imagePath: "qrc:/gismapcore/minus.svg"
            onClicked: theMap.zoomOut()
        }
        CompMapButton {
            objectName: "btnGps"
            imagePath: "assets/svg/crosshairs-solid.svg"
            enabled: atLeastOnePoisition
            onClicked: theMap.centerGPSPosition()
        }
        CompMapButton {
            objectName: "btnLens"
            imagePath: "assets/svg/magic-solid.svg"
            onClicked: theMap.basemapMask = !theMap.basemapMask
        }
    }

    // ---------------------------------------------------------------- coordinates panel

    Rectangle {
        id: coordsPanel
        objectName: "coordsPanel"
        visible: false
        anchors.left: parent.left
        anchors.bottom: toolbarHost.top
        anchors.margins: 20
        width: theMap.width / 2
        height: toolbarHost.height * 2.5
        radius: 4
        color: "#f0ffffff"
        border.color: Material.primary

        RowLayout {
            anchors.fill: parent
            anchors.margins: 6
            spacing: 4

            ComboBox {
                id: formatBox
                objectName: "formatBox"
                model: ["Projected", "Lat Lon", "Monte Mario (Z1)", "Monte Mario (Z2)", "W3W"]
                Layout.preferredWidth: 170
                onActivated: formatCoords()
            }
            ToolButton {
                objectName: "btnCoordsFill"
                icon.source: "assets/svg/hand-point-left-regular.svg"
                icon.color: Material.primary
                onClicked: formatCoords()
            }
            CompTextCP {
                id: coordsText
                objectName: "coordsText"
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "btnCoordsGoto"
                icon.source: "assets/svg/hand-point-right-regular.svg"
                icon.color: Material.primary
                onClicked: theMap.gotoFormattedCoords(coordsText.text, formatBox.currentIndex)
            }
        }
    }

    // ---------------------------------------------------------------- mode drawer and toolbars

    Drawer {
        id: modeDrawer
        objectName: "modeDrawer"
        Material.elevation: 0
        edge: Qt.RightEdge
        width: (ApplicationWindow.window ? ApplicationWindow.window.width : formMap.width) * 2 / 3
        height: ApplicationWindow.window ? ApplicationWindow.window.height : formMap.height

        ListView {
            anchors.fill: parent
            model: Res.drawerModes()
            delegate: ItemDelegate {
                objectName: "mode_" + modelData.id
                width: parent ? parent.width : 0
                text: modelData.label
                icon.source: modelData.icon
                icon.color: Material.primary
                onClicked: {
                    setMode(modelData.id)
                    modeDrawer.close()
                }
            }
        }
    }

    Item {
        id: toolbarHost
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56

        Repeater {
            model: Res.modes

            ToolBar {
                id: modeBar
                // Flat: the raised look needs shader effects that software rendering lacks.
                Material.elevation: 0
                objectName: "toolbar_" + modelData.id
                property var mode: modelData
                anchors.fill: parent
                visible: currentOperationId === mode.id

                RowLayout {
                    anchors.fill: parent
                    spacing: 2

                    Repeater {
                        model: Res.hasCommonCommands(modeBar.mode.id) ? Res.commonCommands : []
                        ToolButton {
                            objectName: "cmd_" + modeBar.mode.id + "_" + modelData.subOperation
                            icon.source: modelData.icon
                            ToolTip.text: modelData.ttip
                            ToolTip.visible: hovered
                            visible: Res.commandVisible(modelData, modeBar.mode.id,
                                                        modeSelection(modeBar.mode.id), isReadOnly())
                            onClicked: runCommand(modeBar.mode.id, modelData.subOperation)
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Repeater {
                        model: modeBar.mode.commands
                        ToolButton {
                            objectName: "cmd_" + modeBar.mode.id + "_" + modelData.subOperation
                            icon.source: modelData.icon
                            ToolTip.text: modelData.ttip
                            ToolTip.visible: hovered
                            visible: Res.commandVisible(modelData, modeBar.mode.id,
                                                        modeSelection(modeBar.mode.id), isReadOnly())
                            onClicked: runCommand(modeBar.mode.id, modelData.subOperation)
                        }
                    }
                }
            }
        }
    }
}
