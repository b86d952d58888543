import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtMultimedia 5.12
import QtPositioning 5.12
import QtSensors 5.12
import KpxApp 1.0
import "PhotoCamera.js" as CameraChoice
import "PhotoHeading.js" as Heading
import "kpxcomponents"
import "../SurveyForm.js" as Survey

// The camera screen of the current node or segment: each picture is recorded at once with the position,
// accuracy, altitude, compass heading and the raw accelerometer and magnetometer readings, and shown in
// the preview. Every device is optional: without a camera the shutter stays disabled, without a sensor
// or position its values keep their starting ones.
Page {
    id: photoForm
    objectName: "photoForm"
    title: "Foto" + ": " + recordCode

    // The root window's services; see Shell.
    property Shell shell: null

    readonly property int maxPhotos: 10

    // 1 a node's photos, 2 a segment's.
    property int photoMode: SurveyCodes.PhotoModeNone
    property string recordCode: ""
    property bool readOnly: false

    // What the next picture is recorded with, as the last readings left it.
    property real latitude: 0
    property real longitude: 0
    property real hAccuracy: 1000
    property real vAccuracy: 1000
    property real altitude: 0
    property real azimuth: 0
    property real ax: 0
    property real ay: 0
    property real az: 0
    property real mx: 0
    property real my: 0
    property real mz: 0
    property real angleCalc: 0
    // The device's pointing vector and whether the compass, not the magnetometer, gives the heading.
    property var pointing: [0, 1, -1]
    property bool useCompass: false

    // The shutter was pressed and the picture is not stored yet: no second picture meanwhile, so the
    // photo limit holds.
    property bool capturing: false
    readonly property bool mayShoot: !capturing && !readOnly && photoMode > 0 && photoDialogNum < maxPhotos

    // The camera the screen drives: the device's, when the platform has one (a test may hand in its own).
    property var camera: cameraLoader.item
    readonly property bool cameraReady: camera !== null && camera.availability === Camera.Available
                                        && camera.imageCapture.ready
    property bool flashShown: false
    property string flashMode: ""
    readonly property var flashValues: ({ "auto": Camera.FlashAuto, "on": Camera.FlashOn, "off": Camera.FlashOff })

    // ---------------------------------------------------------------- root window contract

    // On top again after the preview: the camera runs again, or the screen leaves after the last photo.
    function loadData() {
        if (photoDialogNum >= maxPhotos) {
            shell.popStackView()
            return
        }
        startCamera()
        setupFlash()
    }

    // ---------------------------------------------------------------- camera

    function startCamera() {
        if (camera !== null)
            camera.start()
    }

    function stopCamera() {
        if (camera !== null)
            camera.stop()
    }

    function setupFocus() {
        if (camera === null)
            return
        if (camera.focus.isFocusModeSupported(Camera.FocusContinuous))
            camera.focus.focusMode = Camera.FocusContinuous
        if (camera.focus.isFocusPointModeSupported(Camera.FocusPointCenter))
            camera.focus.focusPointMode = Camera.FocusPointCenter
    }

    function supportedFlash() {
        var names = []
        if (camera === null)
            return names
        var modes = camera.flash.supportedModes
        for (var i = 0; i < CameraChoice.flashCycle.length; ++i) {
            var name = CameraChoice.flashCycle[i]
            if (modes.indexOf(flashValues[name]) >= 0)
                names.push(name)
        }
        return names
    }

    function setupFlash() {
        var choice = CameraChoice.flashSetup(supportedFlash())
        flashShown = choice.shown
        if (camera !== null && choice.flashWhiteBalance)
            camera.imageProcessing.whiteBalanceMode = CameraImageProcessing.WhiteBalanceFlash
        if (choice.mode !== "")
            applyFlash(choice.mode, false)
    }

    function applyFlash(mode, restart) {
        flashMode = mode
        if (camera === null)
            return
        if (restart)
            camera.stop()
        camera.flash.mode = flashValues[mode]
        if (restart)
            camera.start()
    }

    function cycleFlash() {
        applyFlash(CameraChoice.nextFlash(flashMode, supportedFlash()), true)
    }

    function switchCamera() {
        if (camera === null)
            return
        var deviceId = CameraChoice.otherCamera(QtMultimedia.availableCameras, camera.displayName)
        if (deviceId === "")
            return
        camera.deviceId = deviceId
        setupFlash()
    }

    function shoot() {
        if (!mayShoot || !cameraReady)
            return false
        capturing = true
        camera.imageCapture.capture()
        return true
    }

    // The camera stored a picture at this path: record it for the current node or segment and show it.
    // False when nothing was recorded; such a picture does not count towards the limit.
    function pictureSaved(path) {
        stopCamera()
        capturing = false
        if (readOnly || photoMode === SurveyCodes.PhotoModeNone)
            return false
        if (photoDialogNum >= maxPhotos) {
            shell.msgDlg.displayDlg("Troppe foto", "Non puoi fare più di 10 foto", false, "")
            return false
        }
        var saved = false
        if (photoMode === SurveyCodes.PhotoModeNode)
            saved = dizDb.saveNodePhoto("", recordCode, path, "", latitude, longitude, hAccuracy, altitude,
                                        vAccuracy, ax, ay, az, azimuth, 0, "", "", "", mx, my, mz, angleCalc)
        else
            saved = dizDb.saveSegmentPhoto("", recordCode, path, "", latitude, longitude, hAccuracy, altitude,
                                           vAccuracy, ax, ay, az, azimuth, 0, "", "", "", mx, my, mz, angleCalc)
        if (!saved) {
            shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\nErrore interno", false, "")
            startCamera()
            return false
        }
        photoDialogNum += 1
        var address = LocalFileUrl.fromLocalFile(path)
        dizDb.setCurrentImagePreview(address)
        dizEvents.fireOpenPreview(address)
        return true
    }

    function captureFailed() {
        capturing = false
    }

    // ---------------------------------------------------------------- position and heading

    // Puts values into the metadata of the next picture, when there is a camera to take it.
    function pictureMetaData(values) {
        if (camera === null)
            return
        for (var key in values)
            camera.metaData[key] = values[key]
    }

    // A position update ({coordinate, latitudeValid, longitudeValid, altitudeValid,
    // horizontalAccuracyValid, horizontalAccuracy, verticalAccuracyValid, verticalAccuracy, timestamp}).
    function positionUpdate(position) {
        var coordinate = position.coordinate
        if (position.latitudeValid && position.longitudeValid) {
            latitude = coordinate.latitude
            longitude = coordinate.longitude
            pictureMetaData({ gpsProcessingMethod: "GPS", gpsLatitude: latitude, gpsLongitude: longitude })
        }
        pictureMetaData({ gpsTimeStamp: position.timestamp })
        if (position.horizontalAccuracyValid)
            hAccuracy = position.horizontalAccuracy
        if (position.verticalAccuracyValid)
            vAccuracy = position.verticalAccuracy
        if (position.altitudeValid) {
            altitude = coordinate.altitude
            pictureMetaData({ gpsAltitude: altitude })
        }
    }

    // An orientation reading (an OrientationReading value) chooses the pointing vector and the sensor.
    function orientationReading(orientation) {
        var choice = Heading.forOrientation(orientation)
        if (choice === null)
            return
        pointing = choice.pointing
        useCompass = choice.compass
    }

    function compassReading(value) {
        var heading = Heading.fromCompass(value)
        if (isNaN(heading))
            return
        azimuth = Number(value)
        if (useCompass)
            angleCalc = heading
    }

    // A magnetometer reading with the accelerometer's reading of that moment ({x, y, z} each; the
    // acceleration null when the accelerometer has none). A reading without a direction keeps the
    // heading as it was.
    function magnetometerReading(magnetic, acceleration) {
        var m = Heading.vector(magnetic)
        var a = Heading.vector(acceleration)
        if (m !== null && isFinite(m[0]) && isFinite(m[1]) && isFinite(m[2])) {
            mx = m[0]
            my = m[1]
            mz = m[2]
        }
        if (a !== null && isFinite(a[0]) && isFinite(a[1]) && isFinite(a[2])) {
            ax = a[0]
            ay = a[1]
            az = a[2]
        }
        if (useCompass)
            return
        var heading = Heading.fromMagnetometer(magnetic, acceleration, pointing)
        if (!isNaN(heading))
            angleCalc = heading
    }

    Component.onCompleted: {
        photoMode = dizDb.getCurrentPhotoMode()
        recordCode = photoMode === SurveyCodes.PhotoModeNode ? dizDb.getCurrentNode()
                     : photoMode === SurveyCodes.PhotoModeSegment ? dizDb.getCurrentSegment() : ""
        readOnly = Survey.projectReadOnly(shell.prjIsReadOnly, dizDb)
        setupFlash()
        setupFocus()
        startCamera()
    }

    // ---------------------------------------------------------------- devices

    Loader {
        id: cameraLoader
        active: QtMultimedia.availableCameras.length > 0
        sourceComponent: Camera {
            captureMode: Camera.CaptureStillImage
            // Started by the screen once its flash and focus are set.
            cameraState: Camera.LoadedState
            imageCapture.onImageSaved: pictureSaved(path)
            imageCapture.onCaptureFailed: captureFailed()
        }
    }

    PositionSource {
        id: positionSource
        updateInterval: 500
        active: valid
        onPositionChanged: positionUpdate(position)
    }

    OrientationSensor {
        active: connectedToBackend
        onReadingChanged: {
            if (reading)
                orientationReading(reading.orientation)
        }
    }

    Compass {
        active: connectedToBackend
        onReadingChanged: {
            if (reading)
                compassReading(reading.azimuth)
        }
    }

    Accelerometer {
        id: accelerometer
        active: connectedToBackend
    }

    Magnetometer {
        active: connectedToBackend
        onReadingChanged: {
            if (reading)
                magnetometerReading(reading, accelerometer.reading)
        }
    }

    // ---------------------------------------------------------------- layout

    background: Rectangle {
        color: "black"
    }

    VideoOutput {
        objectName: "viewfinder"
        anchors.fill: parent
        source: camera
        visible: camera !== null
        autoOrientation: true
        fillMode: VideoOutput.PreserveAspectFit
    }

    footer: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12

            Label {
                objectName: "flashStatus"
                visible: flashShown
                color: "white"
                text: CameraChoice.flashStatus(flashMode, camera !== null && camera.flash.ready)
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "btnFlash"
                visible: flashShown
                font.family: awesome.family
                font.pixelSize: 22
                text: awesome.loaded ? awesome.icons[CameraChoice.flashGlyph(flashMode)] : ""
                Material.foreground: "white"
                onClicked: cycleFlash()
            }
            ToolButton {
                objectName: "btnSwitchCamera"
                visible: QtMultimedia.availableCameras.length > 1
                font.family: awesome.family
                font.pixelSize: 22
                text: awesome.loaded ? awesome.icons.fa_retweet : ""
                Material.foreground: "white"
                onClicked: switchCamera()
            }
            ToolButton {
                objectName: "btnShutter"
                enabled: mayShoot && cameraReady
                font.family: awesome.family
                font.pixelSize: 28
                text: awesome.loaded ? awesome.icons.fa_camera : ""
                Material.foreground: "white"
                onClicked: shoot()
            }
        }
    }
}
