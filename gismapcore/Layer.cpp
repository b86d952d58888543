/*
 * Keeps the source's user count in step with the layer's visibility, from construction to
 * destruction.
 */
#include "Layer.h"

#include "LayerGroup.h"
#include "Source.h"

namespace kpx {

Layer::Layer(const QString& name, Source* source, int kind, int insertionOrder, LayerGroup* group,
             LayerBagNotifications* bag)
    : name(name), kind(kind), m_bag(bag), m_source(source), m_priority(kind == KindVector ? 1000 : 0),
      m_insertionOrder(insertionOrder), m_group(group)
{
    m_source->addLayer(this);
    countUser(+1);
}

Layer::~Layer()
{
    if (m_visible)
        countUser(-1);
}

void Layer::countUser(int delta)
{
    // The flag must not change while the layer counts, or its +1 and -1 reach different counters.
    if (m_group && m_group->basemap)
        m_source->addBasemapUsers(delta);
    else
        m_source->addUsers(delta);
}

void Layer::setVisible(bool visible)
{
    // Counting real changes only keeps the two paired.
    if (visible == m_visible)
        return;
    m_visible = visible;
    countUser(visible ? +1 : -1);
}

} // namespace kpx
