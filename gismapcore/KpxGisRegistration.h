#pragma once

namespace kpx {

// Registers the map engine's QML types in the module "KpxGis" 1.0. Called once by the application
// before it loads its screens, and by the tests so that they see exactly the same types.
void registerKpxGisTypes();

} // namespace kpx
