/*
 * Drives one CLAP plug-in instance through its life for a test: created and initialised from a
 * module, activated, fed audio and parameter changes, saved and restored, then deactivated and
 * destroyed. Parameter and state calls first ask the plug-in for the matching extension and do
 * nothing, or return a failure value, when it has none. render() needs a created and activated
 * plug-in; it processes on a thread that the host reports as the audio thread and leaves the
 * statuses and allocation count in members for the test to read afterwards.
 */
#include "clap/ClapPlugin.h"

#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstring>

namespace quillfern::test
{

ClapPlugin::ClapPlugin (const ClapModule& module, ClapHost& host)
{
    const auto* descriptor = module.descriptor();
    if (descriptor == nullptr)
        return;
    // The plug-in keeps the host pointer, and its code lives in the module's library, so both
    // `host` and `module` must outlive this object.
    plugin = module.plugins().create_plugin (&module.plugins(), host.get(), descriptor->id);
    // An instance whose init fails is destroyed at once and the pointer cleared, so the destructor
    // has nothing left to release.
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

ClapPlugin::~ClapPlugin()
{
    if (plugin == nullptr)
        return;
    // CLAP requires an active plug-in to be deactivated before it is destroyed.
    deactivate();
    plugin->destroy (plugin);
}

bool ClapPlugin::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    // The result is kept so that deactivate() reaches the plug-in after a successful activation
    // and is skipped after a failed one.
    isActive = plugin->activate (plugin, sampleRate, minFrames, maxFrames);
    return isActive;
}

void ClapPlugin::deactivate()
{
    if (isActive)
        plugin->deactivate (plugin);
    isActive = false;
}

std::vector<clap_id> ClapPlugin::parameterIds() const
{
    std::vector<clap_id> ids;
    // Asked by fixtures before the test sees whether the module loaded.
    const auto* params = created() ? extension<clap_plugin_params_t> (CLAP_EXT_PARAMS) : nullptr;
    // A null table ends the loop before count() is touched. Indexes whose info the plug-in refuses
    // are skipped, so the list may be shorter than count().
    for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        if (params->get_info (plugin, i, &info))
            ids.push_back (info.id);
    }
    return ids;
}

double ClapPlugin::parameterValue (clap_id id) const
{
    double value = -1.0;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // A missing extension and an id the plug-in rejects both give -1.0, whatever get_value may
    // have written to `value`.
    if (params == nullptr || ! params->get_value (plugin, id, &value))
        return -1.0;
    return value;
}

void ClapPlugin::flushParameters (const std::vector<ParamChange>& changes)
{
    size_t next = 0;
    // The window starts at frame 0 and has the largest length, as a flush has no block to limit
    // it.
    const InputEvents in (changes, next, 0, UINT32_MAX);
    OutputEvents out;
    if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS))
        params->flush (plugin, in.get(), out.get());
}

namespace
{
    // Planar buffers for one block and the audio-buffer records that point into them.
    template <typename Sample>
    struct Block
    {
        // The pointer lists and the CLAP buffers refer to the storage of these vectors, so they
        // must not be resized, nor the Block copied, once it is built.
        std::vector<std::vector<Sample>> in, out;
        std::vector<Sample*> inPointers, outPointers;
        clap_audio_buffer_t inBuffer {}, outBuffer {};

        Block (size_t channels, uint32_t frames)
            : in (channels, std::vector<Sample> (frames)), out (channels, std::vector<Sample> (frames))
        {
            for (size_t c = 0; c < channels; ++c)
            {
                inPointers.push_back (in[c].data());
                outPointers.push_back (out[c].data());
            }
            for (auto* buffer : { &inBuffer, &outBuffer })
                buffer->channel_count = static_cast<uint32_t> (channels);
            // One of the two sample formats is set; the other pointer stays null from the buffer's
            // zero initialisation, which tells the plug-in the precision in use.
            if constexpr (std::is_same_v<Sample, double>)
            {
                inBuffer.data64 = inPointers.data();
                outBuffer.data64 = outPointers.data();
            }
            else
            {
                inBuffer.data32 = inPointers.data();
                outBuffer.data32 = outPointers.data();
            }
        }
    };
} // namespace

