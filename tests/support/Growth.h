// How the time of a piece of work grows with its size, measured as a ratio in
// one process: no absolute time is judged, so a slow or busy machine does not
// change the verdict.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace AnsiXmlTest {

// How much larger the second size of GrowthRatio is than the first.
constexpr int64_t GrowthFactor = 8;

// The most that GrowthRatio gives for work that is linear in its size: the
// ratio is about 8 for linear work and about 64 for quadratic work, and 22
// lies halfway between on a logarithmic scale.
constexpr double LinearGrowthLimit = 22.0;

// The time of the work of size GrowthFactor·n over that of size n.
// prepare(size) makes the work (untimed) and gives it as a callable that can
// run again and again; each size runs seven times, interleaved, and the least
// time counts. Keep both sizes small enough for the caches: a working set
// that outgrows them costs more per step however linear the work, and the
// ratio would show the memory instead of the algorithm. A ratio of quadratic
// work after a round ends the measurement early.
template <class Prepare>
double GrowthRatio(Prepare&& prepare, int64_t n) {
    auto work = {prepare(n), prepare(GrowthFactor * n)};
    double least[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int round = 0; round < 7 && (round == 0 || least[1] / least[0] < 2 * LinearGrowthLimit); ++round) {
        int larger = 0;
        for (const auto& run : work) {
            const auto start = std::chrono::steady_clock::now();
            run();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            least[larger] = std::min(least[larger], took.count());
            ++larger;
        }
    }
    return least[1] / least[0];
}

}  // namespace AnsiXmlTest
