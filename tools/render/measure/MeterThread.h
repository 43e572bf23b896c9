#pragma once

#include "render/measure/SignalMeter.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillfern::render
{

// A SignalMeter on a thread of its own. Loudness and true peak cost several
// times what the effect does, so they run beside the render rather than in
// turn with it. Blocks are copied into a ring of slots made up front: memory
// is fixed, whatever the length of the file.
class MeterThread
{
public:
    MeterThread (int numChannels, double sampleRate, int blockSize);
    ~MeterThread();

    // Queues a copy of the block (at most blockSize frames), waiting while
    // every slot is still to be measured.
    void add (const juce::AudioBuffer<float>& block);

    // Waits until every queued block is measured; call once, after the last add.
    SignalFigures finish();

private:
    void run();
    void queueFilledSlot();

    SignalMeter meter;
    std::vector<juce::AudioBuffer<float>> slots;
    std::vector<int> lengths;
    const int slotLength;
    std::optional<size_t> filling; // the slot being filled here, not yet queued
    std::mutex mutex;
    std::condition_variable changed;
    size_t first = 0, queued = 0; // the oldest slot not yet measured, and how many are waiting
    bool closing = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MeterThread)
};

} // namespace quillfern::render
