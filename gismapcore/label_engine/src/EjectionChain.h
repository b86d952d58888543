#pragma once
// The result of one ejection chain search: the moves to make and what they change.

#include <vector>

namespace lbl {

struct EjectionChain
{
    std::vector<int> parts;  // the part of each move
    std::vector<int> labels; // the candidate it receives, -1 for no label
    double delta = 0;        // change of cost, negative when better

    int degree() const { return static_cast<int>(parts.size()); }
};

} // namespace lbl
