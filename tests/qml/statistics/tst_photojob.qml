import QtQuick 2.12
import QtTest 1.2
import "qrc:/kelto/font-awesome-qml"

// The export page driving the photo download job, against a stand-in of the service's job
// operations: the real data model prepares the photo folder, the stand-in counts the steps,
// records each step asked for and answers the job's success.
Item {
    id: root
    width: 800
    height: 800

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    // Found by the pages made here before the context object of the same name.
    QtObject {
        id: dizServices
        signal downloadEvent(string displayText)
        signal downloadNext()
        property int steps: 3
        property bool success: true
        property var asked: []
        function downloadReport(what) { return false }
        function downloadPhotosCount() { return steps }
        function downloadPhotosDo(step) {
            asked = asked.concat([step])
            downloadEvent(step === 0 ? "Contatto il server" : "Download photo " + step)
        }
        function getSyncCanGo() { return success }
    }

    TestCase {
        id: jobCase
        name: "PhotoDownloadJob"
        when: windowShown

        property var page: null

        function init() {
            dizServices.asked = []
            var component = Qt.createComponent("qrc:/StatisticsDownloadForm.qml")
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            page.chooseFolder(testHelper.fileUrl(testHelper.newFolder()))
            findChild(page, "subdirCheck").checked = false
            findChild(page, "formatBox").currentIndex = 2
        }

        function test_stepsToTheEnd_data() {
            return [
                { tag: "success", success: true, outcome: "Completato con successo" },
                { tag: "failure", success: false, outcome: "Errore download, riprovare" }
            ]
        }

        function test_stepsToTheEnd(data) {
            dizServices.success = data.success
            var start = findChild(page, "startButton")
            mouseClick(start)
            // Step 0 asked for, the page busy and its start refused until the end.
            compare(dizServices.asked, [0])
            compare(findChild(page, "outcomeLabel").text, "Contatto il server")
            compare(findChild(page, "progressBar").to, 3)
            compare(findChild(page, "busyIndicator").running, true)
            compare(start.enabled, false)
            dizServices.downloadNext()
            compare(page.curStep, 1)
            compare(findChild(page, "progressBar").value, 1)
            compare(findChild(page, "outcomeLabel").text, "Download photo 1")
            dizServices.downloadNext()
            compare(dizServices.asked, [0, 1, 2])
            dizServices.downloadNext()
            compare(dizServices.asked, [0, 1, 2])
            compare(findChild(page, "busyIndicator").running, false)
            compare(findChild(page, "outcomeLabel").text, data.outcome)
            compare(start.enabled, true)
        }

        function test_otherJobsIgnored() {
            // Without a photo job of its own the page leaves the service's signals alone.
            dizServices.downloadEvent("Scarico nodi")
            dizServices.downloadNext()
            compare(findChild(page, "outcomeLabel").text, "<Esito dell'operazione>")
            compare(page.curStep, 0)
        }
    }
}
