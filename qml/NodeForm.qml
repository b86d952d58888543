import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"
import "kelto/kpxcomponents"

// The record card of one network node: its attributes, the fields that its type asks for, the save
// and upload mark when the surveyor leaves it or goes to its photos, and the delete through the map.
Page {
    id: nodeForm
    objectName: "nodeForm"
    title: "Nodo" + ": " + nodeCode

    // Read by the root window.
    property bool hasOption: true
    property bool hasOptionIcon: true
    property string titleIcon: "assets/svg/camera-solid.svg"

    property string nodeCode: ""
    property bool someChanges: false
    property bool confirmChanges: false
    property bool deletedNtt: false
    property var theGis: null
    property int curNodeType: 0

    // The node as read, and the rows that showed its stored values.
    property var loaded: emptyNode()
    property var loadedRows: ({})
    property bool found: false
    // Edits count only once the record is shown.
    property bool loading: true
    property bool readOnly: false
    property int selectedSchema: 0

    property var nodeTypes: []
    property var owners: []

    readonly property bool isAnnotation: curNodeType === 0 || curNodeType === 20
    readonly property bool isBuilding: curNodeType === 18
    readonly property bool showAperto: curNodeType === 21
    readonly property bool hasDimensions: curNodeType >= 1 && curNodeType <= 4
    readonly property bool dimensionsMandatory: curNodeType === 2 || curNodeType === 3
    readonly property bool showOwner: false
    readonly property bool showUtilizzab: false

    readonly property string msgTitle: "Lavorazione"
    readonly property string msgHead: "Impossibile continuare\n"

    // The values compared with the stored ones to tell whether the record changed.
    readonly property var comparedKeys: ["node_type", "prop", "node_schema", "ziv_type", "lunghezza_cm",
        "altezza_cm", "profondita_cm", "diameter_cm", "obstructed", "notes", "nome", "indirizzo", "civico",
        "notes_on_map", "aperto", "utilizzab", "stato"]

    // ---------------------------------------------------------------- root window contract

    function setGeneralMap(map) {
        theGis = map
    }

    function loadData() {
        loading = true
        readOnly = projectReadOnly()
        var node = dizDb.getNodeDetail(nodeCode)
        found = node.pkid !== undefined
        loaded = found ? node : emptyNode()
        curNodeType = loaded.node_type

        var rows = {}
        rows.node_type = rowOf(nodeTypes, loaded.node_type)
        typeBox.currentIndex = rows.node_type
        rows.prop = rowOf(owners, loaded.prop)
        ownerBox.currentIndex = rows.prop
        rows.aperto = showIndex(apertoBox, loaded.aperto)
        rows.utilizzab = showIndex(utilizzabBox, loaded.utilizzab)
        loadedRows = rows
        showIndex(zivBox, loaded.ziv_type)

        sourceLabel.text = sourceText(loaded)
        selectedSchema = loaded.node_schema
        lunghezzaField.text = shownNumber(loaded.lunghezza_cm)
        altezzaField.text = shownNumber(loaded.altezza_cm)
        profonditaField.text = shownNumber(loaded.profondita_cm)
        diameterField.text = String(loaded.diameter_cm)
        obstructedBox.checked = loaded.obstructed === 1
        notesOnMapBox.checked = loaded.notes_on_map === 1
        notesField.text = loaded.notes
        nomeField.text = loaded.nome
        indirizzoField.text = loaded.indirizzo
        civicoField.text = loaded.civico
        statoField.text = loaded.stato
        loading = false
        someChanges = false
    }

    function saveData() {
        if (!saveDataInternal())
            return false
        if (diasableFormChecks || deletedNtt || !found || projectReadOnly())
            return true
        if (!isAnnotation && !isBuilding && loaded.source > 0 && dizDb.countNodePhotos(nodeCode) === 0) {
            refuse("Devi fotografare il nodo")
            return false
        }
        return true
    }

    // The header's camera button: the node's photos, after saving what changed.
    function openOptions() {
        if (someChanges && !projectReadOnly()) {
            if (confirmChanges || loaded.source > 0) {
                if (!saveDataInternal())
                    return
            } else {
                saveQuestion.displayDlg("Salvataggio", "Nodo da progetto modificato\nSalvo?", true,
                                        "confirmChanges")
                return
            }
        }
        dizDb.setCurrentPhotoMode(1)
        pushStackView("kelto/PhotosListForm.qml")
    }

    // ---------------------------------------------------------------- helpers

    function emptyNode() {
        return { node_type: 0, node_schema: 0, lunghezza_cm: 0, altezza_cm: 0, profondita_cm: 0,
                 diameter_cm: 0, obstructed: 0, notes: "", nome: "", indirizzo: "", civico: "",
                 ziv_type: 0, photo_ok: 0, notes_on_map: 0, num_tubi: 0, aperto: 0, utilizzab: 0,
                 stato: "", prop: 0, dim_poz: "", source: 0, created: 0 }
    }

    // Read-only by the home screen's decision, the project's edit mode or an obsolete version.
    function projectReadOnly() {
        return prjIsReadOnly === true || dizDb.getCurrentEditMode() === 1 || dizDb.getIsObsolete()
    }

    function refuse(reason) {
        msgDlg.displayDlg(msgTitle, msgHead + reason, false, "")
    }

    function sourceText(node) {
        if (node.created === 1)
            return modelSource.get(4).text
        return node.source >= 0 && node.source < modelSource.count ? modelSource.get(node.source).text : ""
    }

    // The row whose pkid is the value; else the first row with pkid 0; else the first row.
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

    // Selects the row of a stored row index; a value outside the list selects nothing.
    function showIndex(combo, value) {
        combo.currentIndex = value >= 0 && value < combo.count ? value : -1
        return combo.currentIndex
    }

    function shownNumber(value) {
        return value > 0 ? String(value) : ""
    }

    // The leading integer of a text, 0 when it has none.
    function numberOf(text) {
        var match = /^\s*([+-]?\d+)/.exec(text)
        if (!match)
            return 0
        return Math.max(-2147483648, Math.min(2147483647, parseInt(match[1], 10)))
    }

    // A control that still shows what the load showed keeps the stored value, so a value the form
    // cannot show (a type missing from the lookup list, a negative size) is never overwritten.
    function numberValue(field, key) {
        return field.text === shownNumber(loaded[key]) ? loaded[key] : numberOf(field.text)
    }
    function checkValue(box, key) {
        return box.checked === (loaded[key] === 1) ? loaded[key] : (box.checked ? 1 : 0)
    }
    function pkidValue(combo, rows, key) {
        var row = combo.currentIndex
        return row === loadedRows[key] || row < 0 || row >= rows.length ? loaded[key] : rows[row].pkid
    }
    function indexValue(combo, key) {
        return combo.currentIndex === loadedRows[key] ? loaded[key] : combo.currentIndex
    }

    function collect() {
        return {
            node_type: pkidValue(typeBox, nodeTypes, "node_type"),
            prop: pkidValue(ownerBox, owners, "prop"),
            node_schema: selectedSchema,
            ziv_type: loaded.ziv_type,
            lunghezza_cm: numberValue(lunghezzaField, "lunghezza_cm"),
            altezza_cm: numberValue(altezzaField, "altezza_cm"),
            profondita_cm: numberValue(profonditaField, "profondita_cm"),
            diameter_cm: loaded.diameter_cm,
            obstructed: checkValue(obstructedBox, "obstructed"),
            notes: notesField.text,
            nome: nomeField.text,
            indirizzo: indirizzoField.text,
            civico: civicoField.text,
            notes_on_map: checkValue(notesOnMapBox, "notes_on_map"),
            aperto: indexValue(apertoBox, "aperto"),
            utilizzab: indexValue(utilizzabBox, "utilizzab"),
            stato: loaded.stato
        }
    }

    function differs(values) {
        for (var i = 0; i < comparedKeys.length; ++i) {
            if (values[comparedKeys[i]] !== loaded[comparedKeys[i]])
                return true
        }
        return false
    }

    // The mandatory fields, while the root window asks for them.
    function checkFields(values) {
        if (diasableFormChecks)
            return true
        var reason = ""
        if (showOwner && values.prop === 0)
            reason = "Devi selezionare il proprietario"
        else if (values.node_type === 0)
            reason = "Devi selezionare il tipo"
        else if (showAperto && values.aperto === 0)
            reason = "Devi selezionare [Aperto ?]"
        else if (dimensionsMandatory && (values.lunghezza_cm <= 0 || values.altezza_cm <= 0))
            reason = "Devi completare [Dim. poz. (cm)]"
        else if (showUtilizzab && values.utilizzab === 0)
            reason = "Devi selezionare [Utilizzabile ?]"
        if (reason === "")
            return true
        refuse(reason)
        return false
    }

    // Saves what changed and marks the node for upload; false keeps the form open.
    function saveDataInternal() {
        if (projectReadOnly() || deletedNtt || !found)
            return true
        var values = collect()
        var changed = differs(values)
        if (!showAperto)
            values.aperto = 0
        if (!showUtilizzab)
            values.utilizzab = 0
        if (!showOwner)
            values.prop = 0
        if (values.notes === "")
            values.notes_on_map = 0
        if (!changed && loaded.source === 0)
            return true
        if (!checkFields(values))
            return false
        if (!changed)
            return true
        // The photo flag and the stored dimensions text belong to other screens: written back as read.
        var saved = dizDb.saveNode(nodeCode, values.node_type, values.node_schema, values.lunghezza_cm,
                                   values.altezza_cm, values.profondita_cm, values.diameter_cm,
                                   values.obstructed, values.notes, values.nome, values.indirizzo,
                                   values.civico, -1, values.ziv_type, loaded.photo_ok, values.notes_on_map,
                                   values.aperto, values.utilizzab, values.stato, values.prop, loaded.dim_poz)
        if (!saved || !dizDb.markToUpdate(nodeCode, "nodes")) {
            refuse("Errore interno")
            return false
        }
        loadData()
        dizEvents.fireGisReload()
        return true
    }

    function deleteNode() {
        if (projectReadOnly()) {
            refuse("Il progetto è in sola lettura")
            return
        }
        var answer = theGis ? theGis.nodesDelete(dizDb.getNttId(0, nodeCode)) : "KO"
        if (answer === "NOT_CREATED") {
            refuse("Il nodo selezionato è già stato inviato al server")
        } else if (answer === "LINKED") {
            refuse("Il nodo selezionato è inizio o fine di una tratta")
        } else if (answer === "KO") {
            refuse("Errore interno")
        } else {
            deletedNtt = true
            popStackView()
        }
    }

    function edited() {
        if (!loading)
            someChanges = true
    }

    Component.onCompleted: {
        nodeTypes = dizDb.decoGet("DECO_NODE_TYPES")
        owners = dizDb.decoGet("DECO_ROUTE_PROP")
        nodeCode = dizDb.getCurrentNode()
        loadData()
    }

    ModelSource {
        id: modelSource
    }

    ModelYesNo {
        id: modelYesNo
    }

    CompGenericDialog {
        id: saveQuestion
        objectName: "saveQuestion"
        anchors.centerIn: Overlay.overlay

        onExitWithYes: {
            if (operation !== "confirmChanges")
                return
            confirmChanges = saveDataInternal()
            if (confirmChanges)
                openOptions()
        }
    }

    // ---------------------------------------------------------------- fields

    component FieldLabel: Label {
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
    }

    Flickable {
        anchors.fill: parent
        contentHeight: fields.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: fields
            objectName: "nodeFields"
            x: 20
            y: 20
            width: parent.width - 40
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            enabled: !readOnly

            FieldLabel {
                text: "Num UI"
                visible: isBuilding
            }
            CompTextCP {
                id: nomeField
                objectName: "fieldNome"
                visible: isBuilding
                Layout.fillWidth: true
                onTextChanged: edited()
            }

            FieldLabel {
                text: "Proprietario"
                font.bold: true
                visible: showOwner
            }
            ComboBox {
                id: ownerBox
                objectName: "boxOwner"
                visible: showOwner
                model: owners
                textRole: "descr"
                Layout.fillWidth: true
                onCurrentIndexChanged: edited()
            }

            FieldLabel {
                text: "Tipo"
                font.bold: true
            }
            ComboBox {
                id: typeBox
                objectName: "boxType"
                model: nodeTypes
                textRole: "descr"
                Layout.fillWidth: true
                onCurrentIndexChanged: {
                    if (loading)
                        return
                    someChanges = true
                    // The flags follow the type that will be saved; a row without a type keeps them.
                    if (currentIndex === loadedRows.node_type)
                        curNodeType = loaded.node_type
                    else if (currentIndex >= 0 && nodeTypes[currentIndex].pkid !== 0)
                        curNodeType = nodeTypes[currentIndex].pkid
                }
            }

            FieldLabel {
                text: "Tipo ZIV"
                visible: false
            }
            ComboBox {
                id: zivBox
                objectName: "boxZiv"
                visible: false
                model: ["NON DEFINITO", "Pozzetto ZIV", "Cameretta ZIV"]
                Layout.fillWidth: true
            }

            FieldLabel {
                text: "Aperto ?"
                font.bold: true
                visible: showAperto
            }
            ComboBox {
                id: apertoBox
                objectName: "boxAperto"
                visible: showAperto
                model: modelYesNo
                textRole: "text"
                Layout.fillWidth: true
                onCurrentIndexChanged: edited()
            }

            FieldLabel {
                text: "Utilizzabile ?"
                font.bold: true
                visible: showUtilizzab
            }
            ComboBox {
                id: utilizzabBox
                objectName: "boxUtilizzab"
                visible: showUtilizzab
                model: modelYesNo
                textRole: "text"
                Layout.fillWidth: true
                onCurrentIndexChanged: edited()
            }

            FieldLabel {
                text: "Indirizzo"
                visible: !isAnnotation
            }
            RowLayout {
                objectName: "addressRow"
                visible: !isAnnotation
                Layout.fillWidth: true
                CompTextCP {
                    id: indirizzoField
                    objectName: "fieldIndirizzo"
                    placeholderText: "Indirizzo"
                    Layout.fillWidth: true
                    onTextChanged: edited()
                }
                CompTextCP {
                    id: civicoField
                    objectName: "fieldCivico"
                    placeholderText: "Num"
                    Layout.preferredWidth: 120
                    onTextChanged: edited()
                }
            }

            FieldLabel {
                text: "Stato"
                font.bold: true
                visible: false
            }
            CompTextCP {
                id: statoField
                objectName: "fieldStato"
                visible: false
                Layout.fillWidth: true
            }

            FieldLabel {
                text: "Schema"
                visible: hasDimensions
            }
            Row {
                objectName: "schemaRow"
                visible: hasDimensions
                spacing: 6
                Repeater {
                    model: 5
                    Rectangle {
                        objectName: "schema" + index
                        width: 52
                        height: 52
                        color: "transparent"
                        border.color: "black"
                        border.width: selectedSchema === index ? 2 : 0
                        Image {
                            anchors.centerIn: parent
                            source: "kelto/assets/icons/nodo/schema" + index + "_small.png"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (selectedSchema !== index) {
                                    selectedSchema = index
                                    someChanges = true
                                }
                            }
                        }
                    }
                }
            }

            FieldLabel {
                objectName: "labelDimPoz"
                text: "Dim. poz. (cm)"
                font.bold: dimensionsMandatory
                visible: hasDimensions
            }
            RowLayout {
                visible: hasDimensions
                TextField {
                    id: lunghezzaField
                    objectName: "fieldLunghezza"
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.preferredWidth: 100
                    onTextChanged: edited()
                }
                Label {
                    text: "  X  "
                }
                TextField {
                    id: altezzaField
                    objectName: "fieldAltezza"
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.preferredWidth: 100
                    onTextChanged: edited()
                }
            }

            FieldLabel {
                text: "Profondità (cm)"
                visible: hasDimensions
            }
            TextField {
                id: profonditaField
                objectName: "fieldProfondita"
                visible: hasDimensions
                inputMethodHints: Qt.ImhDigitsOnly
                Layout.preferredWidth: 100
                onTextChanged: edited()
            }

            Item {
                visible: hasDimensions
                width: 1
                height: 1
            }
            CheckBox {
                id: obstructedBox
                objectName: "checkObstructed"
                text: "Rilevata ostruzione"
                visible: hasDimensions
                onCheckedChanged: edited()
            }

            FieldLabel {
                text: "Diam cavidotto (cm)"
                visible: false
            }
            TextField {
                id: diameterField
                objectName: "fieldDiameter"
                visible: false
            }

            Item {
                visible: notesField.text !== ""
                width: 1
                height: 1
            }
            CheckBox {
                id: notesOnMapBox
                objectName: "checkNotesOnMap"
                text: "Note visibili su mappa"
                visible: notesField.text !== ""
                onCheckedChanged: edited()
            }

            FieldLabel {
                text: "Note"
            }
            CompTextCP {
                id: notesField
                objectName: "fieldNotes"
                Layout.fillWidth: true
                onTextChanged: edited()
            }
        }
    }

    // ---------------------------------------------------------------- bottom tool bar

    footer: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12

            Label {
                id: sourceLabel
                objectName: "sourceLabel"
                color: "white"
                font.pointSize: 12
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "btnUndo"
                icon.source: "assets/svg/undo-solid.svg"
                icon.color: "white"
                enabled: someChanges
                ToolTip.text: "Annulla modifiche"
                ToolTip.visible: hovered
                onClicked: loadData()
            }
            ToolButton {
                objectName: "btnDelete"
                icon.source: "assets/svg/trash-alt-regular.svg"
                icon.color: "white"
                ToolTip.text: "Cancella scheda"
                ToolTip.visible: hovered
                onClicked: deleteNode()
            }
        }
    }
}
