import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

// Button with a list of the map's layers by group: each offered layer can be shown or hidden. The
// lists are read from the map item when the list opens, so they follow the layers' descriptions.
Item {
    id: switcher

    property var theGis: null

    width: openButton.width
    height: openButton.height

    function refresh() {
        var rows = []
        if (!theGis)
            return rows
        var groups = theGis.getGroups()
        for (var g = 0; g < groups.length; ++g) {
            var layers = theGis.getGroupLayers(groups[g].name)
            if (layers.length === 0)
                continue
            rows.push({ header: true, name: groups[g].name, descr: groups[g].descr || groups[g].name,
                        isVisible: false, outOfZoom: false })
            for (var i = 0; i < layers.length; ++i)
                rows.push({ header: false, name: layers[i].name, descr: layers[i].descr,
                            isVisible: layers[i].isVisible, outOfZoom: layers[i].outOfZoom })
        }
        layerList.model = rows
        return rows
    }

    RoundButton {
        id: openButton
        objectName: "layerSwitcherButton"
        width: 48
        height: 48
        padding: 10
        background: Rectangle {
            radius: width / 2
            color: openButton.down ? Qt.darker(openButton.Material.primary, 1.3) : openButton.Material.primary
        }
        icon.source: "qrc:/gismapcore/layers.svg"
        icon.color: "white"
        opacity: 0.9
        onClicked: {
            refresh()
            layerPopup.open()
        }
    }

    Popup {
        id: layerPopup
        objectName: "layerSwitcherPopup"
        x: openButton.width - width
        y: openButton.height + 4
        width: 260
        height: Math.min(layerList.contentHeight + 2 * padding, 420)
        padding: 8
        Material.elevation: 0

        ListView {
            id: layerList
            anchors.fill: parent
            clip: true
            delegate: Loader {
                width: layerList.width
                sourceComponent: modelData.header ? headerRow : layerRow
                property var row: modelData
            }
        }
    }

    Component {
        id: headerRow
        Label {
            text: row.descr
            font.bold: true
            topPadding: 6
        }
    }

    Component {
        id: layerRow
        CheckBox {
            text: row.descr
            checked: row.isVisible
            enabled: theGis !== null
            font.italic: row.outOfZoom
            onToggled: {
                theGis.setLayerVisible(row.name, checked)
                refresh()
            }
        }
    }
}
