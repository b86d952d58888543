import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/kelto/font-awesome-qml"
import "qrc:/kelto/kpxcomponents"

// The photo list on the fixture project, with a shell whose message dialog records, and the root
// window's photo counter of the camera. Pictures are real JPEG files; the server-only
// photos come from the test project server.
Item {
    id: root
    width: 800
    height: 1000

    property int photoDialogNum: 0
    // A wait for a picture or a fetch lasts until it is done: the test's own limit bounds it (a day, as in
    // the C++ tests), not a bound of its own that a loaded machine passes.
    readonly property int untilTestLimit: 24 * 3600 * 1000

    Shell {
        id: testShell
        msgDlg: msgDlg
    }

    QtObject {
        id: msgDlg
        property string title: ""
        property string text: ""
        property int count: 0
        function displayDlg(pTitle, pText, pWithYn, pOperation) {
            title = pTitle
            text = pText
            count += 1
        }
    }

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    SignalSpy {
        id: cameraSpy
        target: dizEvents
        signalName: "openPhoto"
    }

    SignalSpy {
        id: previewSpy
        target: dizEvents
        signalName: "openPreview"
    }

    // A picture the way a screen shows it, to tell whether an address really loads.
    Image {
        id: probe
        visible: false
    }

    TestCase {
        id: listCase
        name: "PhotosListForm"
        when: windowShown

        property var form: null
        readonly property string notSync: "qrc:/kelto/assets/images/image_not_sync.png"
        readonly property string loading: "qrc:/kelto/assets/images/image_loading.png"

        function init() {
            verify(fixture.reset())
            photoHelper.resetServer()
            testShell.prjIsReadOnly = false
            photoDialogNum = 0
            msgDlg.count = 0
            msgDlg.text = ""
            msgDlg.title = ""
            cameraSpy.clear()
            previewSpy.clear()
            dizDb.setCurrentImagePreview("")
            form = null
        }

        function cleanup() {
            photoHelper.removePipes()
        }

        // The list as the node form (mode 1) or the segment form (mode 2) opens it.
        function open(mode, code, photoPkid) {
            dizDb.setCurrentPhotoMode(mode)
            if (mode === 1)
                dizDb.setCurrentNode(code)
            else
                dizDb.setCurrentSegment(code)
            var component = Qt.createComponent("qrc:/kelto/PhotosListForm.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            form = createTemporaryObject(component, root, { shell: testShell, width: root.width, height: root.height })
            verify(form !== null)
            if (photoPkid !== undefined)
                form.loadDataId(photoPkid)
            else
                form.loadData()
            waitForRendering(form)
            return form
        }

        function table(mode) {
            return mode === 1 ? "node_photos" : "segment_photos"
        }

        function owner(mode) {
            return mode === 1 ? "code_node" : "code_segment"
        }

        // A photo row written straight into the table; a path of null is a photo only the server has.
        function addPhoto(mode, record, code, day, path, idMaster) {
            verify(fixture.exec("insert into " + table(mode) + " (code, " + owner(mode) + ", dt_exec, geom, "
                                + "photo_path, id_master) values ('" + code + "', '" + record + "', '" + day
                                + "', '{}', " + (path === null ? "NULL" : "'" + path.replace(/'/g, "''") + "'")
                                + ", " + idMaster + ")"))
            return fixture.value("select pkid from " + table(mode) + " where code='" + code + "'")
        }

        function control(name) {
            var item = findChild(form, name)
            verify(item !== null, name)
            return item
        }

        function rowItem(index) {
            var list = control("photoList")
            list.positionViewAtIndex(index, ListView.Contain)
            var item = list.itemAtIndex(index)
            verify(item !== null, "row " + index)
            return item
        }

        function thumbnail(index) {
            return findChild(rowItem(index), "thumbnail")
        }

        function photos(mode, record) {
            return fixture.value("select count(*) from " + table(mode) + " where " + owner(mode) + "='"
                                 + record + "'")
        }

        // The chooser's file table, once it has its folder listing; null before.
        function chooserListing(item) {
            if (item === null || item === undefined)
                return null
            if (item.sortIndicatorColumn !== undefined && item.model !== undefined)
                return item.model !== null ? item : null
            if (item.contentItem !== undefined && item.contentItem !== item) {
                var inContent = chooserListing(item.contentItem)
                if (inContent !== null)
                    return inContent
            }
            var children = item.children !== undefined ? item.children : []
            for (var i = 0; i < children.length; ++i) {
                var found = chooserListing(children[i])
                if (found !== null)
                    return found
            }
            return null
        }

        // The address loads as a picture.
        function loads(address) {
            probe.source = ""
            probe.source = address
            tryVerify(function() { return probe.status !== Image.Loading }, root.untilTestLimit)
            return probe.status === Image.Ready
        }

        function test_listsTheRecordsPhotos_data() {
            return [
                { tag: "node photos", mode: 1, record: "N_PRJ", title: "Rilievi: N_PRJ" },
                { tag: "segment photos", mode: 2, record: "S_PRJ", title: "Rilievi: S_PRJ" }
            ]
        }

        function test_listsTheRecordsPhotos(data) {
            var picture = photoHelper.picture("rilievo.jpg", 320, 240)
            addPhoto(data.mode, data.record, "ab_P2", "2024-02-03", picture, 0)
            addPhoto(data.mode, data.record, "ab_P1", "2024-02-01", null, 7)
            // Another record's photo stays out.
            addPhoto(data.mode, "OTHER", "ab_P3", "2024-02-02", picture, 0)
            open(data.mode, data.record)
            compare(form.title, data.title)
            compare(form.hasOption, undefined)
            compare(control("photoList").count, 2)
            // Oldest first; a photo without a file shows the server-only image.
            compare(String(thumbnail(0).source), notSync)
            compare(findChild(rowItem(0), "photoDate").text, "01/02/2024")
            compare(photoHelper.providedPath(thumbnail(1).source), picture)
            compare(findChild(rowItem(1), "photoDate").text, "03/02/2024")
            tryCompare(thumbnail(1), "status", Image.Ready, root.untilTestLimit)
            tryCompare(thumbnail(0), "status", Image.Ready, root.untilTestLimit)
            verify(control("btnFile").visible)
            verify(control("btnCamera").visible)
            verify(findChild(rowItem(0), "photoDelete").visible)
            tryCompare(awesome, "loaded", true, root.untilTestLimit)
            compare(control("btnFile").text, "\uf07c")
            compare(control("btnCamera").text, "\uf067")
            compare(findChild(rowItem(0), "photoDelete").text, "\uf1f8")
        }

        // A photo's thumbnail is read off the GUI thread through the photo provider, decoded within the
        // 240 pixels it asks for; a picture larger than a camera makes shows as failed, and so does a pipe
        // in place of the photo's file, at once.
        function test_thumbnailReadAtItsSize_data() {
            return [
                { tag: "camera photo", width: 4032, height: 3024, status: Image.Ready, decoded: [240, 180] },
                { tag: "upright camera photo", width: 3024, height: 4032, status: Image.Ready, decoded: [180, 240] },
                { tag: "larger than a camera makes", width: 20001, height: 2, status: Image.Error },
                { tag: "a pipe in place of the file", pipe: true, status: Image.Error }
            ]
        }

        function test_thumbnailReadAtItsSize(data) {
            var picture = data.pipe ? photoHelper.pipe("foto grande #1.jpg")
                                    : photoHelper.picture("foto grande #1.jpg", data.width, data.height)
            verify(picture !== "")
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", picture, 0)
            open(1, "N_PRJ")
            var image = thumbnail(0)
            verify(image.asynchronous)
            verify(String(image.source).indexOf("image://photo/") === 0, String(image.source))
            compare(photoHelper.providedPath(image.source), picture)
            tryCompare(image, "status", data.status, root.untilTestLimit)
            if (data.pipe) {
                verify(!photoHelper.removePipes(), "the thumbnail waited on the pipe")
            } else if (data.status === Image.Ready) {
                compare(image.implicitWidth, data.decoded[0])
                compare(image.implicitHeight, data.decoded[1])
            }
        }

        function test_selectedPhotoHighlighted() {
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", null, 7)
            var pkid = addPhoto(1, "N_PRJ", "ab_P2", "2024-02-02", null, 8)
            open(1, "N_PRJ", pkid)
            verify(Qt.colorEqual(rowItem(1).color, "yellow"))
            verify(!Qt.colorEqual(rowItem(0).color, "yellow"))
        }

        function test_pressedPhotoOpensThePreview() {
            var picture = photoHelper.picture("scavo 3 #2?.jpg", 64, 48)
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", picture, 0)
            open(1, "N_PRJ")
            mouseClick(thumbnail(0))
            compare(previewSpy.count, 1)
            compare(photoHelper.localPath(previewSpy.signalArguments[0][0]), picture)
            compare(dizDb.getCurrentImagePreview(), previewSpy.signalArguments[0][0])
            verify(loads(dizDb.getCurrentImagePreview()))
        }

        function test_tenPhotosRefuseFileAndCamera_data() {
            return [
                { tag: "file button", button: "btnFile" },
                { tag: "camera button", button: "btnCamera" }
            ]
        }

        function test_tenPhotosRefuseFileAndCamera(data) {
            for (var i = 1; i <= 10; ++i)
                addPhoto(1, "N_PRJ", "ab_P" + i, "2024-02-01", null, i)
            open(1, "N_PRJ")
            mouseClick(control(data.button))
            compare(msgDlg.title, "Troppe foto")
            compare(msgDlg.text, "Non puoi fare più di 10 foto")
            compare(cameraSpy.count, 0)
            compare(photoDialogNum, 0)
            verify(!findChild(form, "fileDialog").visible)
            // A file chosen all the same is not stored.
            verify(!form.fileChosen(photoHelper.fileUrl(photoHelper.picture("troppe.jpg", 8, 8))))
            compare(photos(1, "N_PRJ"), 10)
        }

        function test_cameraStartsFromTheListedCount_data() {
            return [
                { tag: "node", mode: 1, record: "N_PRJ", args: ["", "", "N_PRJ"] },
                { tag: "segment", mode: 2, record: "S_PRJ", args: ["S_PRJ", "", ""] }
            ]
        }

        function test_cameraStartsFromTheListedCount(data) {
            for (var i = 1; i <= 9; ++i)
                addPhoto(data.mode, data.record, "ab_P" + i, "2024-02-01", null, i)
            open(data.mode, data.record)
            mouseClick(control("btnCamera"))
            compare(msgDlg.count, 0)
            compare(photoDialogNum, 9)
            compare(cameraSpy.count, 1)
            compare(cameraSpy.signalArguments[0][0], data.args[0])
            compare(cameraSpy.signalArguments[0][1], data.args[1])
            compare(cameraSpy.signalArguments[0][2], data.args[2])
        }

        // Names that a pasted address would cut or misread.
        function test_fileChosenIsStored_data() {
            return [
                { tag: "plain name", name: "pozzetto.jpg" },
                { tag: "spaces", name: "foto del pozzetto.jpeg" },
                { tag: "hash", name: "pozzetto #12.jpg" },
                { tag: "question mark", name: "chi?.jpg" },
                { tag: "percent", name: "pieno 100%.jpg" },
                { tag: "encoded-looking percent", name: "a%20b.jpg" }
            ]
        }

        function test_fileChosenIsStored(data) {
            var picture = photoHelper.picture(data.name, 40, 30)
            var folder = picture.substring(0, picture.lastIndexOf("/"))
            open(1, "N_PRJ")
            verify(form.fileChosen(photoHelper.fileUrl(picture)))
            compare(msgDlg.count, 0)
            var stored = fixture.row("select * from node_photos where code_node='N_PRJ'")
            compare(stored.code, "ab_P1")
            compare(stored.photo_path, picture)
            compare(stored.id_master, 0)
            compare(stored.h_accuracy, 0)
            compare(stored.angleCalc, 0)
            var point = JSON.parse(stored.geom).coordinates
            fuzzyCompare(point[0], 0, 0.001)
            fuzzyCompare(point[1], 0, 0.001)
            compare(dizDb.getMetadata("photo_folder"), folder)
            // The list shows the new photo, and its address loads.
            compare(control("photoList").count, 1)
            compare(photoHelper.providedPath(thumbnail(0).source), picture)
            tryCompare(thumbnail(0), "status", Image.Ready, root.untilTestLimit)
            // The chooser starts in that folder next time.
            open(1, "N_PRJ")
            compare(form.chooserFolder, folder)
        }

        function test_chooserStartsInThePictures() {
            open(2, "S_PRJ")
            verify(form.chooserFolder !== "")
            compare(form.chooserFolder.indexOf("file:"), -1)
            mouseClick(control("btnFile"))
            var dialog = findChild(form, "fileDialog")
            compare(dialog.title, "Please choose a file")
            compare(dialog.nameFilters, ["Image files (*.jpg *.jpeg)"])
            compare(photoHelper.localPath(dialog.folder), form.chooserFolder)
            // The chooser lists the folder through a model it makes in the background, which belongs to
            // no item and watches the folder from a thread of its own: closed before that model exists,
            // the chooser would leave it behind, and left to the collector, the model may outlive the
            // engine. It goes with the test.
            var table = null
            tryVerify(function() { table = chooserListing(dialog); return table !== null }, root.untilTestLimit)
            dialog.close()
            var listing = table.model
            table.model = null
            listing.destroy()
            // A wrapper whose object is gone cannot even be named.
            tryVerify(function() {
                try {
                    String(listing)
                    return false
                } catch (error) {
                    return true
                }
            }, root.untilTestLimit)
        }

        function test_failedSaveIsReportedAndNotListed() {
            verify(fixture.exec("create trigger refuse_photo before insert on node_photos "
                                + "begin select raise(abort, 'refused'); end"))
            open(1, "N_PRJ")
            verify(form.fileChosen(photoHelper.fileUrl(photoHelper.picture("rifiutata.jpg", 8, 8))))
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, "Impossibile continuare\nErrore interno")
            compare(control("photoList").count, 0)
        }

        function test_deleteOnlyUnsentPhotos() {
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", null, 0)
            addPhoto(1, "N_PRJ", "ab_P2", "2024-02-02", null, 9)
            open(1, "N_PRJ")
            mouseClick(findChild(rowItem(1), "photoDelete"))
            compare(msgDlg.title, "Cancella foto")
            compare(msgDlg.text, "Impossibile continuare\nLa foto è già stata mandata al server")
            compare(photos(1, "N_PRJ"), 2)
            mouseClick(findChild(rowItem(0), "photoDelete"))
            compare(msgDlg.count, 1)
            compare(photos(1, "N_PRJ"), 1)
            compare(control("photoList").count, 1)
            compare(fixture.value("select code from node_photos"), "ab_P2")
        }

        function test_serverOnlyPhotoFetchedWhenPressed() {
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", null, 5)
            photoHelper.servePhoto("ab_P1", 80, 60)
            open(1, "N_PRJ")
            mouseClick(thumbnail(0))
            // The placeholder first, then the photo itself.
            compare(String(thumbnail(0).source), loading)
            compare(previewSpy.count, 0)
            tryVerify(function() { return photoHelper.providedPath(thumbnail(0).source) !== "" },
                      root.untilTestLimit)
            var path = fixture.value("select photo_path from node_photos where code='ab_P1'")
            verify(/\/Pictures\/corvan\/31\/n_ab_P1\.jpg$/.test(path), path)
            verify(photoHelper.exists(path))
            compare(photoHelper.providedPath(thumbnail(0).source), path)
            tryCompare(thumbnail(0), "status", Image.Ready, root.untilTestLimit)
            // Pressed again, it opens in the preview without another request.
            mouseClick(thumbnail(0))
            compare(previewSpy.count, 1)
            compare(photoHelper.photoRequests(), 1)
        }

        // A photo sent whose file is gone from the device (its card cleared), or whose file is no picture,
        // shows as one to fetch once its thumbnail could not read it, not as a broken picture, and pressed,
        // it is fetched from the server as one that never had a file here.
        function test_sentPhotoWithoutItsFileFetchedWhenPressed_data() {
            return [
                { tag: "node photo", mode: 1, record: "N_PRJ", name: "n_ab_P1.jpg" },
                { tag: "segment photo", mode: 2, record: "S_PRJ", name: "t_ab_P1.jpg" },
                { tag: "node photo, a pipe in place of its file", mode: 1, record: "N_PRJ", name: "n_ab_P1.jpg",
                  pipe: true }
            ]
        }

        function test_sentPhotoWithoutItsFileFetchedWhenPressed(data) {
            var gone = ""
            if (data.pipe) {
                gone = photoHelper.pipe("IMG_2.jpg")
                verify(gone !== "")
            } else {
                var kept = photoHelper.picture("IMG_1.jpg", 64, 48)
                gone = kept.substring(0, kept.lastIndexOf("/")) + "/IMG_2.jpg"
                verify(!photoHelper.exists(gone))
            }
            addPhoto(data.mode, data.record, "ab_P1", "2024-02-01", gone, 5)
            verify(fixture.exec("update " + table(data.mode) + " set bin_sent=1"))
            photoHelper.servePhoto("ab_P1", 80, 60)
            open(data.mode, data.record)
            // The list opens no file: its thumbnail, reading it off the GUI thread, learns it cannot.
            tryCompare(thumbnail(0), "source", notSync, root.untilTestLimit)
            tryCompare(thumbnail(0), "status", Image.Ready, root.untilTestLimit)
            mouseClick(thumbnail(0))
            compare(String(thumbnail(0).source), loading)
            compare(previewSpy.count, 0)
            tryVerify(function() { return photoHelper.providedPath(thumbnail(0).source) !== "" },
                      root.untilTestLimit)
            var path = fixture.value("select photo_path from " + table(data.mode) + " where code='ab_P1'")
            compare(path.substring(path.lastIndexOf("/Pictures/")), "/Pictures/corvan/31/" + data.name)
            verify(photoHelper.exists(path))
            compare(photoHelper.providedPath(thumbnail(0).source), path)
            tryCompare(thumbnail(0), "status", Image.Ready, root.untilTestLimit)
            compare(fixture.value("select bin_sent from " + table(data.mode) + " where code='ab_P1'"), 1)
            compare(photoHelper.photoRequests(), 1)
            verify(!photoHelper.removePipes(), "the thumbnail waited on the pipe")
        }

        // A photo not sent has its picture on the device only: where its file is gone, or its row names
        // none, whatever the server holds under its code is another picture. It shows no cloud but a
        // picture that cannot be shown, and a press asks the server for nothing.
        function test_unsentPhotoWithoutItsFileShowsNoCloud_data() {
            return [
                { tag: "taken on the device, its file gone", gone: true, idMaster: 0, status: Image.Error },
                { tag: "record on the server, its file not sent and gone", gone: true, idMaster: 5,
                  status: Image.Error },
                { tag: "taken on the device, no file recorded", gone: false, idMaster: 0, status: Image.Null }
            ]
        }

        function test_unsentPhotoWithoutItsFileShowsNoCloud(data) {
            var path = null
            if (data.gone) {
                var kept = photoHelper.picture("IMG_1.jpg", 64, 48)
                path = kept.substring(0, kept.lastIndexOf("/")) + "/IMG_2.jpg"
                verify(!photoHelper.exists(path))
            }
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", path, data.idMaster)
            photoHelper.servePhoto("ab_P1", 80, 60)
            open(1, "N_PRJ")
            verify(String(thumbnail(0).source) !== notSync, String(thumbnail(0).source))
            tryCompare(thumbnail(0), "status", data.status, root.untilTestLimit)
            verify(String(thumbnail(0).source) !== notSync, String(thumbnail(0).source))
            mouseClick(thumbnail(0))
            verify(String(thumbnail(0).source) !== loading)
            compare(form.fetchCode, "")
            compare(previewSpy.count, 0)
            compare(photoHelper.photoRequests(), 0)
            compare(fixture.value("select photo_path from node_photos where code='ab_P1'"), path)
        }

        function test_failedFetchShowsTheServerPhotoAgain_data() {
            return [
                { tag: "not on the server", cut: false },
                { tag: "not a whole picture", cut: true }
            ]
        }
        function test_failedFetchShowsTheServerPhotoAgain(data) {
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", null, 5)
            if (data.cut)
                photoHelper.servePhoto("ab_P1", 80, 60, true)
            open(1, "N_PRJ")
            for (var press = 1; press <= 2; ++press) {
                mouseClick(thumbnail(0))
                compare(String(thumbnail(0).source), loading)
                tryVerify(function() { return photoHelper.photoRequests() === press }, root.untilTestLimit)
                tryCompare(thumbnail(0), "source", notSync, root.untilTestLimit)
                compare(fixture.value("select photo_path from node_photos where code='ab_P1'"), null)
            }
            // Once the server has the photo, the next press fetches it.
            photoHelper.servePhoto("ab_P1", 80, 60)
            mouseClick(thumbnail(0))
            tryVerify(function() { return photoHelper.providedPath(thumbnail(0).source) !== "" },
                      root.untilTestLimit)
            compare(photoHelper.photoRequests(), 3)
            verify(photoHelper.exists(fixture.value("select photo_path from node_photos where code='ab_P1'")))
        }

        function test_readOnlyProjectWritesNothing_data() {
            return [
                { tag: "edit mode 1", editMode: 1, flag: false },
                { tag: "read-only flag of the window", editMode: 0, flag: true }
            ]
        }

        function test_readOnlyProjectWritesNothing(data) {
            verify(fixture.setEditMode(data.editMode))
            testShell.prjIsReadOnly = data.flag
            addPhoto(1, "N_PRJ", "ab_P1", "2024-02-01", null, 0)
            open(1, "N_PRJ")
            verify(!control("btnFile").visible)
            verify(!control("btnCamera").visible)
            verify(!findChild(rowItem(0), "photoDelete").visible)
            form.deletePhoto(0)
            form.openCamera()
            var picture = photoHelper.picture("sola lettura.jpg", 8, 8)
            verify(!form.fileChosen(photoHelper.fileUrl(picture)))
            // Nor does a chosen file reported by the service.
            dizServices.fireNewPhotoChoosen(photoHelper.fileUrl(picture))
            compare(photos(1, "N_PRJ"), 1)
            compare(cameraSpy.count, 0)
            compare(dizDb.getMetadata("photo_folder"), "")
        }
    }
}
