import QtQuick 2.12
import QtQuick.Controls 2.12
import KpxApp 1.0

// One picture on black, zoomed by pinching or the mouse wheel around the fingers or the pointer,
// dragged, and set back to its first zoom by a double click. The picture is the data model's current
// preview image: its size and then the picture are read off the GUI thread, the picture decoded at most
// at previewBound on its long side.
Page {
    id: previewForm
    objectName: "photoPreviewForm"
    title: "Preview"

    readonly property real startZoom: 0.25
    readonly property real minZoom: 0.125
    readonly property real maxZoom: 4
    // One wheel step (120 eighths of a degree) changes the zoom by this much.
    readonly property real wheelZoomStep: 0.1

    // The most pixels the picture is decoded at on its long side; an ordinary camera photo fits whole.
    readonly property int previewBound: 4096

    property real zoom: startZoom
    property string imageSource: ""
    // The picture's size from its header, read off the GUI thread: invalid until it arrives, and for a
    // file that is no picture to show. The item keeps it however small the picture is decoded, so that a
    // zoom means the same for every photo.
    property size pictureSize: Qt.size(-1, -1)
    // Whether the size of imageSource has arrived: the picture is asked for only then, once, at its bound.
    property bool sizeRead: false

    onImageSourceChanged: {
        sizeRead = false
        pictureSize = Qt.size(-1, -1)
        PhotoImage.readShownSize(imageSource)
    }

    Connections {
        target: PhotoImage
        // A late answer for a source replaced since is dropped.
        function onShownSizeRead(source, size) {
            if (source !== previewForm.imageSource)
                return
            previewForm.pictureSize = size
            previewForm.sizeRead = true
        }
    }

    // The size the picture is decoded at: its own, fitted within previewBound.
    function decodedSize() {
        var longSide = Math.max(pictureSize.width, pictureSize.height)
        if (!(longSide > 0))
            return Qt.size(previewBound, previewBound)
        var ratio = Math.min(1, previewBound / longSide)
        return Qt.size(Math.round(pictureSize.width * ratio), Math.round(pictureSize.height * ratio))
    }

    // The zoom becomes newZoom with the point (cx, cy) of the view kept where it is.
    function zoomAround(newZoom, cx, cy) {
        var factor = newZoom / zoom
        picture.x = cx - (cx - picture.x) * factor
        picture.y = cy - (cy - picture.y) * factor
        zoom = newZoom
    }

    // A pinch step scaled by factor around (cx, cy); refused when the zoom would leave its limits.
    function pinchBy(factor, cx, cy) {
        var newZoom = zoom * factor
        if (!isFinite(newZoom) || newZoom < minZoom || newZoom > maxZoom)
            return false
        zoomAround(newZoom, cx, cy)
        return true
    }

    // A wheel turn (angleDelta, positive away from the user) at (cx, cy), within the zoom's limits.
    function wheelBy(angleDelta, cx, cy) {
        if (!isFinite(angleDelta) || angleDelta === 0)
            return
        var newZoom = Math.max(minZoom, Math.min(maxZoom, zoom + wheelZoomStep * angleDelta / 120))
        zoomAround(newZoom, cx, cy)
    }

    // The first zoom, with the picture in the middle of the view.
    function resetZoom() {
        zoom = startZoom
        centrePicture()
    }

    function centrePicture() {
        picture.x = (viewport.width - picture.width * zoom) / 2
        picture.y = (viewport.height - picture.height * zoom) / 2
    }

    Component.onCompleted: imageSource = dizDb.getCurrentImagePreview()

    background: Rectangle {
        color: "black"
    }

    Item {
        id: viewport
        objectName: "previewViewport"
        anchors.fill: parent
        clip: true
        onWidthChanged: centrePicture()
        onHeightChanged: centrePicture()

        Image {
            id: picture
            objectName: "previewImage"
            source: sizeRead ? PhotoImage.address(imageSource) : ""
            asynchronous: true
            sourceSize: decodedSize()
            width: pictureSize.width > 0 ? pictureSize.width : implicitWidth
            height: pictureSize.height > 0 ? pictureSize.height : implicitHeight
            // Turned as the camera recorded it.
            autoTransform: true
            transformOrigin: Item.TopLeft
            scale: zoom
            smooth: true
            onStatusChanged: {
                if (status === Image.Ready)
                    centrePicture()
            }
        }

        PinchArea {
            anchors.fill: parent
            onPinchUpdated: pinchBy(pinch.scale / pinch.previousScale, pinch.center.x, pinch.center.y)

            MouseArea {
                objectName: "previewMouse"
                anchors.fill: parent
                drag.target: picture
                onWheel: wheelBy(wheel.angleDelta.y, wheel.x, wheel.y)
                onDoubleClicked: resetZoom()
            }
        }
    }

    Label {
        objectName: "zoomLabel"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        color: "white"
        text: Math.round(zoom * 100) + "%"
    }
}
