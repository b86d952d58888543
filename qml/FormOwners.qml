import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// The parcels chosen on the map and the distinct owners of all of them; "Interroga" asks the server for
// the owners of the parcels never asked before and the lists are filled again at the end.
Page {
    id: formOwners
    objectName: "formOwners"
    title: "Interroga particelle"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property var generalMap: null
    property bool loaded: false
    // A query is running: its signals are awaited and it may not be started again.
    property bool querying: false
    property int toAsk: 0
    property var parcels: []
    // The tax code column: 150 px, wider when a code needs more, so that it never runs into the name.
    property real cfWidth: 150

    function setGeneralMap(map) {
        generalMap = map
    }

    function loadData() {
        if (loaded)
            return
        loaded = true
        busy.visible = false
        ownersFrame.visible = true

        parcels = dizDb.getSelectedParcels()
        var labels = []
        toAsk = 0
        for (var i = 0; i < parcels.length; ++i) {
            labels.push(parcels[i].label)
            if (parcels[i].owners === 0)
                toAsk += 1
        }
        parcelBox.model = labels
        parcelBox.currentIndex = labels.length > 0 ? 0 : -1
        toAskLabel.text = toAsk > 0 ? "Da interrogare (%1 part)".arg(toAsk) : "Da interrogare (OK)"
        title = "Interroga particelle (%1 part)".arg(parcels.length)

        var owners = dizDb.getUniqueOwners()
        var rows = [{ cf: "Cod. fiscale", name: "Denominazione", header: true }]
        for (var j = 0; j < owners.length; ++j)
            rows.push({ cf: owners[j].cf, name: owners[j].name, header: false })
        cfWidth = cellMetrics.columnWidth(rows, "cf", 150)
        ownersList.model = rows
        countLabel.text = "%1 proprietari".arg(owners.length)
    }

    function refill() {
        querying = false
        loaded = false
        loadData()
    }

    function saveRecord() {
        return true
    }

    function askOwners() {
        if (querying)
            return
        querying = true
        busy.visible = true
        ownersFrame.visible = false
        dizDb.prepareOwners()
    }

    Connections {
        target: dizDb
        function onPrepareOwnersDone(allOk, doCalc, message) {
            if (!querying)
                return
            statusLabel.text = message
            if (allOk && doCalc)
                dizDb.fetchOwners()
            else if (allOk)
                dizDb.getOwners()
            else
                refill()
        }
        function onFetchOwnersDone(allOk, message) {
            if (!querying)
                return
            statusLabel.text = message
            if (allOk)
                dizDb.getOwners()
            else
                refill()
        }
        function onGetOwnersDone(allOk, message) {
            if (!querying)
                return
            statusLabel.text = message
            refill()
        }
    }

    ColumnMetrics {
        id: cellMetrics
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        GridLayout {
            columns: 2
            Layout.fillWidth: true

            Label {
                id: toAskLabel
                objectName: "toAskLabel"
                text: "Da interrogare"
                Layout.fillWidth: true
            }
            Button {
                objectName: "btnAsk"
                text: "Interroga"
                enabled: toAsk > 0 && !querying
                onClicked: askOwners()
            }
            ComboBox {
                id: parcelBox
                objectName: "parcelBox"
                Layout.fillWidth: true
            }
            Button {
                objectName: "btnDetail"
                text: "Dettaglio"
                enabled: parcelBox.currentIndex >= 0
                onClicked: shell.pushStackViewId("FormOwnersPart.qml", parcels[parcelBox.currentIndex].pkid)
            }
            Label {
                id: statusLabel
                objectName: "statusLabel"
                text: "Lista proprietari"
                Layout.fillWidth: true
            }
            Label {
                id: countLabel
                objectName: "countLabel"
                text: "0 Particelle"
            }
        }

        BusyIndicator {
            id: busy
            objectName: "busy"
            visible: false
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        Rectangle {
            id: ownersFrame
            objectName: "ownersFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            border.color: "#e6d2d2"
            color: "transparent"

            ListView {
                id: ownersList
                objectName: "ownersList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                contentWidth: width * 2
                flickableDirection: Flickable.HorizontalAndVerticalFlick
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}

                delegate: Rectangle {
                    width: ownersList.contentWidth
                    height: 28
                    color: "azure"

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        Text {
                            objectName: "cellCf"
                            width: cfWidth
                            text: modelData.cf
                            font.pointSize: 11
                            font.bold: modelData.header
                        }
                        Text {
                            objectName: "cellName"
                            text: modelData.name
                            font.pointSize: 11
                            font.bold: modelData.header
                        }
                    }
                }
            }
        }
    }
}
