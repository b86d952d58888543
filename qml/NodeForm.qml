import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import KpxApp 1.0
import "kelto"
import "kelto/kpxcomponents"

// The record card of one network node: its attributes, the fields that its type asks for, the save
// and upload mark when the surveyor leaves it or goes to its photos, and the delete through the map.
SurveyForm {
    id: nodeForm
    objectName: "nodeForm"
    title: "Nodo" + ": " + nodeCode
    fieldsObjectName: "nodeFields"

    property string nodeCode: ""
    property int curNodeType: 0
    property int selectedSchema: 0

    property var nodeTypes: []
    property var owners: []

    readonly property bool isAnnotation: curNodeType === SurveyCodes.NodeUndefined || curNodeType === SurveyCodes.NodeAnnotation
    readonly property bool isBuilding: curNodeType === SurveyCodes.NodeBuilding
    readonly property bool showAperto: curNodeType === SurveyCodes.NodeOpenable
    readonly property bool hasDimensions: curNodeType >= 1 && curNodeType <= 4
    readonly property bool dimensionsMandatory: curNodeType === SurveyCodes.NodeManholeWithMarker || curNodeType === SurveyCodes.NodeManholeOther
    readonly property bool showOwner: false
    readonly property bool showUtilizzab: false

    loaded: emptyNode()
    comparedKeys: ["node_type", "prop", "node_schema", "ziv_type", "lunghezza_cm", "altezza_cm",
        "profondita_cm", "diameter_cm", "obstructed", "notes", "nome", "indirizzo", "civico", "notes_on_map",
        "aperto", "utilizzab", "stato"]
    photoMode: SurveyCodes.PhotoModeNode
    changedQuestion: "Nodo da progetto modificato\nSalvo?"
    noPhotoReason: "Devi fotografare il nodo"
    photoRequired: !isAnnotation && !isBuilding
    deleteRefusals: ({
        "NOT_CREATED": "Il nodo selezionato è già stato inviato al server",
        "LINKED": "Il nodo selezionato è inizio o fine di una tratta"
    })

    // ---------------------------------------------------------------- root window contract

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

    // ---------------------------------------------------------------- helpers

    function emptyNode() {
        return { node_type: 0, node_schema: 0, lunghezza_cm: 0, altezza_cm: 0, profondita_cm: 0,
                 diameter_cm: 0, obstructed: 0, notes: "", nome: "", indirizzo: "", civico: "",
                 ziv_type: 0, photo_ok: 0, notes_on_map: 0, num_tubi: 0, aperto: 0, utilizzab: 0,
                 stato: "", prop: 0, dim_poz: "", source: 0, created: 0 }
    }

    function photoCount() {
        return dizDb.countNodePhotos(nodeCode)
    }

    function removeFromMap(map) {
        return map.nodesDelete(dizDb.getNttId(SurveyCodes.TableNodes, nodeCode))
    }

    // Sizes of 0 or less show as an empty field.
    function shownNumber(value) {
        return value > 0 ? String(value) : ""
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

    // The mandatory fields, while the root window asks for them.
    function checkFields(values) {
        if (shell.diasableFormChecks)
            return true
        var reason = ""
        if (showOwner && values.prop === 0)
            reason = "Devi selezionare il proprietario"
        else if (values.node_type === SurveyCodes.NodeUndefined)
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

    Component.onCompleted: {
        nodeTypes = dizDb.decoGet("DECO_NODE_TYPES")
        owners = dizDb.decoGet("DECO_ROUTE_PROP")
        nodeCode = dizDb.getCurrentNode()
        loadData()
    }

    ModelYesNo {
        id: modelYesNo
    }

    // ---------------------------------------------------------------- fields

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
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

    CompFieldLabel {
        text: "Note"
    }
    CompTextCP {
        id: notesField
        objectName: "fieldNotes"
        Layout.fillWidth: true
        onTextChanged: edited()
    }
}
