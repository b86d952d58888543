#pragma once

class QPixmap;

namespace kpx {

// What a source needs of its bag: to report a change, and to give a pooled tile pixmap back.
class SourceBagNotifications
{
public:
    virtual ~SourceBagNotifications() = default;
    virtual void sourcesChanged() = 0;
    virtual void releasePixmap(QPixmap* pixmap) = 0;
};

} // namespace kpx
