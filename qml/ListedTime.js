// A project's load time as the server's project list hands it to the screens: the server's digits held
// as a UTC time. Its ISO text keeps them; read on the local clock they would move by the zone's
// offset, and a local time could not even hold those of the hour a spring clock change skips.

// The ISO text of the time, "" for a missing one.
function isoText(value) {
    return value instanceof Date && !isNaN(value.getTime()) ? value.toISOString() : ""
}

// The time as the project lists show it, "" for a missing one.
function shortText(value) {
    var text = isoText(value)
    return text !== "" ? Qt.formatDateTime(text, Qt.locale("it_IT").dateTimeFormat(Locale.ShortFormat)) : ""
}
