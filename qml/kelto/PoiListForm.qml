import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kpxcomponents"

// The project's points of interest: listed by description, zoomed to on the map, deleted, and created
// at the map's centre.
Page {
    id: poiForm
    objectName: "poiListForm"
    title: "Punti di interesse"

    // The root window's services; see Shell.
    property Shell shell: null

    property var theGis: null
    property var points: []

    // ---------------------------------------------------------------- root window contract

    function setGeneralMap(map) {
        theGis = map
    }

    function loadData() {
        points = dizDb.getPoiList()
    }

    // ---------------------------------------------------------------- actions

    function dateText(value) {
        return value instanceof Date && !isNaN(value.getTime()) ? Qt.formatDate(value, "dd/MM/yyyy") : ""
    }

    // The map screen, on top again, centres on the point.
    function zoomTo(point) {
        dizDb.setMapMustBeZoomed(true, point.thex, point.they)
        dizEvents.fireCloseCurrentForm()
    }

    function remove(point) {
        dizDb.deletePoi(point.code)
        loadData()
    }

    function create() {
        var text = newPoiField.text.trim()
        if (text === "" || !theGis)
            return
        if (theGis.addPoi(text))
            shell.popStackView()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Label {
            text: "Lista punti di interesse (POI)"
            font.bold: true
            font.pointSize: 14
        }

        ListView {
            id: poiList
            objectName: "poiList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: points
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                objectName: "poi_" + modelData.code
                width: poiList.width
                height: 56
                radius: 3
                color: "#e8eaf6"

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 4
                    spacing: 8

                    Column {
                        Layout.fillWidth: true
                        Label {
                            objectName: "poiCode"
                            text: modelData.code
                            font.bold: true
                        }
                        Label {
                            objectName: "poiDescr"
                            text: modelData.descr !== "" ? modelData.descr : "<nessuna descrizione>"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            width: parent.width
                        }
                    }
                    Label {
                        objectName: "poiDate"
                        text: dateText(modelData.dt_local)
                    }
                    ToolButton {
                        objectName: "poiZoom"
                        font.family: awesome.family
                        font.pixelSize: 20
                        text: awesome.loaded ? awesome.icons.fa_location_arrow : ""
                        Material.foreground: Material.primary
                        onClicked: zoomTo(modelData)
                    }
                    ToolButton {
                        objectName: "poiDelete"
                        font.family: awesome.family
                        font.pixelSize: 20
                        text: awesome.loaded ? awesome.icons.fa_trash : ""
                        Material.foreground: Material.primary
                        onClicked: remove(modelData)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            TextField {
                id: newPoiField
                objectName: "newPoiField"
                placeholderText: "Crea nuovo POI"
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "newPoiButton"
                font.family: awesome.family
                font.pixelSize: 20
                text: awesome.loaded ? awesome.icons.fa_plus : ""
                Material.foreground: Material.primary
                onClicked: create()
            }
        }
    }
}
