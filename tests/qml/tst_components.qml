import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2

Item {
    id: root
    width: 800
    height: 600

    function make(testCase, url, props) {
        var component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            console.warn(component.errorString())
        return testCase.createTemporaryObject(component, root, props || {})
    }

    SignalSpy {
        id: yesSpy
        signalName: "exitWithYes"
    }
    SignalSpy {
        id: noSpy
        signalName: "exitWithNo"
    }
    SignalSpy {
        id: modifiedSpy
        signalName: "modified"
    }

    TestCase {
        id: fontCase
        name: "IconFontComponent"
        when: windowShown

        function test_loadsTheFontAndNamesGlyphs() {
            var awesome = make(fontCase, "qrc:/kelto/font-awesome-qml/FontAwesome.qml",
                               { resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf" })
            verify(awesome)
            tryCompare(awesome, "loaded", true, untilTestLimit)
            compare(awesome.family, "FontAwesome")
            compare(awesome.icons.fa_bars, "\uf0c9")
            compare(awesome.icons.fa_chevron_left, "\uf053")
        }

        function test_missingFileIsNotLoaded() {
            var awesome = make(fontCase, "qrc:/kelto/font-awesome-qml/FontAwesome.qml",
                               { resource: "qrc:/kelto/font-awesome-qml/missing.ttf" })
            verify(awesome)
            // Its font loader gives up on the missing file.
            var loader = null
            for (var i = 0; i < awesome.resources.length; ++i) {
                if (awesome.resources[i].status !== undefined)
                    loader = awesome.resources[i]
            }
            verify(loader)
            tryCompare(loader, "status", FontLoader.Error, untilTestLimit)
            compare(awesome.loaded, false)
        }
    }

    TestCase {
        id: dialogCase
        name: "CompGenericDialog"
        when: windowShown

        function init() {
            yesSpy.clear()
            noSpy.clear()
        }

        function test_emptyTitleAndText() {
            var dlg = make(dialogCase, "qrc:/kelto/kpxcomponents/CompGenericDialog.qml")
            dlg.displayDlg("", "", false, "")
            tryCompare(dlg, "opened", true, untilTestLimit)
            compare(dlg.title, "About dialog")
            var text = findChild(dlg.contentItem, "dlgMessage").text
            compare(text.split("\n").length, 3)
            compare(dlg.myFontSize, 14)
            compare(findChild(dlg.footer, "dlgYes").visible, false)
        }

        function test_questionAnswers_data() {
            return [
                { tag: "SI", button: "dlgYes", yes: 1, no: 0 },
                { tag: "NO", button: "dlgNo", yes: 0, no: 1 }
            ]
        }

        function test_questionAnswers(data) {
            var dlg = make(dialogCase, "qrc:/kelto/kpxcomponents/CompGenericDialog.qml")
            yesSpy.target = dlg
            noSpy.target = dlg
            dlg.displayDlg("Cambio server", "Ok?", true, "switchSrvTest")
            tryCompare(dlg, "opened", true, untilTestLimit)
            compare(dlg.myFontSize, 12)
            compare(dlg.operation, "switchSrvTest")
            compare(findChild(dlg.contentItem, "dlgMessage").text, "Ok?")
            var button = findChild(dlg.footer, data.button)
            verify(button.visible)
            compare(button.text, data.tag)
            mouseClick(button)
            compare(yesSpy.count, data.yes)
            compare(noSpy.count, data.no)
            tryCompare(dlg, "visible", false, untilTestLimit)
        }

        function test_refillWhileOpen() {
            var dlg = make(dialogCase, "qrc:/kelto/kpxcomponents/CompGenericDialog.qml")
            dlg.displayDlg("Uno", "primo", true, "a")
            tryCompare(dlg, "opened", true, untilTestLimit)
            dlg.displayDlg("Due", "secondo", false, "b")
            compare(dlg.title, "Due")
            compare(dlg.operation, "b")
            compare(dlg.withYn, false)
            compare(findChild(dlg.contentItem, "dlgMessage").text, "secondo")
            verify(dlg.visible)
        }
    }

    TestCase {
        id: textCase
        name: "CompTextCP"
        when: windowShown

        function menuItem(field, name) {
            var button = findChild(field, "cpMenuButton")
            mouseClick(button)
            var menu = findChild(field, "cpMenu")
            tryCompare(menu, "opened", true, untilTestLimit)
            for (var i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).objectName === name)
                    return menu.itemAt(i)
            }
            return null
        }

        function test_menuEnabling_data() {
            return [
                { tag: "copy on empty text", text: "", enabled: true, item: "cpCopy", expected: false },
                { tag: "copy with text", text: "N_1", enabled: true, item: "cpCopy", expected: true },
                { tag: "copy on disabled field with text", text: "N_1", enabled: false, item: "cpCopy", expected: true },
                { tag: "cut on disabled field", text: "N_1", enabled: false, item: "cpCut", expected: false },
                { tag: "paste on disabled field", text: "", enabled: false, item: "cpPaste", expected: false },
                { tag: "clear on enabled field", text: "", enabled: true, item: "cpClear", expected: true }
            ]
        }

        function test_menuEnabling(data) {
            var field = make(textCase, "qrc:/kelto/kpxcomponents/CompTextCP.qml", { text: data.text })
            field.enabled = data.enabled
            if (!data.enabled) {
                // A disabled item takes no clicks: check the entries' bindings directly.
                var menu = findChild(field, "cpMenu")
                for (var i = 0; i < menu.count; ++i) {
                    if (menu.itemAt(i).objectName === data.item)
                        compare(menu.itemAt(i).enabled, data.expected)
                }
                return
            }
            compare(menuItem(field, data.item).enabled, data.expected)
        }

        function test_cutThenPasteRestoresText() {
            var field = make(textCase, "qrc:/kelto/kpxcomponents/CompTextCP.qml", { text: "P_12" })
            menuItem(field, "cpCut").triggered()
            compare(field.text, "")
            menuItem(field, "cpPaste").triggered()
            compare(field.text, "P_12")
            field.text = "vecchio"
            menuItem(field, "cpClearPaste").triggered()
            compare(field.text, "P_12")
            menuItem(field, "cpClear").triggered()
            compare(field.text, "")
        }

        function test_naturalSize() {
            var field = make(textCase, "qrc:/kelto/kpxcomponents/CompTextCP.qml")
            var inner = findChild(field, "cpField")
            var button = findChild(field, "cpMenuButton")
            compare(field.implicitWidth, inner.implicitWidth + button.implicitWidth + 5)
            compare(field.implicitHeight, Math.max(inner.implicitHeight, button.implicitHeight))
        }
    }

    TestCase {
        id: pipeCase
        name: "CavidottoOccupazioneWO"
        when: windowShown

        function test_initCavi_data() {
            return [
                { tag: "listed diameter", first: null, diam: 63, occ: 35, shown: "63mm", value: 63 },
                { tag: "unlisted on a fresh row keeps the value", first: null, diam: 75, occ: 10, shown: "N.D.", value: 75 },
                { tag: "unlisted after a listed one becomes 0", first: 63, diam: 75, occ: 0, shown: "N.D.", value: 0 },
                { tag: "largest", first: null, diam: 180, occ: 100, shown: "180mm", value: 180 }
            ]
        }

        function test_initCavi(data) {
            var pipe = make(pipeCase, "qrc:/kelto/kpxcomponents/CavidottoOccupazioneWO.qml")
            if (data.first !== null)
                pipe.initCavi(data.first, 5)
            modifiedSpy.target = pipe
            modifiedSpy.clear()
            pipe.initCavi(data.diam, data.occ)
            compare(findChild(pipe, "pipeDiameter").currentText, data.shown)
            compare(pipe.diameter_mm, data.value)
            compare(pipe.occupaz, data.occ)
            compare(findChild(pipe, "pipePercent").text, data.occ + "%")
            verify(modifiedSpy.count > 0)
        }

        function test_sliderSnapsToSteps() {
            var pipe = make(pipeCase, "qrc:/kelto/kpxcomponents/CavidottoOccupazioneWO.qml")
            var slider = findChild(pipe, "pipeOccupation")
            var fractions = [0.13, 0.37, 0.61, 0.88]
            for (var i = 0; i < fractions.length; ++i) {
                mouseClick(slider, slider.leftPadding + slider.availableWidth * fractions[i], slider.height / 2)
                verify(pipe.occupaz > 0)
                compare(pipe.occupaz % 5, 0)
                compare(slider.value, pipe.occupaz)
            }
        }

        function test_comboChoiceSetsDiameter() {
            var pipe = make(pipeCase, "qrc:/kelto/kpxcomponents/CavidottoOccupazioneWO.qml")
            var combo = findChild(pipe, "pipeDiameter")
            modifiedSpy.target = pipe
            modifiedSpy.clear()
            combo.currentIndex = 5
            compare(pipe.diameter_mm, 100)
            compare(modifiedSpy.count, 1)
        }
    }
}
