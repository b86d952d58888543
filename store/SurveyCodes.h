#pragma once
// Names for the small numbers that the survey tables, the map loaders, the exports and the screens
// share. The values are what the database stores, the server sends and the screens pass: never
// renumber one. The screens see the same names as "SurveyCodes.<name>" (registered by the
// application), so each enumerator is unique across the whole namespace.

#include <QObject>

namespace SurveyCodes {
Q_NAMESPACE

// nodes.node_type, as the server numbers the kinds of node.
enum NodeType
{
    NodeUndefined = 0,
    NodeManhole76x40 = 1,
    NodeManholeWithMarker = 2,
    NodeManholeOther = 3,
    NodeManhole125x80 = 4,
    NodeAerialPta = 5,
    NodeBuriedPta = 7,
    NodePole = 9,
    NodeCabinet = 10,
    NodeBts = 11,
    NodePacPal = 13,
    NodeExchange = 14,
    NodePfs = 15,
    NodePfp = 16,
    NodePop = 17,
    NodeBuilding = 18,
    NodePointOfInterest = 19,
    NodeAnnotation = 20,
    // The kind of node whose form asks whether it stands open.
    NodeOpenable = 21
};
Q_ENUM_NS(NodeType)

// segment_details.segment_type, as the server numbers the kinds of segment.
enum SegmentType
{
    SegmentUndefined = 0,
    SegmentFeeder = 1,
    SegmentChannel = 2,
    SegmentMicrotunnelling = 3,
    SegmentMiniTrench = 4,
    SegmentEdAerial = 5,
    SegmentEdBuried = 6,
    SegmentTrench = 7,
    SegmentTrenchUnpaved = 8,
    SegmentTrenchPaved = 9,
    SegmentAerialNetwork = 10,
    SegmentBuriedNetwork = 11,
    SegmentLightingAerial = 12,
    SegmentLightingBuried = 13
};
Q_ENUM_NS(SegmentType)

// The themes a map layer can be drawn by (ThemeStore::nodeTheme and routeTheme); the map settings
// screen chooses them by the same numbers.
enum NodeTheme
{
    NodeThemeTypes = 0,
    NodeThemeModes = 1
};
Q_ENUM_NS(NodeTheme)

enum RouteTheme
{
    RouteThemeTypes = 0,
    RouteThemePassability = 1,
    RouteThemeModes = 2
};
Q_ENUM_NS(RouteTheme)

// Theme values that are not a stored type: a ZIV node in the types theme, and the aerial and
// buried network segments split by owner and laying in the types theme.
enum ThemeValue
{
    ThemeZivManhole = 1001,
    ThemeZivChamber = 1002,
    ThemeAerialWithLaying = 50,
    ThemeAerialZiv = 51,
    ThemeAerial = 52,
    ThemeBuriedZiv = 60,
    ThemeBuried = 61,
    ThemeBuriedPublicTechnological = 70
};
Q_ENUM_NS(ThemeValue)

// The values of the modes themes: what the device did to a row.
enum ChangeMode
{
    ModeFromProject = 0,
    ModeChangedWithoutPhoto = 1,
    ModeChangedWithPhoto = 2
};
Q_ENUM_NS(ChangeMode)

// segment_details.status, the passability theme's values.
enum Passability
{
    PassabilityToFill = 0,
    Passable = 1,
    PartlyPassable = 2,
    Saturated = 3,
    PassabilityNotSurveyed = 4
};
Q_ENUM_NS(Passability)

// The theme values of the network-plan routes: the plan's classes of network, each found by its
// description in deco_pni_types; 0 is a route of no known class.
enum PlanRouteClass
{
    PlanUnknown = 0,
    PlanTelecomPrimary = 1,
    PlanTelecomSecondary = 2,
    PlanTechnological = 3,
    PlanTelecom = 4,
    PlanWind = 5,
    PlanEdBuried = 6,
    PlanEdAerial = 7
};
Q_ENUM_NS(PlanRouteClass)

// The map settings' filters of the node and segment layers (the source setting "filter").
enum NodeFilter
{
    NodeFilterAll = 0,
    NodeFilterNoBuildings = 1,
    NodeFilterUnitsFromEight = 2,
    NodeFilterSites = 3
};
Q_ENUM_NS(NodeFilter)

enum RouteFilter
{
    RouteFilterAll = 0,
    RouteFilterPublic = 1,
    RouteFilterCadastre = 2
};
Q_ENUM_NS(RouteFilter)

// The theme values of the photo layers: a photo without direction is drawn as a point.
enum PhotoShape
{
    PhotoPoint = 0,
    PhotoDirectional = 1
};
Q_ENUM_NS(PhotoShape)

// The legends VivIvodo::getTheme gives: one per entity type.
enum LegendKind
{
    LegendNodes = 0,
    LegendSegments = 1,
    LegendPlanRoutes = 2
};
Q_ENUM_NS(LegendKind)

// The layers of the spatial index, one R-tree each.
enum IndexLayer
{
    IndexNodes = 0,
    IndexSegments = 1,
    IndexSegmentPhotos = 2,
    IndexNodePhotos = 3,
    IndexPlanRoutes = 4,
    IndexAreas = 5,
    IndexHouseNumbers = 6,
    IndexPlanDrawings = 7,
    IndexParcels = 8,
    IndexLayerCount = 9
};
Q_ENUM_NS(IndexLayer)

// What VivIvodo::refreshSpatialIndex rebuilds; any other value rebuilds everything.
enum IndexRefresh
{
    RefreshAll = 0,
    RefreshPhotos = 2,
    RefreshPlan = 3
};
Q_ENUM_NS(IndexRefresh)

// The tables VivIvodo::getNttId looks a code up in.
enum EntityTable
{
    TableNodes = 0,
    TableSegments = 1,
    TableNodePhotos = 2,
    TableSegmentPhotos = 3
};
Q_ENUM_NS(EntityTable)

// Whose photos the photo screens show (VivIvodo::setCurrentPhotoMode).
enum PhotoMode
{
    PhotoModeNone = 0,
    PhotoModeNode = 1,
    PhotoModeSegment = 2
};
Q_ENUM_NS(PhotoMode)

} // namespace SurveyCodes
