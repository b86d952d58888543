.pragma library
.import QtSensors 5.12 as Sensors

// The direction a picture is taken in, from the device's sensors. Vectors are in the device's own
// frame: x to the right of the screen, y to its top, z out of the screen towards the user.

function vector(reading) {
    if (reading === null || reading === undefined)
        return null
    return [Number(reading.x), Number(reading.y), Number(reading.z)]
}

function cross(a, b) {
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
}

function dot(a, b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
}

// The unit vector along v; null when v has no direction (zero, infinite or not a number).
function normalised(v) {
    var length = Math.sqrt(dot(v, v))
    if (!isFinite(length) || length === 0)
        return null
    var unit = [v[0] / length, v[1] / length, v[2] / length]
    return isFinite(unit[0]) && isFinite(unit[1]) && isFinite(unit[2]) ? unit : null
}

// What an orientation reading chooses: the pointing vector of the device and whether the compass
// gives the heading (lying face up or down, the magnetometer's east and north turn unreliable).
// null for a reading that chooses nothing.
function forOrientation(orientation) {
    switch (orientation) {
    case Sensors.OrientationReading.TopUp:
    case Sensors.OrientationReading.TopDown:
        return { pointing: [0, 1, -1], compass: false }
    case Sensors.OrientationReading.LeftUp:
        return { pointing: [1, 0, -1], compass: false }
    case Sensors.OrientationReading.RightUp:
        return { pointing: [-1, 0, -1], compass: false }
    case Sensors.OrientationReading.FaceUp:
    case Sensors.OrientationReading.FaceDown:
        return { pointing: [0, 1, -1], compass: true }
    }
    return null
}

// The heading in degrees, above 0 and up to 360, of the pointing vector, from one magnetometer and one
// accelerometer reading ({x, y, z} each); NaN when the readings give no direction, so that the caller
// keeps the heading it had.
function fromMagnetometer(magnetic, acceleration, pointing) {
    var m = vector(magnetic)
    var a = vector(acceleration)
    if (m === null || a === null)
        return NaN
    var east = normalised(cross(m, a))
    if (east === null)
        return NaN
    var north = normalised(cross(a, east))
    var h = normalised(pointing)
    if (north === null || h === null)
        return NaN
    var angle = Math.atan2(dot(h, east), dot(h, north)) * 180 / Math.PI
    if (!isFinite(angle))
        return NaN
    return angle > 0 ? angle : angle + 360
}

// The heading of a compass azimuth in degrees; NaN for an azimuth that is not a number.
function fromCompass(azimuth) {
    var value = Number(azimuth)
    if (!isFinite(value))
        return NaN
    return value < 0 ? value + 360 : value
}
