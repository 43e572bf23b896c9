/*
 * Renders material through a VST 2 module and rewrites index-based changes as CLAP ones. Input is
 * cut wherever a change falls, so each value is set between two process calls, and the processed
 * pieces are joined into one output per channel. The sample type picks single or double precision.
 */
#include "clap/Vst2Comparison.h"

#include "vst2/Vst2Module.h"

#include <algorithm>

namespace quillfern::test
{

template <typename Sample>
std::vector<std::vector<Sample>> renderThroughVst2 (const std::vector<std::vector<float>>& input, float sampleRate,
                                                    int blockSize, std::vector<Change> changes)
{
    Vst2Module module (QUILLFERN_VST2_MODULE);
    // An empty result here makes a comparison with real output fail instead of crashing.
    if (! module.loaded())
        return {};
    module.dispatch (effSetProcessPrecision, 0, std::is_same_v<Sample, double> ? 1 : 0);
    module.start (sampleRate, blockSize);

    // A stable sort keeps changes at the same frame in the caller's order, so the last one listed
    // wins.
    std::stable_sort (changes.begin(), changes.end(),
                      [] (const Change& a, const Change& b) { return a.frame < b.frame; });
    const auto total = input.empty() ? 0u : static_cast<uint32_t> (input[0].size());
    std::vector<std::vector<Sample>> output (input.size());
    auto next = changes.begin();
    for (uint32_t start = 0; start < total;)
    {
        for (; next != changes.end() && next->frame <= start; ++next)
            module.fx().setParameter (&module.fx(), next->index, next->value);
        // Changes due by `start` are already consumed, so `end` lies beyond it and the loop
        // advances. With 4096 frames and a change at 2450, the pieces are 0 to 2450 and 2450 to
        // 4096.
        const auto end = next != changes.end() ? std::min (next->frame, total) : total;

        std::vector<std::vector<Sample>> piece;
        for (const auto& channel : input)
            piece.emplace_back (channel.begin() + start, channel.begin() + end);
        module.process (piece, blockSize);
        for (size_t c = 0; c < piece.size(); ++c)
            output[c].insert (output[c].end(), piece[c].begin(), piece[c].end());
        start = end;
    }
    return output;
}

// The template's body is in this source file, so other files can link against these two precisions
// alone.
template std::vector<std::vector<float>> renderThroughVst2 (const std::vector<std::vector<float>>&, float, int,
                                                            std::vector<Change>);
template std::vector<std::vector<double>> renderThroughVst2 (const std::vector<std::vector<float>>&, float, int,
                                                             std::vector<Change>);

std::vector<ParamChange> asClapChanges (const std::vector<Change>& changes, const std::vector<clap_id>& ids)
{
    std::vector<ParamChange> clap;
    for (const auto& c : changes)
        clap.push_back ({ c.frame, ids.at (static_cast<size_t> (c.index)), static_cast<double> (c.value) });
    return clap;
}

} // namespace quillfern::test
