/*
 * Turns constant tables into the maps of legend and style entries, each entry stored under its own
 * value. Nodes and routes have several themes that take turns in one map: a load method sets the
 * theme number, empties the map, inserts the rows of its table and runs a finishing pass for what
 * the rows lack. That pass copies the notes column into every style, so the init methods, which
 * record the columns, have to run before a theme is switched. Photo and PNI entries have one fixed
 * set and get no such pass.
 */
#include "ThemeStore.h"

#include "SurveyCodes.h"

#include <QPixmap>

// The theme images are compiled into the store library; a static library needs
// its resources registered explicitly.
static void initThemeResources()
{
    // Qt requires this macro to be used outside any namespace, which is why the function is a
    // file-level static and not in the unnamed namespace below.
    Q_INIT_RESOURCE(themes);
}

namespace {

// Joined to a path only when finishNodeEntries loads a picture; the iconPath kept in an entry
// stays relative to it.
const QString kIconRoot = QStringLiteral(":/assets/temi/");

// A node type carries its own icon anchor because the icons do not all share one: two rows use 15,
// 10 and the others 10, 10.
struct NodeTypeRow
{
    int key;
    const char* name;
    const char* icon;
    int anchorX;
    int anchorY;
};

// Keys have to differ within a table, since QMap::insert replaces the entry already under a key
// and the later row would win. Icons may repeat: both the 76X40 manhole and the one with a marker
// use n_1.png.
const NodeTypeRow kNodeTypes[] = {
    {SurveyCodes::NodeManhole76x40, "POZZETTO 76X40", "nodi/type/n_1.png", 10, 10},
    {SurveyCodes::NodeManholeWithMarker, "POZZETTO GENERICO CON MARKER", "nodi/type/n_1.png", 10, 10},
    {SurveyCodes::NodeManholeOther, "POZZETTO ALTRI", "nodi/type/n_2.png", 10, 10},
    {SurveyCodes::NodeManhole125x80, "POZZETTO 125X80", "nodi/type/n_3.png", 15, 10},
    {SurveyCodes::NodeAerialPta, "PTA AEREO", "nodi/type/n_4.png", 10, 10},
    {SurveyCodes::NodeBuriedPta, "PTA INTERRATO", "nodi/type/n_5.png", 10, 10},
    {SurveyCodes::NodePole, "PALO", "nodi/type/n_6.png", 10, 10},
    {SurveyCodes::NodeCabinet, "ARMADIO TELECOM", "nodi/type/n_7.png", 10, 10},
    {SurveyCodes::NodeBts, "BTS", "nodi/type/n_8.png", 10, 10},
    {SurveyCodes::NodePacPal, "PAC PAL", "nodi/type/n_9.png", 10, 10},
    {SurveyCodes::NodeExchange, "CENTRALI TELECOM", "nodi/type/n_10.png", 10, 10},
    {SurveyCodes::NodePfs, "PFS", "nodi/type/n_11.png", 10, 10},
    {SurveyCodes::NodePfp, "PFP", "nodi/type/n_12.png", 10, 10},
    {SurveyCodes::NodePop, "POP", "nodi/type/n_13.png", 10, 10},
    {SurveyCodes::NodeBuilding, "EDIFICIO", "nodi/type/n_0.png", 10, 10},
    {SurveyCodes::NodePointOfInterest, "PUNTO DI INTERESSE", "nodi/type/n_0.png", 10, 10},
    {SurveyCodes::NodeAnnotation, "ANNOTAZIONE", "nodi/type/n_notes.png", 10, 10},
    {SurveyCodes::ThemeZivManhole, "Pozzetto ZIV", "nodi/type/n_ziv_p.png", 10, 10},
    {SurveyCodes::ThemeZivChamber, "Cameretta ZIV", "nodi/type/n_ziv_c.png", 15, 10},
};

// Has no anchor, unlike NodeTypeRow: finishNodeEntries gives these icons a common one.
struct LegendRow
{
    int key;
    const char* caption;
    const char* icon;
};

const LegendRow kNodeModes[] = {
    {SurveyCodes::ModeFromProject, "Da progetto", "nodi/modi/da_progetto.png"},
    {SurveyCodes::ModeChangedWithoutPhoto, "Modifica senza foto", "nodi/modi/modi_no_foto.png"},
    {SurveyCodes::ModeChangedWithPhoto, "Modifica con foto", "nodi/modi/modi_si_foto.png"},
};

// The colour parts are 0 to 255, as QColor expects. The pen width is absent because
// finishRouteEntries sets it for all routes.
struct RouteRow
{
    int key;
    const char* name;
    const char* icon;
    int r, g, b;
    Qt::PenStyle penStyle;
};

// Colour alone does not identify a type. The three trench rows share icon and colour and differ
// only in their text, while SegmentUndefined and SegmentMiniTrench are both 0, 0, 255 and are told
// apart by the dashed pen.
const RouteRow kRouteTypes[] = {
    {SurveyCodes::SegmentUndefined, "NON DEFINITO", "tratte/type/t_0.png", 0, 0, 255, Qt::DashLine},
    {SurveyCodes::SegmentFeeder, "ADDUZIONE", "tratte/type/t_1.png", 200, 200, 200, Qt::SolidLine},
    {SurveyCodes::SegmentChannel, "CANALETTA FEZN O VTR", "tratte/type/t_2.png", 130, 130, 130,
     Qt::SolidLine},
    {SurveyCodes::SegmentMicrotunnelling, "MICROTUNNELLING", "tratte/type/t_3.png", 255, 255, 0,
     Qt::SolidLine},
    {SurveyCodes::SegmentMiniTrench, "MINITRINCEA", "tratte/type/t_4.png", 0, 0, 255, Qt::SolidLine},
    {SurveyCodes::SegmentEdAerial, "RETE ED AEREA", "tratte/type/t_5.png", 130, 100, 0, Qt::SolidLine},
    {SurveyCodes::SegmentEdBuried, "RETE ED INTERRATA", "tratte/type/t_6.png", 255, 100, 0, Qt::SolidLine},
    {SurveyCodes::SegmentTrench, "TRINCEA", "tratte/type/t_7.png", 0, 210, 0, Qt::SolidLine},
    {SurveyCodes::SegmentTrenchUnpaved, "TRINCEA STERRATO", "tratte/type/t_7.png", 0, 210, 0, Qt::SolidLine},
    {SurveyCodes::SegmentTrenchPaved, "TRINCEA PREGIATO", "tratte/type/t_7.png", 0, 210, 0, Qt::SolidLine},
    {SurveyCodes::SegmentLightingAerial, "ILLUMINAZIONE AEREA", "tratte/type/t_13.png", 240, 183, 255,
     Qt::SolidLine},
    {SurveyCodes::SegmentLightingBuried, "ILLUMINAZIONE INTERRATA", "tratte/type/t_13.png", 240, 183, 255,
     Qt::SolidLine},
    {SurveyCodes::ThemeAerialWithLaying, "RETE AEREA (Con specifica posa)", "tratte/type/t_8.png", 202, 218,
     0, Qt::SolidLine},
    {SurveyCodes::ThemeAerialZiv, "RETE AEREA (Ziv)", "tratte/type/t_9.png", 0, 255, 255, Qt::SolidLine},
    {SurveyCodes::ThemeAerial, "RETE AEREA", "tratte/type/t_10.png", 255, 0, 255, Qt::SolidLine},
    {SurveyCodes::ThemeBuriedZiv, "RETE INTERRATA (ZIV)", "tratte/type/t_11.png", 178, 255, 255,
     Qt::SolidLine},
    {SurveyCodes::ThemeBuried, "RETE INTERRATA", "tratte/type/t_12.png", 143, 0, 255, Qt::SolidLine},
    {SurveyCodes::ThemeBuriedPublicTechnological, "RETE PUBBLICA INTERRATA TECNOLOGICA",
     "tratte/type/t_14.png", 143, 0, 255, Qt::DashDotLine},
};

// Pen style carries half of the meaning here: green is solid for passable and dashed for partly
// passable, red is solid for saturated and dashed for not surveyed.
const RouteRow kRoutePassability[] = {
    {SurveyCodes::PassabilityToFill, "Da compilare", "tratte/perv/da_compilare.png", 180, 180, 180,
     Qt::SolidLine},
    {SurveyCodes::Passable, "Pervia", "tratte/perv/pervia.png", 0, 255, 0, Qt::SolidLine},
    {SurveyCodes::PartlyPassable, "Parzialmente pervia", "tratte/perv/parzialmente_pervia.png", 0, 255, 0,
     Qt::DashLine},
    {SurveyCodes::Saturated, "Satura", "tratte/perv/satura.png", 255, 0, 0, Qt::SolidLine},
    {SurveyCodes::PassabilityNotSurveyed, "Non rilevata", "tratte/perv/non_rilevata.png", 255, 0, 0,
     Qt::DashLine},
};

const RouteRow kRouteModes[] = {
    {SurveyCodes::ModeFromProject, "Da progetto", "tratte/modi/da_progetto.png", 255, 0, 0, Qt::SolidLine},
    {SurveyCodes::ModeChangedWithoutPhoto, "Modifica senza foto", "tratte/modi/modi_no_foto.png", 255, 255, 0,
     Qt::SolidLine},
    {SurveyCodes::ModeChangedWithPhoto, "Modifica con foto", "tratte/modi/modi_si_foto.png", 0, 255, 0,
     Qt::SolidLine},
};

// Holds a caption apart from the name, as the legend text may be shorter: "RETE WIND 3" is shown
// as "WIND 3". There is no pen style because initRoutesPni draws them all solid.
struct PniRow
{
    int key;
    const char* name;
    const char* caption;
    const char* icon;
    int r, g, b;
};

const PniRow kPniRoutes[] = {
    {SurveyCodes::PlanTelecomPrimary, "RETE AEREA TELECOM PRIMARIA", "TELECOM PRIMARIA AEREA",
     "pni_r/telecom_primaria.png", 35, 138, 208},
    {SurveyCodes::PlanTelecomSecondary, "RETE AEREA TELECOM SECONDARIA", "TELECOM SECONDARIA AEREA",
     "pni_r/telecom_secondaria.png", 35, 243, 219},
    {SurveyCodes::PlanTechnological, "RETE TECNOLOGICA", "RETE TECNOLOGICA", "pni_r/tecnologica.png", 206, 9,
     68},
    {SurveyCodes::PlanTelecom, "RETE TELECOM", "RETE TELECOM", "pni_r/telecom.png", 210, 129, 74},
    {SurveyCodes::PlanWind, "RETE WIND 3", "WIND 3", "pni_r/wind.png", 251, 150, 0},
    {SurveyCodes::PlanEdBuried, "RETE ED INTERRATA", "ED INTERRATA", "pni_r/ed_interrata.png", 221, 158, 81},
    {SurveyCodes::PlanEdAerial, "RETE ED AEREA", "ED AEREA", "pni_r/ed_aerea.png", 125, 180, 78},
};

// Adds to the map without emptying it, so the callers clear it first. With captionFromRow false
// the caption stays empty, and finishRouteEntries(true) fills it from the name afterwards.
template <typename Row>
void insertRouteRows(QMap<int, ThemeEntry>& entries, const Row* begin, const Row* end, bool captionFromRow)
{
    for (const Row* row = begin; row != end; ++row) {
        ThemeEntry e(row->key);
        e.name = QString::fromUtf8(row->name);
        if (captionFromRow)
            e.caption = e.name;
        // Only the path is recorded; unlike the node icons, no route picture is loaded in this
        // class.
        e.iconPath = QString::fromUtf8(row->icon);
        e.style.pen.setColor(QColor(row->r, row->g, row->b));
        e.style.pen.setStyle(row->penStyle);
        // Using e.value as the key keeps the rule that an entry's value equals the key it is
        // stored under.
        entries.insert(e.value, e);
    }
}

// Value 0 is the photo without a direction. Only the vertex pen and brush are set, so the line and
// arrow styles keep their defaults.
ThemeEntry photoPointEntry(const QColor& penColor, const QColor& brushColor)
{
    ThemeEntry e(0);
    e.caption = QStringLiteral("FOTO Puntuale");
    e.style.pointSizeVertexes = 8;
    e.style.penVertexes = QPen(QBrush(penColor), 1, Qt::SolidLine);
    e.style.brushVertexes = QBrush(brushColor, Qt::SolidPattern);
    return e;
}

// Value 1 is the photo with a direction: an unfilled outline of width 2, and an arrow that reuses
// the outline's pen but is filled with brushColor.
ThemeEntry photoDirectionEntry(const QColor& penColor, const QColor& brushColor)
{
    ThemeEntry e(1);
    e.caption = QStringLiteral("FOTO Direzionale");
    e.style.pen = QPen(QBrush(penColor), 2, Qt::SolidLine);
    e.style.brush = QBrush(Qt::NoBrush);
    e.style.penArrow = e.style.pen;
    e.style.brushArrow = QBrush(brushColor, Qt::SolidPattern);
    return e;
}

} // namespace

