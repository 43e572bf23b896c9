/*
 * Runs one input through a module twice, once per sample precision, and saves or reloads the input
 * with both results. The file holds the magic bytes, two 32-bit counts (channels, then frames) and
 * three planar blocks: input, float, double. Writer and reader must keep that order, and as
 * samples are stored as raw memory, both need the same byte order and floating-point formats.
 */
#include "vst2/ReferenceRender.h"

#include "vst2/Vst2Module.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace quillfern::test
{

namespace
{
    constexpr char magic[8] = { 'Q', 'F', 'R', 'E', 'F', 'v', '1', '\0' };

    // Converts the input to Sample and processes that copy in place. Each call creates its own
    // effect, so no state carries over between precisions. A module that fails to load gives an
    // empty result.
    template <typename Sample>
    std::vector<std::vector<Sample>> renderOnce (const std::string& modulePath,
                                                 const std::vector<std::vector<float>>& input, int precision)
    {
        std::vector<std::vector<Sample>> channels;
        for (const auto& c : input)
            channels.emplace_back (c.begin(), c.end());

        Vst2Module module (modulePath);
        if (! module.loaded())
            return {};
        // 0 asks for 32-bit and 1 for 64-bit processing; it must match Sample, which selects the
        // process overload below. It is sent before start switches processing on.
        module.dispatch (effSetProcessPrecision, 0, precision);
        module.start (ReferenceRender::sampleRate, ReferenceRender::blockSize);
        module.fx().setParameter (&module.fx(), 1, ReferenceRender::depth);
        module.fx().setParameter (&module.fx(), 2, ReferenceRender::snap);
        module.process (channels, ReferenceRender::blockSize);
        return channels;
    }

    template <typename Sample>
    void put (std::ofstream& out, const std::vector<std::vector<Sample>>& channels)
    {
        for (const auto& c : channels)
            out.write (reinterpret_cast<const char*> (c.data()),
                       static_cast<std::streamsize> (c.size() * sizeof (Sample)));
    }

    template <typename Sample>
    bool get (std::ifstream& in, std::vector<std::vector<Sample>>& channels, std::uint32_t numChannels,
              std::uint32_t numFrames)
    {
        channels.assign (numChannels, std::vector<Sample> (numFrames));
        for (auto& c : channels)
            in.read (reinterpret_cast<char*> (c.data()), static_cast<std::streamsize> (c.size() * sizeof (Sample)));
        return static_cast<bool> (in);
    }
} // namespace

ReferenceRender renderThroughModule (const std::string& modulePath, std::vector<std::vector<float>> input)
{
    ReferenceRender render;
    render.viaFloat = renderOnce<float> (modulePath, input, 0);
    render.viaDouble = renderOnce<double> (modulePath, input, 1);
    // Moved only now, because both renders above read it.
    render.input = std::move (input);
    return render;
}

bool writeReference (const ReferenceRender& render, const std::string& path)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    // The first channel's length stands for all channels, so they must be equally long, and the
    // same shape describes both renders.
    const std::uint32_t shape[2] = { static_cast<std::uint32_t> (render.input.size()),
                                     static_cast<std::uint32_t> (render.input.empty() ? 0 : render.input[0].size()) };
    out.write (magic, sizeof (magic));
    out.write (reinterpret_cast<const char*> (shape), sizeof (shape));
    put (out, render.input);
    put (out, render.viaFloat);
    put (out, render.viaDouble);
    return static_cast<bool> (out);
}

std::optional<ReferenceRender> readReference (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    char header[sizeof (magic)] = {};
    std::uint32_t shape[2] = {};
    in.read (header, sizeof (header));
    in.read (reinterpret_cast<char*> (shape), sizeof (shape));
    // Checked before get allocates, so a damaged header cannot ask for more than 8 channels of
    // 16,777,216 frames per block.
    if (! in || std::memcmp (header, magic, sizeof (magic)) != 0 || shape[0] > 8 || shape[1] > (1u << 24))
        return std::nullopt;

    ReferenceRender render;
    if (! get (in, render.input, shape[0], shape[1]) || ! get (in, render.viaFloat, shape[0], shape[1])
        || ! get (in, render.viaDouble, shape[0], shape[1]))
        return std::nullopt;
    return render;
}

} // namespace quillfern::test
