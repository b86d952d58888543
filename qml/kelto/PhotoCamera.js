.pragma library

// The camera screen's choices that do not need a camera: the flash modes, named "auto", "on" and
// "off" in the order the flash button cycles through them, and the camera switch.

var flashCycle = ["auto", "on", "off"]

function supports(supported, mode) {
    return supported.indexOf(mode) >= 0
}

// The flash set-up for the modes the camera supports: whether the flash button shows (two modes
// or more to choose from), the mode to start with ("" when there is no choice) and whether the
// white balance follows the flash (when the camera can fire it).
function flashSetup(supported) {
    var count = 0
    for (var i = 0; i < flashCycle.length; ++i) {
        if (supports(supported, flashCycle[i]))
            count += 1
    }
    var shown = count > 1
    var mode = ""
    if (shown)
        mode = supports(supported, "auto") ? "auto" : "off"
    return { shown: shown, mode: mode, flashWhiteBalance: supports(supported, "on") }
}

// The mode after this one in the cycle that the camera supports; the same mode when there is none.
function nextFlash(mode, supported) {
    var start = flashCycle.indexOf(mode)
    for (var step = 1; step <= flashCycle.length; ++step) {
        var candidate = flashCycle[(start + step + flashCycle.length) % flashCycle.length]
        if (supports(supported, candidate))
            return candidate
    }
    return mode
}

function flashName(mode) {
    return mode === "auto" ? "Auto" : mode === "on" ? "On" : mode === "off" ? "Off" : ""
}

// The flash status line under the viewfinder.
function flashStatus(mode, ready) {
    return "Flash" + ": " + flashName(mode) + " (" + (ready ? "Pronto" : "In carica") + ")"
}

// The icon of the flash button, by its name in the icon font's table.
function flashGlyph(mode) {
    return mode === "auto" ? "fa_magic" : mode === "on" ? "fa_bolt" : "fa_ban"
}

// The device id of the first camera whose display name differs from the current one; "" when
// there is none.
function otherCamera(cameras, currentName) {
    for (var i = 0; i < cameras.length; ++i) {
        if (cameras[i].displayName !== currentName)
            return cameras[i].deviceId
    }
    return ""
}
