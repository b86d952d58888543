.pragma library

// What the survey record forms share: plain functions of their arguments, so that they can be
// tried on a table of cases without a form, a data model or a window.

// Read-only by the home screen's decision (the shell's flag), the project's edit mode or an obsolete
// version. db is the data model.
function projectReadOnly(shellReadOnly, db) {
    return shellReadOnly === true || db.getCurrentEditMode() === 1 || db.getIsObsolete()
}

// Where a record comes from, as the source list names it; a record made on this device is "new"
// (row 4) whatever its stored source.
function sourceText(record, sources) {
    if (record.created === 1)
        return sources.get(4).text
    return record.source >= 0 && record.source < sources.count ? sources.get(record.source).text : ""
}

// The row whose pkid is the value; else the first row with pkid 0; else the first row; -1 for no rows.
function rowOf(rows, value) {
    var zero = -1
    for (var i = 0; i < rows.length; ++i) {
        if (rows[i].pkid === value)
            return i
        if (zero < 0 && rows[i].pkid === 0)
            zero = i
    }
    if (zero >= 0)
        return zero
    return rows.length > 0 ? 0 : -1
}

// The row to select for a stored row index among count rows: -1 (nothing) outside them.
function shownRow(value, count) {
    return value >= 0 && value < count ? value : -1
}

// The leading integer of a text, 0 when it has none, held to the range of a 32-bit integer.
function numberOf(text) {
    var match = /^\s*([+-]?\d+)/.exec(text)
    if (!match)
        return 0
    return Math.max(-2147483648, Math.min(2147483647, parseInt(match[1], 10)))
}

// The value readers. A control that still shows what the load showed keeps the stored value, so a
// value the form cannot show (a type missing from the lookup list, a negative size, more pipes than
// rows) is never overwritten.

// A number field: text is what it shows, shown what the load wrote into it for the stored value.
function numberValue(text, shown, stored) {
    return text === shown ? stored : numberOf(text)
}

// A check box for a stored 0 / 1.
function checkValue(checked, stored) {
    return checked === (stored === 1) ? stored : (checked ? 1 : 0)
}

// A combo box over lookup rows {pkid, descr}: the chosen row's pkid.
function pkidValue(row, loadedRow, rows, stored) {
    return row === loadedRow || row < 0 || row >= rows.length ? stored : rows[row].pkid
}

// A combo box whose row index, plus offset, is the stored value.
function indexValue(row, loadedRow, stored, offset) {
    return row === loadedRow ? stored : row + offset
}

// Whether any of keys has another value in values than in stored.
function differs(values, stored, keys) {
    for (var i = 0; i < keys.length; ++i) {
        if (values[keys[i]] !== stored[keys[i]])
            return true
    }
    return false
}