// Feeds `input` through the plug-in in blocks of the listed sizes, repeating the list as needed.
// The length comes from the first channel, so the others must be at least as long. Ten samples
// with blocks { 4 } are processed as 4, 4 and 2 frames.
template <typename Sample>
std::vector<std::vector<Sample>> ClapPlugin::render (const std::vector<std::vector<float>>& input,
                                                     const std::vector<uint32_t>& blocks,
                                                     std::vector<ParamChange> changes)
{
    const auto channels = input.size();
    const auto total = input.empty() ? 0u : static_cast<uint32_t> (input[0].size());
    std::vector<std::vector<Sample>> output (channels, std::vector<Sample> (total));
    // A stable sort keeps changes for the same frame in the order the test gave them. `changes` is
    // a copy, so the caller's list is untouched.
    std::stable_sort (changes.begin(), changes.end(),
                      [] (const ParamChange& a, const ParamChange& b) { return a.frame < b.frame; });
    lastStatuses.clear();
    lastAllocations = 0;
    // An empty list has no largest block to size the buffers by, and one of zeros alone would
    // never advance through a non-empty input. Both return no channels at all.
    if (blocks.empty() || (total > 0 && *std::max_element (blocks.begin(), blocks.end()) == 0))
        return {};

    ClapHost::onAudioThread (
        [&]
        {
            // If the plug-in refuses to start, stop_processing is skipped too, and the caller gets
            // full-length silence with no statuses.
            if (! plugin->start_processing (plugin))
                return;
            Block<Sample> block (channels, *std::max_element (blocks.begin(), blocks.end()));
            uint32_t start = 0;
            // Declared outside the loop, as `start` is, so the position in `changes` is not set
            // back to 0 for each block.
            size_t next = 0;
            // Every listed block at least once, then on until the input ends.
            for (size_t b = 0; start < total || b < blocks.size(); ++b)
            {
                // `start` never passes `total`, so the subtraction cannot wrap. Once the input is
                // used up the length is 0: 6 samples with blocks { 4, 4, 4 } give 4, 2 and 0
                // frames, which also exercises empty blocks.
                const auto length = std::min (blocks[b % blocks.size()], total - start);
                for (size_t c = 0; c < channels; ++c)
                    std::copy_n (input[c].begin() + start, length, block.in[c].begin());

                const InputEvents in (changes, next, start, length);
                OutputEvents out;
                // Zero initialisation leaves the transport null, which in CLAP means a
                // free-running host.
                clap_process_t process {};
                process.steady_time = start;
                process.frames_count = length;
                process.audio_inputs = &block.inBuffer;
                process.audio_outputs = &block.outBuffer;
                process.audio_inputs_count = 1;
                process.audio_outputs_count = 1;
                process.in_events = in.get();
                process.out_events = out.get();
                clap_process_status status;
                {
                    // The scope holds the process call and little else, so allocations made by the
                    // event lists, the buffers and lastStatuses are not charged to the plug-in.
                    // Frees count as well as allocations, so the sum is 0 when process() does
                    // neither.
                    const ScopedAllocationCounter counter;
                    status = plugin->process (plugin, &process);
                    lastAllocations += counter.count().allocations + counter.count().frees;
                }
                lastStatuses.push_back (status);

                for (size_t c = 0; c < channels; ++c)
                    std::copy_n (block.out[c].begin(), length, output[c].begin() + start);
                start += length;
            }
            plugin->stop_processing (plugin);
        });
    return output;
}

// The template is defined in this .cpp, so other files can link against these two sample types
// only.
template std::vector<std::vector<float>> ClapPlugin::render (const std::vector<std::vector<float>>&,
                                                             const std::vector<uint32_t>&, std::vector<ParamChange>);
template std::vector<std::vector<double>> ClapPlugin::render (const std::vector<std::vector<float>>&,
                                                              const std::vector<uint32_t>&, std::vector<ParamChange>);

std::vector<uint8_t> ClapPlugin::saveState() const
{
    std::vector<uint8_t> bytes;
    // A lambda without captures converts to the C function pointer that CLAP expects, so the
    // vector is reached through ctx. Each write is accepted whole and appended, in the order the
    // plug-in makes them.
    clap_ostream_t stream { &bytes,
                            [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                            {
                                auto& into = *static_cast<std::vector<uint8_t>*> (s->ctx);
                                const auto* from = static_cast<const uint8_t*> (data);
                                into.insert (into.end(), from, from + size);
                                return static_cast<int64_t> (size);
                            } };
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    // Bytes written before a failed save are dropped, so a failure gives an empty vector.
    if (state == nullptr || ! state->save (plugin, &stream))
        return {};
    return bytes;
}

bool ClapPlugin::loadState (const std::vector<uint8_t>& bytes)
{
    // Read in small pieces, as a host reading a project file may hand them over.
    struct Reader
    {
        const std::vector<uint8_t>& bytes;
        size_t position = 0;
    } reader { bytes };
    clap_istream_t stream { &reader,
                            [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                            {
                                auto& r = *static_cast<Reader*> (s->ctx);
                                // Hands over at most 50 bytes per call, so the plug-in has to keep
                                // reading: a state of 120 bytes arrives as 50, 50 and 20, then 0
                                // for the end of the stream. `position` never passes the size, so
                                // the subtraction cannot wrap.
                                const auto n = std::min<uint64_t> ({ size, 50, r.bytes.size() - r.position });
                                if (n > 0) // an empty block has no bytes to copy from
                                    std::memcpy (buffer, r.bytes.data() + r.position, n);
                                r.position += n;
                                return static_cast<int64_t> (n);
                            } };
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    // False covers both a plug-in without the state extension and one that rejects the bytes.
    return state != nullptr && state->load (plugin, &stream);
}

} // namespace quillfern::test
