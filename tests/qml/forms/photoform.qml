import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import QtPositioning 5.12
import QtSensors 5.12
import QtMultimedia 5.12
import "qrc:/kelto/font-awesome-qml"
import "qrc:/kelto/PhotoHeading.js" as Heading
import "qrc:/kelto/PhotoCamera.js" as CameraChoice
import "qrc:/kelto/kpxcomponents"
import KpxApp 1.0

// The camera screen and the preview on the fixture project. The machine has no camera and no sensors:
// the readings and the stored picture reach the camera screen through its own reactions, called with a
// position, sensor vectors and real JPEG files. Also the heading and flash rules on their own.
Item {
    id: root
    width: 800
    height: 800

    property int photoDialogNum: 0
    property int pops: 0
    // A wait for a picture lasts until it is read: the test's own limit bounds it (a day, as in the C++
    // tests), not a bound of its own that a loaded machine passes.
    readonly property int untilTestLimit: 24 * 3600 * 1000

    Shell {
        id: testShell
        msgDlg: msgDlg
        popStackView: function () { pops += 1 }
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

    // A camera as the screen sees one: what it was told, and how it answers.
    QtObject {
        id: fakeCamera
        property int availability: Camera.Available
        property string displayName: "Posteriore"
        property string deviceId: "back"
        property int starts: 0
        property int stops: 0
        function start() { starts += 1 }
        function stop() { stops += 1 }
        property QtObject imageCapture: QtObject {
            property bool ready: true
            property int captures: 0
            function capture() { captures += 1 }
        }
        property QtObject flash: QtObject {
            property var supportedModes: []
            property int mode: 0
            property bool ready: true
        }
        property QtObject focus: QtObject {
            property int focusMode: 0
            property int focusPointMode: 0
            function isFocusModeSupported(mode) { return true }
            function isFocusPointModeSupported(mode) { return true }
        }
        property QtObject imageProcessing: QtObject {
            property int whiteBalanceMode: 0
        }
        property QtObject metaData: QtObject {
            property var gpsProcessingMethod
            property var gpsLatitude
            property var gpsLongitude
            property var gpsAltitude
            property var gpsTimeStamp
        }
    }

    SignalSpy {
        id: previewSpy
        target: dizEvents
        signalName: "openPreview"
    }

    TestCase {
        id: cameraCase
        name: "PhotoForm"
        when: windowShown

        property var form: null
        readonly property string head: "Impossibile continuare\n"

        function init() {
            verify(fixture.reset())
            testShell.prjIsReadOnly = false
            photoDialogNum = 0
            pops = 0
            msgDlg.count = 0
            msgDlg.text = ""
            msgDlg.title = ""
            previewSpy.clear()
            dizDb.setCurrentImagePreview("")
            form = null
        }

        function create(url) {
            var component = Qt.createComponent(url)
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            var page = createTemporaryObject(component, root,
                                             { shell: testShell, width: root.width, height: root.height })
            verify(page !== null)
            return page
        }

        // The camera screen as the root window pushes it: it reads the current record itself.
        function open(mode, code) {
            dizDb.setCurrentPhotoMode(mode)
            if (mode === 1)
                dizDb.setCurrentNode(code)
            else
                dizDb.setCurrentSegment(code)
            form = create("qrc:/kelto/PhotoForm.qml")
            waitForRendering(form)
            return form
        }

        function control(name) {
            var item = findChild(form, name)
            verify(item !== null, name)
            return item
        }

        function photo(table, code) {
            return fixture.row("select * from " + table + " where code='" + code + "'")
        }

        // ------------------------------------------------------------ device readings

        function rad(degrees) {
            return degrees * Math.PI / 180
        }

        // East, north, up: the Earth's field points north and down, the accelerometer at rest up.
        readonly property var field: [0, 22, -41]
        readonly property var gravity: [0, 0, 9.81]

        // The device's axes in east, north, up for a camera looking towards heading (degrees from
        // north), raised by pitch degrees, held upright ("top") or on its side ("left", "right" edge up).
        function deviceAxes(heading, pitch, held) {
            var h = rad(heading)
            var p = rad(pitch)
            var forward = [Math.sin(h) * Math.cos(p), Math.cos(h) * Math.cos(p), Math.sin(p)]
            var up = [-Math.sin(h) * Math.sin(p), -Math.cos(h) * Math.sin(p), Math.cos(p)]
            var right = [Math.cos(h), -Math.sin(h), 0]
            var back = [-forward[0], -forward[1], -forward[2]]
            var down = [-up[0], -up[1], -up[2]]
            var left = [-right[0], -right[1], -right[2]]
            // The screen faces the user: z points back; x and y turn with the edge held up.
            if (held === "top")
                return { x: right, y: up, z: back }
            if (held === "left")
                return { x: down, y: right, z: back }
            return { x: up, y: left, z: back }
        }

        function inDevice(world, axes) {
            function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] }
            return { x: dot(world, axes.x), y: dot(world, axes.y), z: dot(world, axes.z) }
        }

        function orientationOf(held) {
            return held === "top" ? OrientationReading.TopUp
                                  : held === "left" ? OrientationReading.LeftUp : OrientationReading.RightUp
        }

        // ------------------------------------------------------------ heading rules

        function test_headingFromMagnetometer_data() {
            return [
                { tag: "upright facing north", heading: 0, pitch: 0, held: "top", expected: 360 },
                { tag: "upright facing east", heading: 90, pitch: 0, held: "top", expected: 90 },
                { tag: "upright facing south-west", heading: 225, pitch: 0, held: "top", expected: 225 },
                { tag: "tilted up facing south-east", heading: 120, pitch: 30, held: "top", expected: 120 },
                { tag: "tilted down facing north-west", heading: 300, pitch: -20, held: "top", expected: 300 },
                { tag: "left edge up facing north-east", heading: 45, pitch: 10, held: "left", expected: 45 },
                { tag: "right edge up facing south", heading: 200, pitch: -10, held: "right", expected: 200 }
            ]
        }

        function test_headingFromMagnetometer(data) {
            var axes = deviceAxes(data.heading, data.pitch, data.held)
            var choice = Heading.forOrientation(orientationOf(data.held))
            compare(choice.compass, false)
            var heading = Heading.fromMagnetometer(inDevice(field, axes), inDevice(gravity, axes),
                                                   choice.pointing)
            fuzzyCompare(heading, data.expected, 1e-6)
        }

        function test_headingWithoutDirection_data() {
            return [
                { tag: "zero field", magnetic: { x: 0, y: 0, z: 0 },
                  acceleration: { x: 0, y: 9.81, z: 0 } },
                { tag: "zero acceleration", magnetic: { x: 0, y: -40, z: -20 },
                  acceleration: { x: 0, y: 0, z: 0 } },
                { tag: "field along gravity", magnetic: { x: 0, y: 30, z: 0 },
                  acceleration: { x: 0, y: 9.81, z: 0 } },
                { tag: "field not a number", magnetic: { x: NaN, y: -40, z: -20 },
                  acceleration: { x: 0, y: 9.81, z: 0 } },
                { tag: "infinite acceleration", magnetic: { x: 0, y: -40, z: -20 },
                  acceleration: { x: 0, y: Infinity, z: 0 } },
                { tag: "overflowing field", magnetic: { x: 1e300, y: -1e300, z: 1e300 },
                  acceleration: { x: 0, y: 9.81, z: 0 } },
                { tag: "no accelerometer reading", magnetic: { x: 0, y: -40, z: -20 }, acceleration: null }
            ]
        }

        function test_headingWithoutDirection(data) {
            verify(isNaN(Heading.fromMagnetometer(data.magnetic, data.acceleration, [0, 1, -1])))
            // The camera screen keeps the heading it had.
            open(1, "N_PRJ")
            var axes = deviceAxes(90, 0, "top")
            form.orientationReading(OrientationReading.TopUp)
            form.magnetometerReading(inDevice(field, axes), inDevice(gravity, axes))
            fuzzyCompare(form.angleCalc, 90, 1e-6)
            form.magnetometerReading(data.magnetic, data.acceleration)
            fuzzyCompare(form.angleCalc, 90, 1e-6)
            verify(isFinite(form.mx) && isFinite(form.my) && isFinite(form.mz))
            verify(isFinite(form.ax) && isFinite(form.ay) && isFinite(form.az))
            verify(form.pictureSaved(photoHelper.picture("senza direzione.jpg", 16, 12)))
            var stored = photo("node_photos", "ab_P1")
            fuzzyCompare(stored.angleCalc, 90, 1e-6)
            verify(isFinite(stored.m_x) && isFinite(stored.a_y))
        }

        function test_compassWhileLyingFlat_data() {
            return [
                { tag: "face up, west of north", orientation: OrientationReading.FaceUp, azimuth: -10,
                  heading: 350 },
                { tag: "face down, east", orientation: OrientationReading.FaceDown, azimuth: 80, heading: 80 },
                { tag: "face up, north", orientation: OrientationReading.FaceUp, azimuth: 0, heading: 0 }
            ]
        }

        function test_compassWhileLyingFlat(data) {
            open(2, "S_PRJ")
            form.orientationReading(data.orientation)
            compare(form.useCompass, true)
            form.compassReading(data.azimuth)
            // Magnetometer readings change nothing while the compass is in use.
            var axes = deviceAxes(200, 0, "top")
            form.magnetometerReading(inDevice(field, axes), inDevice(gravity, axes))
            form.compassReading(NaN)
            fuzzyCompare(form.angleCalc, data.heading, 1e-9)
            verify(form.pictureSaved(photoHelper.picture("in piano.jpg", 16, 12)))
            var stored = photo("segment_photos", "ab_P1")
            fuzzyCompare(stored.angleCalc, data.heading, 1e-9)
            fuzzyCompare(stored.azimuth, data.azimuth, 1e-9)
        }

        function test_compassAzimuthKeptWhileMagnetometerGivesTheHeading() {
            open(1, "N_PRJ")
            form.orientationReading(OrientationReading.FaceUp)
            form.orientationReading(OrientationReading.TopUp)
            compare(form.useCompass, false)
            form.orientationReading(OrientationReading.Undefined)
            compare(form.useCompass, false)
            form.compassReading(-30)
            compare(form.azimuth, -30)
            compare(form.angleCalc, 0)
        }

        // ------------------------------------------------------------ pictures

        function test_pictureRecordedWithItsReadings_data() {
            return [
                { tag: "node", mode: 1, record: "N_PRJ", table: "node_photos", owner: "code_node" },
                { tag: "segment", mode: 2, record: "S_PRJ", table: "segment_photos", owner: "code_segment" }
            ]
        }

        function test_pictureRecordedWithItsReadings(data) {
            photoDialogNum = 3
            open(data.mode, data.record)
            compare(form.title, "Foto: " + data.record)
            compare(form.hasOption, undefined)
            form.positionUpdate({
                coordinate: QtPositioning.coordinate(45, 9, 250.5), latitudeValid: true, longitudeValid: true,
                altitudeValid: true, horizontalAccuracyValid: true, horizontalAccuracy: 4.5,
                verticalAccuracyValid: true, verticalAccuracy: 6.25, timestamp: new Date()
            })
            form.orientationReading(OrientationReading.TopUp)
            form.compassReading(91)
            var axes = deviceAxes(90, 0, "top")
            var magnetic = inDevice(field, axes)
            var acceleration = inDevice(gravity, axes)
            form.magnetometerReading(magnetic, acceleration)
            var picture = photoHelper.picture("foto #1 100%.jpg", 64, 48)
            verify(form.pictureSaved(picture))
            compare(msgDlg.count, 0)
            compare(photoDialogNum, 4)
            compare(form.capturing, false)

            var stored = photo(data.table, "ab_P1")
            compare(stored[data.owner], data.record)
            compare(stored.photo_path, picture)
            compare(stored.id_master, 0)
            compare(stored.bin_sent, 0)
            fuzzyCompare(stored.h_accuracy, 4.5, 1e-9)
            fuzzyCompare(stored.v_accuracy, 6.25, 1e-9)
            fuzzyCompare(stored.altitude, 250.5, 1e-9)
            fuzzyCompare(stored.azimuth, 91, 1e-9)
            fuzzyCompare(stored.angleCalc, 90, 1e-6)
            fuzzyCompare(stored.a_x, acceleration.x, 1e-9)
            fuzzyCompare(stored.a_y, acceleration.y, 1e-9)
            fuzzyCompare(stored.a_z, acceleration.z, 1e-9)
            fuzzyCompare(stored.m_x, magnetic.x, 1e-9)
            fuzzyCompare(stored.m_y, magnetic.y, 1e-9)
            fuzzyCompare(stored.m_z, magnetic.z, 1e-9)
            // Latitude 45 and longitude 9 in web-mercator metres.
            var point = JSON.parse(stored.geom).coordinates
            fuzzyCompare(point[0], 1001875.417, 0.01)
            fuzzyCompare(point[1], 5621521.486, 0.01)

            // The preview shows the stored file.
            compare(previewSpy.count, 1)
            compare(photoHelper.localPath(previewSpy.signalArguments[0][0]), picture)
            compare(dizDb.getCurrentImagePreview(), previewSpy.signalArguments[0][0])
        }

        function test_pictureWithoutReadings() {
            open(1, "N_PRJ")
            form.positionUpdate({
                coordinate: QtPositioning.coordinate(), latitudeValid: false, longitudeValid: false,
                altitudeValid: false, horizontalAccuracyValid: false, horizontalAccuracy: NaN,
                verticalAccuracyValid: false, verticalAccuracy: NaN, timestamp: new Date()
            })
            verify(form.pictureSaved(photoHelper.picture("senza gps.jpg", 16, 12)))
            var stored = photo("node_photos", "ab_P1")
            var point = JSON.parse(stored.geom).coordinates
            fuzzyCompare(point[0], 0, 0.001)
            fuzzyCompare(point[1], 0, 0.001)
            compare(stored.h_accuracy, 1000)
            compare(stored.v_accuracy, 1000)
            compare(stored.altitude, 0)
            compare(stored.angleCalc, 0)
        }

        // Eight photos listed: two more, then the screen closes when it is on top again.
        function test_tenPhotosAtMost() {
            photoDialogNum = 8
            open(1, "N_PRJ")
            verify(form.mayShoot)
            verify(form.pictureSaved(photoHelper.picture("nona.jpg", 16, 12)))
            form.loadData()
            compare(pops, 0)
            verify(form.mayShoot)
            // While a picture is being stored the shutter waits.
            form.capturing = true
            verify(!form.mayShoot)
            verify(form.pictureSaved(photoHelper.picture("decima.jpg", 16, 12)))
            compare(photoDialogNum, 10)
            verify(!form.mayShoot)
            verify(!control("btnShutter").enabled)
            // A picture that arrives after the tenth is not recorded.
            verify(!form.pictureSaved(photoHelper.picture("undicesima.jpg", 16, 12)))
            compare(msgDlg.title, "Troppe foto")
            compare(msgDlg.text, "Non puoi fare più di 10 foto")
            compare(photoDialogNum, 10)
            compare(fixture.value("select count(*) from node_photos"), 2)
            compare(previewSpy.count, 2)
            form.loadData()
            compare(pops, 1)
        }

        function test_failedSaveIsReportedAndNotCounted() {
            verify(fixture.exec("create trigger refuse_photo before insert on node_photos "
                                + "begin select raise(abort, 'refused'); end"))
            photoDialogNum = 4
            open(1, "N_PRJ")
            verify(!form.pictureSaved(photoHelper.picture("rifiutata.jpg", 16, 12)))
            compare(msgDlg.title, "Lavorazione")
            compare(msgDlg.text, head + "Errore interno")
            compare(photoDialogNum, 4)
            compare(previewSpy.count, 0)
            verify(form.mayShoot)
        }

        function test_readOnlyProjectRecordsNothing() {
            verify(fixture.setEditMode(1))
            open(1, "N_PRJ")
            verify(!form.mayShoot)
            verify(!form.pictureSaved(photoHelper.picture("sola lettura.jpg", 16, 12)))
            compare(fixture.value("select count(*) from node_photos"), 0)
            compare(photoDialogNum, 0)
            compare(previewSpy.count, 0)
        }

        function test_withoutCameraTheShutterStaysOff() {
            open(1, "N_PRJ")
            verify(form.mayShoot)
            verify(!form.cameraReady)
            verify(!control("btnShutter").enabled)
            verify(!form.shoot())
            compare(form.capturing, false)
            verify(!control("btnFlash").visible)
            verify(!control("flashStatus").visible)
            verify(!control("btnSwitchCamera").visible)
            tryCompare(awesome, "loaded", true, root.untilTestLimit)
            compare(control("btnShutter").text, "\uf030")
        }

        // ------------------------------------------------------------ with a camera

        function useCamera(modes) {
            fakeCamera.starts = 0
            fakeCamera.stops = 0
            fakeCamera.imageCapture.ready = true
            fakeCamera.imageCapture.captures = 0
            fakeCamera.flash.supportedModes = modes
            fakeCamera.flash.mode = 0
            fakeCamera.flash.ready = true
            fakeCamera.imageProcessing.whiteBalanceMode = CameraImageProcessing.WhiteBalanceAuto
            fakeCamera.metaData.gpsLatitude = undefined
            form.camera = fakeCamera
            form.setupFlash()
        }

        function test_shutterWaitsForTheStoredPicture() {
            open(1, "N_PRJ")
            useCamera([])
            var shutter = control("btnShutter")
            verify(shutter.enabled)
            mouseClick(shutter)
            compare(fakeCamera.imageCapture.captures, 1)
            verify(!shutter.enabled)
            mouseClick(shutter)
            compare(fakeCamera.imageCapture.captures, 1)
            // Stored: the camera stops for the preview and starts again when the screen is on top.
            verify(form.pictureSaved(photoHelper.picture("scatto.jpg", 16, 12)))
            compare(fakeCamera.stops, 1)
            verify(shutter.enabled)
            form.loadData()
            compare(fakeCamera.starts, 1)
            // A camera that is not ready takes nothing.
            fakeCamera.imageCapture.ready = false
            verify(!shutter.enabled)
            verify(!form.shoot())
        }

        function test_positionGoesIntoThePicture() {
            open(1, "N_PRJ")
            useCamera([])
            var when = new Date(2024, 1, 3, 10, 30, 0)
            form.positionUpdate({
                coordinate: QtPositioning.coordinate(45.5, 9.25, 120), latitudeValid: true, longitudeValid: true,
                altitudeValid: true, horizontalAccuracyValid: false, horizontalAccuracy: NaN,
                verticalAccuracyValid: false, verticalAccuracy: NaN, timestamp: when
            })
            compare(fakeCamera.metaData.gpsProcessingMethod, "GPS")
            compare(fakeCamera.metaData.gpsLatitude, 45.5)
            compare(fakeCamera.metaData.gpsLongitude, 9.25)
            compare(fakeCamera.metaData.gpsAltitude, 120)
            compare(fakeCamera.metaData.gpsTimeStamp, when)
            compare(form.hAccuracy, 1000)
            compare(form.vAccuracy, 1000)
        }

        function test_flashButtonCycles_data() {
            var balanceFlash = CameraImageProcessing.WhiteBalanceFlash
            return [
                { tag: "all three", modes: [Camera.FlashAuto, Camera.FlashOn, Camera.FlashOff],
                  first: Camera.FlashAuto, status: "Flash: Auto (Pronto)", firstGlyph: "\uf0d0",
                  next: Camera.FlashOn, nextStatus: "Flash: On (Pronto)", glyph: "\uf0e7", balance: balanceFlash },
                { tag: "without auto", modes: [Camera.FlashOn, Camera.FlashOff],
                  first: Camera.FlashOff, status: "Flash: Off (Pronto)", firstGlyph: "\uf05e",
                  next: Camera.FlashOn, nextStatus: "Flash: On (Pronto)", glyph: "\uf0e7", balance: balanceFlash },
                { tag: "without on", modes: [Camera.FlashAuto, Camera.FlashOff],
                  first: Camera.FlashAuto, status: "Flash: Auto (Pronto)", firstGlyph: "\uf0d0",
                  next: Camera.FlashOff, nextStatus: "Flash: Off (Pronto)", glyph: "\uf05e",
                  balance: CameraImageProcessing.WhiteBalanceAuto }
            ]
        }

        function test_flashButtonCycles(data) {
            open(2, "S_PRJ")
            useCamera(data.modes)
            var button = control("btnFlash")
            verify(button.visible)
            verify(control("flashStatus").visible)
            compare(fakeCamera.flash.mode, data.first)
            compare(control("flashStatus").text, data.status)
            compare(fakeCamera.imageProcessing.whiteBalanceMode, data.balance)
            tryCompare(awesome, "loaded", true, root.untilTestLimit)
            compare(button.text, data.firstGlyph)
            mouseClick(button)
            // The camera is stopped for the change and started again.
            compare(fakeCamera.stops, 1)
            compare(fakeCamera.starts, 1)
            compare(fakeCamera.flash.mode, data.next)
            compare(control("flashStatus").text, data.nextStatus)
            compare(button.text, data.glyph)
            fakeCamera.flash.ready = false
            verify(/\(In carica\)$/.test(control("flashStatus").text))
        }

        function test_singleFlashModeHidesTheButton() {
            open(1, "N_PRJ")
            useCamera([Camera.FlashOff])
            verify(!control("btnFlash").visible)
            verify(!control("flashStatus").visible)
            compare(fakeCamera.flash.mode, 0)
        }

        // ------------------------------------------------------------ flash rules

        function test_flashSetup_data() {
            return [
                { tag: "all three", supported: ["auto", "on", "off"], shown: true, mode: "auto", balance: true },
                { tag: "on and off", supported: ["on", "off"], shown: true, mode: "off", balance: true },
                { tag: "auto and off", supported: ["auto", "off"], shown: true, mode: "auto", balance: false },
                { tag: "off only", supported: ["off"], shown: false, mode: "", balance: false },
                { tag: "on only", supported: ["on"], shown: false, mode: "", balance: true },
                { tag: "no flash", supported: [], shown: false, mode: "", balance: false }
            ]
        }

        function test_flashSetup(data) {
            var choice = CameraChoice.flashSetup(data.supported)
            compare(choice.shown, data.shown)
            compare(choice.mode, data.mode)
            compare(choice.flashWhiteBalance, data.balance)
        }

        function test_flashCycle_data() {
            return [
                { tag: "all three", supported: ["auto", "on", "off"], from: "auto", cycle: ["on", "off", "auto"] },
                { tag: "without auto", supported: ["on", "off"], from: "off", cycle: ["on", "off", "on"] },
                { tag: "without on", supported: ["auto", "off"], from: "auto", cycle: ["off", "auto", "off"] }
            ]
        }

        function test_flashCycle(data) {
            var mode = data.from
            var seen = []
            for (var i = 0; i < data.cycle.length; ++i) {
                mode = CameraChoice.nextFlash(mode, data.supported)
                seen.push(mode)
            }
            compare(seen, data.cycle)
        }

        function test_otherCamera() {
            var cameras = [{ deviceId: "front", displayName: "Anteriore" },
                           { deviceId: "back", displayName: "Posteriore" }]
            compare(CameraChoice.otherCamera(cameras, "Anteriore"), "back")
            compare(CameraChoice.otherCamera(cameras, "Posteriore"), "front")
            compare(CameraChoice.otherCamera([cameras[0]], "Anteriore"), "")
        }
    }

    TestCase {
        id: previewCase
        name: "PhotoPreviewForm"
        when: windowShown

        property var preview: null

        function init() {
            preview = null
        }

        function cleanup() {
            photoHelper.removePipes()
        }

        // The preview of a new picture of that name and size, or of a pipe of that name; created, and
        // drawn unless asked not to wait.
        function open(name, width, height, pipe, noWait) {
            var picture = pipe ? photoHelper.pipe(name) : photoHelper.picture(name, width || 1600, height || 1200)
            verify(picture !== "")
            dizDb.setCurrentImagePreview(photoHelper.fileUrl(picture))
            var component = Qt.createComponent("qrc:/kelto/PhotoPreviewForm.qml")
            if (component.status !== Component.Ready)
                console.warn(component.errorString())
            preview = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(preview !== null)
            if (!noWait)
                waitForRendering(preview)
            return preview
        }

        function image() {
            return findChild(preview, "previewImage")
        }

        function label() {
            return findChild(preview, "zoomLabel").text
        }

        // The picture's own coordinates under a point of the view.
        function pictureAt(x, y) {
            return Qt.point((x - image().x) / preview.zoom, (y - image().y) / preview.zoom)
        }

        function test_opensAtAQuarter_data() {
            return [
                { tag: "plain name", name: "pozzetto.jpg" },
                { tag: "hash, question mark, percent and spaces", name: "scavo #3 ? 50%.jpg" }
            ]
        }

        function test_opensAtAQuarter(data) {
            open(data.name)
            compare(preview.title, "Preview")
            tryCompare(image(), "status", Image.Ready, root.untilTestLimit)
            compare(preview.zoom, 0.25)
            compare(label(), "25%")
            compare(image().sourceSize.width, 1600)
            // In the middle of the view.
            var viewport = findChild(preview, "previewViewport")
            fuzzyCompare(image().x + 1600 * 0.25 / 2, viewport.width / 2, 0.5)
            fuzzyCompare(image().y + 1200 * 0.25 / 2, viewport.height / 2, 0.5)
        }

        // The picture is read off the GUI thread through the photo provider, decoded at most at 4096 on
        // its long side, while the item keeps the picture's own size, so that a zoom means the same. A
        // pipe in place of the photo's file fails at once, its size too.
        function test_pictureReadWithinTheBound_data() {
            return [
                { tag: "12 MP camera photo, whole", width: 4032, height: 3024, status: Image.Ready,
                  decoded: [4032, 3024] },
                { tag: "48 MP photo", width: 8000, height: 6000, status: Image.Ready, decoded: [4096, 3072] },
                { tag: "larger than a camera makes", width: 20001, height: 2, status: Image.Error },
                { tag: "a pipe in place of the file", pipe: true, status: Image.Error }
            ]
        }

        function test_pictureReadWithinTheBound(data) {
            open("foto grande #1.jpg", data.width, data.height, data.pipe)
            verify(image().asynchronous)
            tryVerify(function () { return String(image().source).indexOf("image://photo/") === 0 },
                      root.untilTestLimit, String(image().source))
            compare(photoHelper.providedPath(image().source),
                    photoHelper.localPath(dizDb.getCurrentImagePreview()))
            tryCompare(image(), "status", data.status, root.untilTestLimit)
            if (data.pipe) {
                verify(!(preview.pictureSize.width > 0), String(preview.pictureSize))
                verify(!photoHelper.removePipes(), "the preview waited on the pipe")
            }
            if (data.status !== Image.Ready)
                return
            compare(image().implicitWidth, data.decoded[0])
            compare(image().implicitHeight, data.decoded[1])
            compare(image().width, data.width)
            compare(image().height, data.height)
            // At the first zoom a quarter of the picture's size, in the middle of the view.
            var viewport = findChild(preview, "previewViewport")
            fuzzyCompare(image().x + data.width * 0.25 / 2, viewport.width / 2, 0.5)
            fuzzyCompare(image().y + data.height * 0.25 / 2, viewport.height / 2, 0.5)
        }

        SignalSpy {
            id: sizeAnswers
            target: PhotoImage
            signalName: "shownSizeRead"
        }

        // The page asks for the picture's size and goes on: nothing is read on the GUI thread. The size
        // arrives later, and only then is the picture asked for, once, at its bound. An answer for another
        // picture, come late, leaves the size as it is.
        function test_sizeArrivesAfterTheRequest() {
            open("attesa.jpg", 3000, 2000, false, true)
            verify(!preview.sizeRead)
            verify(!(preview.pictureSize.width > 0), String(preview.pictureSize))
            compare(String(image().source), "")
            tryVerify(function () { return preview.sizeRead }, root.untilTestLimit)
            compare(preview.pictureSize.width, 3000)
            compare(preview.pictureSize.height, 2000)
            tryCompare(image(), "status", Image.Ready, root.untilTestLimit)
            compare(image().sourceSize.width, 3000)
            compare(image().width, 3000)

            var other = photoHelper.fileUrl(photoHelper.picture("altra.jpg", 1600, 1200))
            sizeAnswers.clear()
            PhotoImage.readShownSize(other)
            sizeAnswers.wait(root.untilTestLimit)
            compare(sizeAnswers.signalArguments[0][0], other)
            compare(preview.pictureSize.width, 3000)
            compare(preview.pictureSize.height, 2000)
            compare(image().sourceSize.width, 3000)
        }

        function test_wheelZoomsAroundThePointer() {
            open("ruota.jpg")
            tryCompare(image(), "status", Image.Ready, root.untilTestLimit)
            var area = findChild(preview, "previewMouse")
            var under = pictureAt(300, 200)
            mouseWheel(area, 300, 200, 0, 120)
            fuzzyCompare(preview.zoom, 0.35, 1e-9)
            compare(label(), "35%")
            var after = pictureAt(300, 200)
            fuzzyCompare(after.x, under.x, 1e-6)
            fuzzyCompare(after.y, under.y, 1e-6)
            for (var i = 0; i < 50; ++i)
                mouseWheel(area, 300, 200, 0, 120)
            compare(preview.zoom, 4)
            compare(label(), "400%")
            for (i = 0; i < 50; ++i)
                mouseWheel(area, 300, 200, 0, -120)
            compare(preview.zoom, 0.125)
            // A double click brings the first zoom back.
            mouseDoubleClickSequence(area, 100, 100)
            compare(preview.zoom, 0.25)
            compare(label(), "25%")
        }

        function test_pinchStaysWithinTheLimits_data() {
            return [
                { tag: "closer", factor: 2, zoom: 0.5, accepted: true },
                { tag: "up to the largest", factor: 16, zoom: 4, accepted: true },
                { tag: "beyond the largest", factor: 17, zoom: 0.25, accepted: false },
                { tag: "down to the smallest", factor: 0.5, zoom: 0.125, accepted: true },
                { tag: "beyond the smallest", factor: 0.4, zoom: 0.25, accepted: false }
            ]
        }

        function test_pinchStaysWithinTheLimits(data) {
            open("pizzico.jpg")
            tryCompare(image(), "status", Image.Ready, root.untilTestLimit)
            var under = pictureAt(500, 400)
            compare(preview.pinchBy(data.factor, 500, 400), data.accepted)
            fuzzyCompare(preview.zoom, data.zoom, 1e-9)
            var after = pictureAt(500, 400)
            fuzzyCompare(after.x, under.x, 1e-6)
            fuzzyCompare(after.y, under.y, 1e-6)
        }

        function test_pictureIsDragged() {
            open("trascina.jpg")
            tryCompare(image(), "status", Image.Ready, root.untilTestLimit)
            var x = image().x
            var y = image().y
            mouseDrag(findChild(preview, "previewMouse"), 400, 400, 120, 80)
            verify(image().x > x + 60)
            verify(image().y > y + 30)
        }
    }
}
