#pragma once

namespace kpx {

class MapView;

// The view the application's map items keep between screens and runs: one JSON text ("x", "y", "zoom",
// "rotation") in the data model's setting "initial_view", shared by every map item.
class SavedView
{
public:
    // Stores the view; false without a data model or when the setting could not be written.
    static bool save(const MapView& view);
    // Takes the stored view; false when none is stored or it does not read as a view.
    static bool restore(MapView& view);
};

} // namespace kpx
