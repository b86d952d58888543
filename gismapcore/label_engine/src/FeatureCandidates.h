#pragma once
// One feature part's candidates while the problem is being built.

#include "Candidates.h"

namespace lbl {

class Feature;

struct FeatureCandidates
{
    Feature* feature = nullptr;
    double priority = 1;
    CandidateList candidates;
    std::vector<double> generatedCost; // each candidate's cost before obstacles were counted
};

} // namespace lbl
