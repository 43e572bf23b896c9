#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillfern::test
{

// The largest difference between two renders of the same shape (infinite where
// either holds a value that is not a number).
template <typename A, typename B>
double largestDifference (const std::vector<std::vector<A>>& a, const std::vector<std::vector<B>>& b)
{
    double largest = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
        {
            const auto difference = std::abs (static_cast<double> (a[c][i]) - static_cast<double> (b[c][i]));
            largest = std::isfinite (difference) ? std::max (largest, difference) : INFINITY;
        }
    return largest;
}

} // namespace quillfern::test
