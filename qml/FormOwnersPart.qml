import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// The owners of one parcel, with a button that copies them to the clipboard.
Page {
    id: formOwnersPart
    objectName: "formOwnersPart"
    title: "Proprietari particella"

    property bool hasOption: false
    property int idParticella: 0
    // Column widths: at least the given ones, wider when a text needs more, so that none runs into the
    // next column.
    property var widths: ({ perc: 60, sub: 60, tipo: 130, cf: 150 })

    function loadDataId(theId) {
        idParticella = theId
        var owners = dizDb.getOwnersPart(theId)
        var rows = [{ perc: "%", sub: "Sub", tipo: "Tipo", cf: "Cod. fiscale", name: "Denominazione",
                      header: true }]
        for (var i = 0; i < owners.length; ++i)
            rows.push({ perc: Number(owners[i].perc).toFixed(2), sub: owners[i].sub, tipo: owners[i].tipo,
                        cf: owners[i].cf, name: owners[i].name, header: false })
        widths = { perc: cellMetrics.columnWidth(rows, "perc", 60),
                   sub: cellMetrics.columnWidth(rows, "sub", 60),
                   tipo: cellMetrics.columnWidth(rows, "tipo", 130),
                   cf: cellMetrics.columnWidth(rows, "cf", 150) }
        ownersList.model = rows
        countLabel.text = "%1 proprietari".arg(owners.length)
    }

    function saveRecord() {
        return true
    }

    ColumnMetrics {
        id: cellMetrics
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        GridLayout {
            columns: 3
            Layout.fillWidth: true

            Label {
                text: "Lista proprietari"
                Layout.fillWidth: true
            }
            Label {
                id: countLabel
                objectName: "countLabel"
                text: "0 Proprietari"
            }
            RoundButton {
                objectName: "btnClipboard"
                font.family: awesome.family
                text: awesome.loaded ? awesome.icons.fa_clipboard : ""
                onClicked: dizDb.getOwnersPartToClipboard(idParticella)
            }
        }

        Rectangle {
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
                contentWidth: width * 4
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
                            objectName: "cellPerc"
                            width: widths.perc
                            text: modelData.perc
                            font.pointSize: 11
                            font.bold: modelData.header
                        }
                        Text {
                            objectName: "cellSub"
                            width: widths.sub
                            text: modelData.sub
                            font.pointSize: 11
                            font.bold: modelData.header
                        }
                        Text {
                            objectName: "cellTipo"
                            width: widths.tipo
                            text: modelData.tipo
                            font.pointSize: 11
                            font.bold: modelData.header
                        }
                        Text {
                            objectName: "cellCf"
                            width: widths.cf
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
