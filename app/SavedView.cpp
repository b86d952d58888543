/*
 * Passes a map view as JSON text to and from one metadata entry of the application's model.
 */
#include "SavedView.h"

#include "ApplicationModel.h"
#include "MapView.h"
#include "VivIvodo.h"

namespace kpx {

namespace {

const QString kSetting = QStringLiteral("initial_view");

} // namespace

bool SavedView::save(const MapView& view)
{
    VivIvodo* model = applicationModel();
    return model && model->setMetadata(kSetting, view.toJson());
}

bool SavedView::restore(MapView& view)
{
    VivIvodo* model = applicationModel();
    if (!model)
        return false;
    const QString saved = model->getMetadata(kSetting);
    // An empty text counts as nothing stored, and the view is not touched.
    return !saved.isEmpty() && view.fromJson(saved);
}

} // namespace kpx
