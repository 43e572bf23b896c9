#pragma once

// One instance of a loaded CLAP module's plug-in, driven in the order the
// format prescribes: created and initialised on the main thread, activated,
// processing started, run and stopped on the audio thread, deactivated and
// destroyed on the main thread again.

#include "clap/ClapEvents.h"
#include "clap/ClapHost.h"
#include "clap/ClapModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillfern::test
{

class ClapPlugin
{
public:
    ClapPlugin (const ClapModule& module, ClapHost& host);
    ~ClapPlugin(); // deactivates first where the test left it active

    ClapPlugin (const ClapPlugin&) = delete;
    ClapPlugin& operator= (const ClapPlugin&) = delete;

    bool created() const noexcept { return plugin != nullptr; }
    const clap_plugin_t& get() const noexcept { return *plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool active() const noexcept { return isActive; }

    // The parameters' ids in index order.
    std::vector<clap_id> parameterIds() const;
    double parameterValue (clap_id id) const;
    // Sets values through `params.flush`, as a host does while not processing.
    void flushParameters (const std::vector<ParamChange>& changes);

    // Renders planar channels through the active plug-in on the audio thread:
    // start_processing, one process call per block with the changes that fall
    // in it, stop_processing. Either precision. The blocks' lengths repeat
    // `blocks` (a length of 0 is a call with no frames).
    template <typename Sample>
    std::vector<std::vector<Sample>> render (const std::vector<std::vector<float>>& input,
                                             const std::vector<uint32_t>& blocks,
                                             std::vector<ParamChange> changes = {});
    template <typename Sample>
    std::vector<std::vector<Sample>> render (const std::vector<std::vector<float>>& input, uint32_t blockSize,
                                             const std::vector<ParamChange>& changes = {})
    {
        return render<Sample> (input, std::vector<uint32_t> { blockSize }, changes);
    }

    // What the last render's process calls returned, and the heap allocations
    // and frees they made (where the build can count them).
    const std::vector<clap_process_status>& statuses() const noexcept { return lastStatuses; }
    long processAllocations() const noexcept { return lastAllocations; }

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

private:
    const clap_plugin_t* plugin = nullptr;
    bool isActive = false;
    std::vector<clap_process_status> lastStatuses;
    long lastAllocations = 0;
};

} // namespace quillfern::test
