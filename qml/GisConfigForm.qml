import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Map settings: the themes, filters and notes of the application map's survey layers and which photo
// layers the layer switcher offers. Every choice acts at once on the map item handed over by the map
// screen; the map screen loads the marked layers again when it is shown again.
Page {
    id: gisConfigForm
    objectName: "gisConfigForm"
    title: "Impostazioni mappa"

    property bool hasOption: false
    property var generalMap: null
    // The initial choices are set before the screen counts as loaded, so that they change nothing.
    property bool loaded: false
    property bool changed: false

    function setGeneralMap(map) {
        generalMap = map
    }

    function loadData() {
        if (!generalMap)
            return
        routesTheme.currentIndex = generalMap.getRoutesTheme()
        nodesTheme.currentIndex = generalMap.getNodesTheme()
        notesMode.currentIndex = generalMap.getShowAllNotes()
        routesFilter.currentIndex = generalMap.getRoutesFilter()
        nodesFilter.currentIndex = generalMap.getNodesFilter()
        photoNodes.checked = generalMap.isInLayerList("ph_nodes")
        photoRoutes.checked = generalMap.isInLayerList("ph_routes")
        loaded = true
    }

    function saveRecord() {
        return true
    }

    // A choice made by the user, once the screen is loaded.
    function choose(apply, index) {
        if (!loaded || !generalMap)
            return
        changed = true
        apply(index)
    }

    function showPhotoLayer(name, show) {
        if (!generalMap)
            return
        if (show) {
            generalMap.addToLayerList(name, true)
            generalMap.setLayerVisible(name, true)
        } else {
            generalMap.setLayerVisible(name, false)
            generalMap.addToLayerList(name, false)
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 10
        contentHeight: grid.implicitHeight
        clip: true

        GridLayout {
            id: grid
            width: parent.width
            columns: 2
            columnSpacing: 12
            rowSpacing: 6

            Label {
                text: "Tema"
                font.bold: true
                font.pointSize: 12
                Layout.columnSpan: 2
            }
            Label { text: "Tratte" }
            ComboBox {
                id: routesTheme
                objectName: "routesTheme"
                model: ["Tipo", "Pervia", "Modificate"]
                Layout.fillWidth: true
                onCurrentIndexChanged: choose(function(i) { generalMap.setRoutesTheme(i) }, currentIndex)
            }
            Label { text: "Nodi" }
            ComboBox {
                id: nodesTheme
                objectName: "nodesTheme"
                model: ["Tipo", "Modificati"]
                Layout.fillWidth: true
                onCurrentIndexChanged: choose(function(i) { generalMap.setNodesTheme(i) }, currentIndex)
            }

            Label {
                text: "Mappa"
                font.bold: true
                font.pointSize: 12
                Layout.columnSpan: 2
            }
            Label { text: "Vedi note" }
            ComboBox {
                id: notesMode
                objectName: "notesMode"
                model: ["Solo se indicato", "Sempre"]
                Layout.fillWidth: true
                onCurrentIndexChanged: choose(function(i) { generalMap.setShowAllNotes(i) }, currentIndex)
            }
            Label { text: "Tratte" }
            ComboBox {
                id: routesFilter
                objectName: "routesFilter"
                model: ["Tutte", "Solo pubbliche", "Filtro per catasto"]
                Layout.fillWidth: true
                onCurrentIndexChanged: choose(function(i) { generalMap.setRoutesFilter(i) }, currentIndex)
            }
            Label { text: "Nodi" }
            ComboBox {
                id: nodesFilter
                objectName: "nodesFilter"
                model: ["Tutti", "No edifici", "Solo UI >= 8", "Solo nodi site"]
                Layout.fillWidth: true
                onCurrentIndexChanged: choose(function(i) { generalMap.setNodesFilter(i) }, currentIndex)
            }

            Label { text: "Layer foto" }
            RowLayout {
                CheckBox {
                    id: photoNodes
                    objectName: "photoNodes"
                    text: "Nodi"
                    onCheckedChanged: showPhotoLayer("ph_nodes", checked)
                }
                CheckBox {
                    id: photoRoutes
                    objectName: "photoRoutes"
                    text: "Tratte"
                    onCheckedChanged: showPhotoLayer("ph_routes", checked)
                }
            }
        }
    }
}
