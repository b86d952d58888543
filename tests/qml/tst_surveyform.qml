import QtQuick 2.12
import QtTest 1.2
import "qrc:/SurveyForm.js" as Survey
import "qrc:/kelto"

// The survey forms' shared logic on tables of cases: which lookup row shows a stored value, what a
// control gives back to save, and when the project is read-only.
TestCase {
    id: surveyCase
    name: "SurveyFormLogic"

    ModelSource {
        id: sources
    }

    readonly property var lookup: [{ pkid: 5, descr: "cinque" }, { pkid: 0, descr: "nessuno" },
        { pkid: 7, descr: "sette" }, { pkid: 0, descr: "ancora nessuno" }]

    function test_rowOf_data() {
        return [
            { tag: "the value's row", rows: lookup, value: 7, row: 2 },
            { tag: "the first row of a repeated zero", rows: lookup, value: 0, row: 1 },
            { tag: "a missing value shows the zero row", rows: lookup, value: 9, row: 1 },
            { tag: "no zero row: the first", rows: [{ pkid: 3 }, { pkid: 4 }], value: 9, row: 0 },
            { tag: "a number as text is another value", rows: lookup, value: "7", row: 1 },
            { tag: "no rows", rows: [], value: 0, row: -1 }
        ]
    }
    function test_rowOf(data) {
        compare(Survey.rowOf(data.rows, data.value), data.row)
    }

    function test_shownRow_data() {
        return [
            { tag: "first", value: 0, row: 0 },
            { tag: "last", value: 2, row: 2 },
            { tag: "past the end", value: 3, row: -1 },
            { tag: "negative", value: -1, row: -1 }
        ]
    }
    function test_shownRow(data) {
        compare(Survey.shownRow(data.value, 3), data.row)
    }

    function test_numberOf_data() {
        return [
            { tag: "digits", text: "120", number: 120 },
            { tag: "leading blanks and a sign", text: "  -35", number: -35 },
            { tag: "plus sign", text: "+8", number: 8 },
            { tag: "the leading integer of a decimal", text: "12,5 cm", number: 12 },
            { tag: "no digits first", text: "cm 12", number: 0 },
            { tag: "empty", text: "", number: 0 },
            { tag: "held to the largest integer", text: "99999999999", number: 2147483647 },
            { tag: "held to the smallest integer", text: "-99999999999", number: -2147483648 }
        ]
    }
    function test_numberOf(data) {
        compare(Survey.numberOf(data.text), data.number)
    }

    // text, the text the load wrote for stored: the stored value stays as long as the text does.
    function test_numberValue_data() {
        return [
            { tag: "unchanged keeps a value no field shows", text: "", shown: "", stored: -4, value: -4 },
            { tag: "edited", text: "45", shown: "40", stored: 40, value: 45 },
            { tag: "cleared", text: "", shown: "40", stored: 40, value: 0 },
            { tag: "rewritten alike", text: "040", shown: "40", stored: 40, value: 40 }
        ]
    }
    function test_numberValue(data) {
        compare(Survey.numberValue(data.text, data.shown, data.stored), data.value)
    }

    function test_checkValue_data() {
        return [
            { tag: "unchanged on", checked: true, stored: 1, value: 1 },
            { tag: "unchanged off keeps an odd value", checked: false, stored: 2, value: 2 },
            { tag: "switched on", checked: true, stored: 0, value: 1 },
            { tag: "switched off", checked: false, stored: 1, value: 0 }
        ]
    }
    function test_checkValue(data) {
        compare(Survey.checkValue(data.checked, data.stored), data.value)
    }

    function test_pkidValue_data() {
        return [
            { tag: "the loaded row keeps a value missing from the list", row: 1, loadedRow: 1, stored: 9,
              value: 9 },
            { tag: "another row gives its pkid", row: 2, loadedRow: 1, stored: 9, value: 7 },
            { tag: "no row keeps the stored value", row: -1, loadedRow: 1, stored: 9, value: 9 },
            { tag: "a row past the list keeps the stored value", row: 4, loadedRow: 1, stored: 9, value: 9 }
        ]
    }
    function test_pkidValue(data) {
        compare(Survey.pkidValue(data.row, data.loadedRow, lookup, data.stored), data.value)
    }

    function test_indexValue_data() {
        return [
            { tag: "the loaded row keeps the stored value", row: 0, loadedRow: 0, offset: -1, stored: 20,
              value: 20 },
            { tag: "another row, shifted", row: 3, loadedRow: 0, offset: -1, stored: 20, value: 2 },
            { tag: "another row, as it is", row: 2, loadedRow: 1, offset: 0, stored: 1, value: 2 }
        ]
    }
    function test_indexValue(data) {
        compare(Survey.indexValue(data.row, data.loadedRow, data.stored, data.offset), data.value)
    }

    function test_differs_data() {
        return [
            { tag: "same values", values: { a: 1, b: "x", c: 5 }, differs: false },
            { tag: "one compared key changed", values: { a: 1, b: "y", c: 5 }, differs: true },
            { tag: "a key not compared changed", values: { a: 1, b: "x", c: 6 }, differs: false },
            { tag: "a number and its text differ", values: { a: "1", b: "x", c: 5 }, differs: true }
        ]
    }
    function test_differs(data) {
        compare(Survey.differs(data.values, { a: 1, b: "x", c: 5 }, ["a", "b"]), data.differs)
    }

    function test_sourceText_data() {
        return [
            { tag: "from the project", record: { source: 0, created: 0 }, text: "Da progetto" },
            { tag: "changed", record: { source: 2, created: 0 }, text: "Modificato" },
            { tag: "made on the device whatever its source", record: { source: 2, created: 1 }, text: "Nuovo" },
            { tag: "a source past the list", record: { source: 5, created: 0 }, text: "" },
            { tag: "a negative source", record: { source: -1, created: 0 }, text: "" }
        ]
    }
    function test_sourceText(data) {
        compare(Survey.sourceText(data.record, sources), data.text)
    }

    function test_projectReadOnly_data() {
        return [
            { tag: "editable", flag: false, editMode: 0, obsolete: false, readOnly: false },
            { tag: "the home screen's flag", flag: true, editMode: 0, obsolete: false, readOnly: true },
            { tag: "the project's edit mode", flag: false, editMode: 1, obsolete: false, readOnly: true },
            { tag: "another edit mode", flag: false, editMode: 2, obsolete: false, readOnly: false },
            { tag: "an obsolete version", flag: false, editMode: 0, obsolete: true, readOnly: true }
        ]
    }
    function test_projectReadOnly(data) {
        var db = {
            getCurrentEditMode: function () { return data.editMode },
            getIsObsolete: function () { return data.obsolete }
        }
        compare(Survey.projectReadOnly(data.flag, db), data.readOnly)
    }
}
