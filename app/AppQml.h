#pragma once
// What the entry point and the QML tests share to bring up the screens.

class DizEvents;
class DizServices;
class FontAwesome;
class QQmlEngine;
class VivIvodo;

namespace appqml {

// Makes the screens, components and icon fonts of the resources available.
void initResources();

// The objects the screens reach by name. A harness that has no use for one leaves it null, and its
// name is then not set.
struct ContextObjects
{
    FontAwesome* fonts = nullptr;    // "FaVariables"
    VivIvodo* model = nullptr;       // "dizDb"
    DizServices* services = nullptr; // "dizServices"
    DizEvents* events = nullptr;     // "dizEvents"
};

// Prepares an engine the way the application's is prepared: the map item types in the QML module
// "KpxGis" 1.0, the file address helper, the photo image helper and the store's named numbers
// ("SurveyCodes") in "KpxApp" 1.0 (registered once for the process), "qrc:/" on the import path, the
// photo image provider and the context objects, in this order.
void registerQml(QQmlEngine* engine, const ContextObjects& objects);

} // namespace appqml
