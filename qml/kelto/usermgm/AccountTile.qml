import QtQuick 2.12
import QtQuick.Controls 2.12

// One account of the user and group lists: its icon and its id on a grey tile; pressing it opens the
// account's editor.
Item {
    id: tile

    property string accountId: ""
    property url iconSource
    property int iconWidth: 64

    signal opened()

    width: 100
    height: 80

    Rectangle {
        anchors.centerIn: parent
        width: 90
        height: 70
        color: "#eeeeee"

        Image {
            id: icon
            objectName: "icon_" + tile.accountId
            anchors.horizontalCenter: parent.horizontalCenter
            y: 2
            width: tile.iconWidth
            height: 48
            fillMode: Image.PreserveAspectFit
            source: tile.iconSource
            sourceSize.height: 48
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            width: parent.width - 4
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.accountId
        }
        MouseArea {
            objectName: "open_" + tile.accountId
            anchors.fill: parent
            onClicked: tile.opened()
        }
    }
}