ThemeStore::ThemeStore()
{
    initThemeResources();
}

// The columns are stored before loading because finishNodeEntries copies nodeNotesColumn into each
// style; in the other order the first entries would get the initial -1 as label field.
void ThemeStore::initNodes(int themeColumn, int notesColumn)
{
    nodeThemeColumn = themeColumn;
    nodeNotesColumn = notesColumn;
    loadNodeTypes();
}

void ThemeStore::initRoutes(int themeColumn, int notesColumn)
{
    routeThemeColumn = themeColumn;
    routeNotesColumn = notesColumn;
    loadRouteTypes();
}

// Node and route photos use the same two values and differ only in colour. A repeated call
// replaces both entries, so no clearing is needed.
void ThemeStore::initPhotos(int nodesColumn, int routesColumn)
{
    photoNodesColumn = nodesColumn;
    photoRoutesColumn = routesColumn;
    photoNodeEntries.insert(0, photoPointEntry(Qt::black, Qt::yellow));
    photoNodeEntries.insert(1, photoDirectionEntry(Qt::black, Qt::yellow));
    photoRouteEntries.insert(0, photoPointEntry(Qt::red, Qt::darkYellow));
    photoRouteEntries.insert(1, photoDirectionEntry(Qt::red, Qt::darkYellow));
}

