#pragma once
// A neighbourhood of one seed part: the parts that may change (free) and those around them that
// must stay as they are (border).

#include <vector>

namespace lbl {

struct Subproblem
{
    int freeCount = 0;
    int borderCount = 0;
    int total = 0;
    std::vector<int> parts;  // problem part indices, border parts first
    std::vector<int> labels; // their current candidates
    int seed = -1;
};

} // namespace lbl
