#pragma once
// One move of an ejection chain under construction.

namespace lbl {

struct ChainStep
{
    int part = -1;
    int before = -1; // candidate id, -1 for no label
    int after = -1;
};

} // namespace lbl
