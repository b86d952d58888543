import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "ListedTime.js" as ListedTime

// The administrator picks a project of the server, by region, province and state, to edit it or to
// mark it closed.
Page {
    id: chooseForm
    objectName: "projectManageChooseForm"
    title: "Progetto - seleziona"

    property bool hasOption: false
    // The listed projects, in the server's order.
    property var projects: []

    readonly property var selected: projectBox.currentIndex >= 0 && projectBox.currentIndex < projects.length
                                    ? projects[projectBox.currentIndex] : null

    // ---------------------------------------------------------------- root window contract

    // Back from the project's editor: what it changed shows in the list.
    function loadData() {
        loadProjects()
    }

    // ---------------------------------------------------------------- lists

    function statusText(project) {
        return project.status_d !== undefined ? project.status_d : ""
    }

    function fillRegions() {
        regionModel.clear()
        var rows = dizDb.getRegioni(true)
        for (var i = 0; i < rows.length; ++i)
            regionModel.append(rows[i])
        regionBox.currentIndex = regionModel.count > 0 ? 0 : -1
        fillProvinces()
    }

    function fillProvinces() {
        provinceModel.clear()
        if (regionBox.currentIndex >= 0) {
            var rows = dizDb.getProvince(regionModel.get(regionBox.currentIndex).pkid, true, true)
            for (var i = 0; i < rows.length; ++i)
                provinceModel.append(rows[i])
        }
        provinceBox.currentIndex = provinceModel.count > 0 ? 0 : -1
        loadProjects()
    }

    function loadProjects() {
        var previous = selected ? selected.pkid : -1
        var region = regionBox.currentIndex >= 0 ? regionModel.get(regionBox.currentIndex).pkid : 0
        var province = provinceBox.currentIndex >= 0 ? provinceModel.get(provinceBox.currentIndex).pkid : 0
        var rows = dizServices.getProjects(region, province, statusBox.currentIndex - 1)
        var texts = []
        var row = rows.length > 0 ? 0 : -1
        for (var i = 0; i < rows.length; ++i) {
            rows[i].descrext = rows[i].descr + " (" + ListedTime.shortText(rows[i].dt_load) + ") - " + statusText(rows[i])
            texts.push(rows[i].descrext)
            if (rows[i].pkid === previous)
                row = i
        }
        projects = rows
        projectBox.model = texts
        projectBox.currentIndex = row
    }

    // ---------------------------------------------------------------- actions

    function manage() {
        if (!selected)
            return
        dizDb.setCurrentNetProjectToManage(selected.pkid)
        dizEvents.fireOpenManageProject()
    }

    function closeSelected() {
        if (!selected || selected.status === 2)
            return
        dizServices.closeProject(selected.pkid)
        loadProjects()
    }

    Component.onCompleted: {
        dizServices.syncDecodes()
        fillRegions()
    }

    ListModel {
        id: regionModel
    }
    ListModel {
        id: provinceModel
    }

    // A round icon button with its text beside it.
    component ActionRow: RowLayout {
        property string glyph
        property alias label: caption.text
        property alias buttonEnabled: button.enabled
        signal clicked()

        spacing: 16

        RoundButton {
            id: button
            objectName: parent.objectName + "Button"
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            font.family: awesome.family
            font.pixelSize: 24
            text: awesome.loaded ? parent.glyph : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                radius: width / 2
                color: !parent.enabled ? "#bdbdbd" : parent.down ? Qt.darker(Material.primary, 1.3)
                                                                 : Material.primary
            }
            onClicked: parent.clicked()
        }
        Label {
            id: caption
            objectName: parent.objectName + "Label"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 40
        clip: true

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10

            Label {
                text: "Regione / Provincia"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ComboBox {
                    id: regionBox
                    objectName: "boxRegion"
                    Layout.fillWidth: true
                    model: regionModel
                    textRole: "deno"
                    onActivated: fillProvinces()
                }
                ComboBox {
                    id: provinceBox
                    objectName: "boxProvince"
                    Layout.fillWidth: true
                    model: provinceModel
                    textRole: "deno"
                    onActivated: loadProjects()
                }
            }

            Label {
                text: "Progetto da gestire"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ComboBox {
                    id: projectBox
                    objectName: "boxProject"
                    Layout.fillWidth: true
                }
                RoundButton {
                    objectName: "btnReload"
                    font.family: awesome.family
                    text: awesome.loaded ? awesome.icons.fa_refresh : ""
                    onClicked: loadProjects()
                }
            }

            ComboBox {
                id: statusBox
                objectName: "boxStatus"
                Layout.fillWidth: true
                model: ["<Opzionale, stato progetti>", "Progetti in lavorazione", "Progetti lavorati",
                    "Progetti chiusi"]
                onActivated: loadProjects()
            }

            Rectangle {
                Layout.fillWidth: true
                height: 4
                color: Material.accent
            }

            ActionRow {
                objectName: "rowManage"
                glyph: awesome.icons.fa_list_alt
                label: "Gestisci progetto"
                // Without a project there is nothing to manage.
                buttonEnabled: selected !== null
                onClicked: manage()
            }
            ActionRow {
                objectName: "rowClose"
                glyph: awesome.icons.fa_check
                label: selected ? "Marca il progetto come <b>CHIUSO</b> ora è <b>" + statusText(selected) + "</b>"
                                : "Marca il progetto come <b>CHIUSO</b>"
                buttonEnabled: projects.length > 0
                onClicked: closeSelected()
            }
        }
    }
}
