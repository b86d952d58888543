#pragma once
// A solution of the placement problem: the chosen candidate id per feature part (-1 none).

#include <vector>

namespace lbl {

struct Assignment
{
    std::vector<int> chosen;
    double cost = 0;
};

} // namespace lbl