// Sets caption and pen width here, since finishRouteEntries works on routeEntries only. The given
// column is stored for readers of the store and does not affect the entries.
void ThemeStore::initRoutesPni(int column)
{
    pniRouteColumn = column;
    for (const PniRow& row : kPniRoutes) {
        ThemeEntry e(row.key);
        e.name = QString::fromUtf8(row.name);
        e.caption = QString::fromUtf8(row.caption);
        e.iconPath = QString::fromUtf8(row.icon);
        e.style.pen = QPen(QBrush(QColor(row.r, row.g, row.b)), 2, Qt::SolidLine);
        pniRouteEntries.insert(e.value, e);
    }
}

// Runs after the rows are in the map and changes the entries in place. It builds QPixmap objects,
// which Qt ties to the GUI thread.
void ThemeStore::finishNodeEntries(bool copyNameToCaption, bool modesAnchor)
{
    for (auto it = nodeEntries.begin(); it != nodeEntries.end(); ++it) {
        ThemeEntry& e = it.value();
        QPixmap icon;
        // For example ":/assets/temi/" and "nodi/type/n_3.png" give
        // ":/assets/temi/nodi/type/n_3.png". When the load fails the entry stays in the legend
        // without a new map icon, and its anchor is left alone.
        if (icon.load(kIconRoot + e.iconPath)) {
            e.style.mapIcon = icon;
            // Replaces the anchor for the modes theme only; for types the row's own anchor, such
            // as 15, 10, must survive.
            if (modesAnchor) {
                e.style.mapIconAnchorX = 6;
                e.style.mapIconAnchorY = 6;
            }
        }
        e.style.labelField = nodeNotesColumn;
        e.style.labelAlignment = Qt::AlignTop | Qt::AlignHCenter;
        if (copyNameToCaption && e.caption.isEmpty())
            e.caption = e.name;
    }
}

