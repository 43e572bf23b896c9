#pragma once

// A host's audio thread at work on one active instance: it starts processing
// and renders stereo blocks of the input, with parameter changes at their
// frames, until the main thread lets go of the instance. It then stops
// processing at the end of a block and runs on, as a host's audio thread
// serves its other work, while the main thread deactivates and destroys the
// instance; it ends with this object.

#include "clap/ClapEvents.h"
#include "clap/ClapHost.h"

#include <atomic>
#include <thread>
#include <vector>

namespace quillfern::test
{

class ClapAudioThread
{
public:
    ClapAudioThread (const clap_plugin_t& plugin, std::vector<std::vector<float>> input,
                     std::vector<ParamChange> changes, uint32_t blockSize);
    ~ClapAudioThread();

    ClapAudioThread (const ClapAudioThread&) = delete;
    ClapAudioThread& operator= (const ClapAudioThread&) = delete;

    int blocksDone() const noexcept { return done.load(); }
    // Main thread: returns once processing has stopped. The plug-in is the
    // host's again, and the rendered frames are final.
    void letGo();

    // What the blocks rendered before the stop gave, and what process returned.
    std::vector<std::vector<float>> rendered() const;
    bool allContinued() const noexcept { return continued; }
    bool started() const noexcept { return couldStart; }

private:
    const clap_plugin_t& plugin;
    const std::vector<std::vector<float>> input;
    const std::vector<ParamChange> changes;
    const uint32_t blockSize;
    std::vector<std::vector<float>> output;
    std::atomic<int> done { 0 };
    std::atomic<bool> letGoAsked { false }, stopped { false }, finished { false };
    bool continued = true, couldStart = false;
    std::thread thread;

    void run();
};

} // namespace quillfern::test
