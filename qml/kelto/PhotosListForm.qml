import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.12
import KpxApp 1.0
import "kpxcomponents"
import "../SurveyForm.js" as Survey

// The photos of the current node or segment (the data model's photo mode and current record): shown as
// thumbnails by the day they were taken, opened in the preview, fetched from the server when the device
// has no picture of them that can be shown and the server has theirs, deleted while unsent, and added
// from a file or the camera, up to ten.
Page {
    id: photosForm
    objectName: "photosListForm"
    title: "Rilievi" + ": " + recordCode

    // The root window's services; see Shell.
    property Shell shell: null

    readonly property int maxPhotos: 10
    readonly property string notSyncImage: "assets/images/image_not_sync.png"
    readonly property string loadingImage: "assets/images/image_loading.png"

    // 1 a node's photos, 2 a segment's.
    property int photoMode: 0
    property string recordCode: ""
    property bool readOnly: false
    // The photo to highlight (the map screen opens the list for a selected photo).
    property int selectedPkid: 0
    // The data model's photo-change counter at the last load; the list is rebuilt only when it moved.
    property bool loadedOnce: false
    property int loadedChanges: 0
    // The folder the file chooser starts in.
    property string chooserFolder: ""
    // The photo whose file is being fetched from the server.
    property string fetchCode: ""

    // ---------------------------------------------------------------- root window contract

    function loadDataId(photoPkid) {
        selectedPkid = photoPkid
        loadedOnce = false
        loadData()
    }

    function loadData() {
        if (loadedOnce && dizDb.getPhotosChanged() === loadedChanges)
            return
        photoMode = dizDb.getCurrentPhotoMode()
        recordCode = photoMode === SurveyCodes.PhotoModeNode ? dizDb.getCurrentNode()
                     : photoMode === SurveyCodes.PhotoModeSegment ? dizDb.getCurrentSegment() : ""
        loadedChanges = dizDb.getPhotosChanged()
        loadedOnce = true
        readOnly = Survey.projectReadOnly(shell.prjIsReadOnly, dizDb)
        var folder = dizDb.getMetadata("photo_folder")
        chooserFolder = folder !== "" ? folder : picturesFolder()
        photoModel.clear()
        var photos = dizDb.getPhotoList(segmentCode(), "", nodeCode())
        for (var i = 0; i < photos.length; ++i) {
            var photo = photos[i]
            // Whether the file can be shown is learnt by its thumbnail, read off the GUI thread (see
            // pictureUnreadable). Without a file, a photo the server has shows as one to fetch; one not
            // sent has no picture anywhere to show.
            var hasFile = photo.photo_path !== ""
            photoModel.append({
                fileUrl: hasFile ? LocalFileUrl.fromLocalFile(photo.photo_path)
                                 : photo.sent ? notSyncImage : "",
                dt_exec: dateText(photo.dt_exec),
                existsFile: hasFile,
                sent: photo.sent,
                code: photo.code,
                is_sel: selectedPkid > 0 && photo.pkid === selectedPkid
            })
        }
    }

    // The thumbnail of a row could not read its file (gone, a card taken out, no picture): a photo the
    // server has shows as one to fetch; one not sent stays a picture that cannot be shown, as nothing
    // can be fetched in its place.
    function pictureUnreadable(index) {
        if (index < 0 || index >= photoModel.count || !photoModel.get(index).existsFile)
            return
        photoModel.setProperty(index, "existsFile", false)
        if (photoModel.get(index).sent)
            photoModel.setProperty(index, "fileUrl", notSyncImage)
    }

    // ---------------------------------------------------------------- helpers

    function nodeCode() {
        return photoMode === SurveyCodes.PhotoModeNode ? recordCode : ""
    }
    function segmentCode() {
        return photoMode === SurveyCodes.PhotoModeSegment ? recordCode : ""
    }
    function photoTable() {
        return photoMode === SurveyCodes.PhotoModeNode ? "node_photos"
               : photoMode === SurveyCodes.PhotoModeSegment ? "segment_photos" : ""
    }

    function dateText(value) {
        return value instanceof Date && !isNaN(value.getTime()) ? Qt.formatDate(value, "dd/MM/yyyy") : ""
    }

    function picturesFolder() {
        return LocalFileUrl.toLocalFile(String(fileDialog.shortcuts.pictures))
    }

    function refuseTooMany() {
        if (photoModel.count < maxPhotos)
            return false
        shell.msgDlg.displayDlg("Troppe foto", "Non puoi fare più di 10 foto", false, "")
        return true
    }

    // ---------------------------------------------------------------- actions

    function deletePhoto(index) {
        if (readOnly || index < 0 || index >= photoModel.count)
            return
        var answer = dizDb.deletePhoto(photoTable(), photoModel.get(index).code)
        if (answer === "NOT_CREATED")
            shell.msgDlg.displayDlg("Cancella foto",
                                    "Impossibile continuare\nLa foto è già stata mandata al server", false, "")
        loadData()
    }

    // A photo pressed: its file in the preview, or first fetched from the server, which has the picture
    // of a photo sent only.
    function openPhoto(index) {
        if (index < 0 || index >= photoModel.count)
            return
        var photo = photoModel.get(index)
        if (photo.existsFile) {
            dizDb.setCurrentImagePreview(photo.fileUrl)
            dizEvents.fireOpenPreview(photo.fileUrl)
            return
        }
        if (!photo.sent || fetchTimer.running)
            return
        photoModel.setProperty(index, "fileUrl", loadingImage)
        fetchCode = photo.code
        // The placeholder is drawn before the fetch holds the window.
        fetchTimer.start()
    }

    function fetchPhoto() {
        var code = fetchCode
        fetchCode = ""
        if (!dizServices.downloadSinglePhoto(photoTable(), code)) {
            // The service has logged why; the photo shows as on the server again, to be pressed again.
            console.log("PhotosListForm: the photo " + code + " could not be fetched")
            showOnServerOnly(code)
        }
        loadData()
    }

    function showOnServerOnly(code) {
        for (var i = 0; i < photoModel.count; ++i) {
            if (photoModel.get(i).code === code && !photoModel.get(i).existsFile)
                photoModel.setProperty(i, "fileUrl", notSyncImage)
        }
    }

    function openChooser() {
        if (readOnly || refuseTooMany())
            return
        fileDialog.folder = LocalFileUrl.fromLocalFile(chooserFolder)
        fileDialog.open()
    }

    function openCamera() {
        if (readOnly || refuseTooMany())
            return
        photoDialogNum = photoModel.count
        dizEvents.fireOpenPhoto(segmentCode(), "", nodeCode())
    }

    // A file accepted in the chooser (its address): remembered as the next start folder, then stored
    // as a photo of the record. False when nothing is stored.
    function fileChosen(fileUrl) {
        if (readOnly || refuseTooMany())
            return false
        var path = LocalFileUrl.toLocalFile(String(fileUrl))
        if (path === "")
            return false
        dizDb.setMetadata("photo_folder", LocalFileUrl.folderOf(path))
        dizServices.fireNewPhotoChoosen(String(fileUrl))
        return true
    }

    // A chosen picture (its local path) recorded without position or sensor readings.
    function storeChosenPhoto(photoPath) {
        if (readOnly || photoPath === "" || refuseTooMany())
            return false
        var saved = false
        if (photoMode === SurveyCodes.PhotoModeNode)
            saved = dizDb.saveNodePhoto("", recordCode, photoPath, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", "",
                                        0, 0, 0, 0)
        else if (photoMode === SurveyCodes.PhotoModeSegment)
            saved = dizDb.saveSegmentPhoto("", recordCode, photoPath, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "",
                                           "", 0, 0, 0, 0)
        if (!saved)
            shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\nErrore interno", false, "")
        loadData()
        return saved
    }

    Connections {
        target: dizServices
        function onNewPhotoChoosen(photoPath) {
            storeChosenPhoto(photoPath)
        }
    }

    Timer {
        id: fetchTimer
        interval: 500
        repeat: false
        onTriggered: fetchPhoto()
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: "Please choose a file"
        nameFilters: ["Image files (*.jpg *.jpeg)"]
        selectExisting: true
        selectMultiple: false
        onAccepted: fileChosen(fileUrl)
    }

    ListModel {
        id: photoModel
    }

    // ---------------------------------------------------------------- layout

    ListView {
        id: photoList
        objectName: "photoList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 6
        model: photoModel
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            objectName: "photo_" + model.code
            width: photoList.width
            height: 132
            radius: 3
            color: model.is_sel ? "yellow" : "#d8f5d8"

            RowLayout {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 12

                Image {
                    objectName: "thumbnail"
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 120
                    // A photo's file through the photo provider: read off the GUI thread and decoded at
                    // the thumbnail's size; the placeholders as they are.
                    source: PhotoImage.address(model.fileUrl)
                    asynchronous: true
                    sourceSize.width: 240
                    sourceSize.height: 240
                    fillMode: Image.PreserveAspectFit
                    // Turned as the camera recorded it.
                    autoTransform: true
                    onStatusChanged: {
                        if (status === Image.Error)
                            pictureUnreadable(index)
                    }

                    MouseArea {
                        objectName: "thumbnailArea"
                        anchors.fill: parent
                        onClicked: openPhoto(index)
                    }
                }
                Label {
                    objectName: "photoDate"
                    text: model.dt_exec
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "photoDelete"
                    visible: !readOnly
                    font.family: awesome.family
                    font.pixelSize: 22
                    text: awesome.loaded ? awesome.icons.fa_trash : ""
                    Material.foreground: Material.primary
                    onClicked: deletePhoto(index)
                }
            }
        }
    }

    footer: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0
        visible: !readOnly

        RowLayout {
            anchors.fill: parent

            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "btnFile"
                visible: !readOnly
                font.family: awesome.family
                font.pixelSize: 22
                text: awesome.loaded ? awesome.icons.fa_folder_open : ""
                Material.foreground: "white"
                onClicked: openChooser()
            }
            ToolButton {
                objectName: "btnCamera"
                visible: !readOnly
                font.family: awesome.family
                font.pixelSize: 22
                text: awesome.loaded ? awesome.icons.fa_plus : ""
                Material.foreground: "white"
                onClicked: openCamera()
            }
        }
    }
}
