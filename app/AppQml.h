#pragma once
// What the entry point and the QML tests share to bring up the screens.

class QQmlEngine;

namespace appqml {

// Makes the screens, components and icon fonts of the resources available.
void initResources();

// Registers the map item types in the QML module "KpxGis" 1.0.
void registerMapTypes();

} // namespace appqml