// Also the starting theme, through initNodes. Emptying the map first keeps entries of the previous
// theme from staying beside the new ones.
void ThemeStore::loadNodeTypes()
{
    nodeTheme = SurveyCodes::NodeThemeTypes;
    nodeEntries.clear();
    for (const NodeTypeRow& row : kNodeTypes) {
        ThemeEntry e(row.key);
        e.name = QString::fromUtf8(row.name);
        e.iconPath = QString::fromUtf8(row.icon);
        e.style.mapIconAnchorX = row.anchorX;
        e.style.mapIconAnchorY = row.anchorY;
        nodeEntries.insert(e.value, e);
    }
    finishNodeEntries(true, false);
}

// Name and caption are both set from the row, so the finishing pass is told not to copy, and to
// apply the common anchor instead.
void ThemeStore::loadNodeModes()
{
    nodeTheme = SurveyCodes::NodeThemeModes;
    nodeEntries.clear();
    for (const LegendRow& row : kNodeModes) {
        ThemeEntry e(row.key);
        e.caption = QString::fromUtf8(row.caption);
        e.name = e.caption;
        e.iconPath = QString::fromUtf8(row.icon);
        nodeEntries.insert(e.value, e);
    }
    finishNodeEntries(false, true);
}

void ThemeStore::finishRouteEntries(bool copyNameToCaption)
{
    for (auto it = routeEntries.begin(); it != routeEntries.end(); ++it) {
        ThemeEntry& e = it.value();
        if (copyNameToCaption && e.caption.isEmpty())
            e.caption = e.name;
        // The rows give only colour and style; setWidth keeps both and changes the width alone.
        e.style.pen.setWidth(2);
        e.style.labelField = routeNotesColumn;
    }
}

// Passes false for the row caption and true for the copy, the reverse of the other two route
// themes; either way the caption ends up equal to the name.
void ThemeStore::loadRouteTypes()
{
    routeTheme = SurveyCodes::RouteThemeTypes;
    routeEntries.clear();
    insertRouteRows(routeEntries, std::begin(kRouteTypes), std::end(kRouteTypes), false);
    finishRouteEntries(true);
}

void ThemeStore::loadRoutePassability()
{
    routeTheme = SurveyCodes::RouteThemePassability;
    routeEntries.clear();
    insertRouteRows(routeEntries, std::begin(kRoutePassability), std::end(kRoutePassability), true);
    finishRouteEntries(false);
}

void ThemeStore::loadRouteModes()
{
    routeTheme = SurveyCodes::RouteThemeModes;
    routeEntries.clear();
    insertRouteRows(routeEntries, std::begin(kRouteModes), std::end(kRouteModes), true);
    finishRouteEntries(false);
}
