#pragma once

namespace kpx {

// What a layer needs of its bag: to ask for the drawing order to be rebuilt.
class LayerBagNotifications
{
public:
    virtual ~LayerBagNotifications() = default;
    virtual void markDirty() = 0;
};

} // namespace kpx
