#include "MeterThread.h"

namespace quillfern::render
{

namespace
{
    // Enough that neither side waits on the other's every block.
    constexpr size_t numSlots = 32;
} // namespace

MeterThread::MeterThread (int numChannels, double sampleRate, int blockSize)
    : meter (numChannels, sampleRate), lengths (numSlots, 0)
{
    for (size_t i = 0; i < numSlots; ++i)
        slots.emplace_back (numChannels, blockSize);

    thread = std::thread ([this] { run(); });
}

MeterThread::~MeterThread()
{
    {
        const std::lock_guard lock (mutex);
        closing = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();
}

void MeterThread::add (const juce::AudioBuffer<float>& block)
{
    size_t slot = 0;

    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return queued < numSlots; });
        slot = (first + queued) % numSlots;
    }

    // The meter thread reads only slots already queued, so this one is ours.
    const auto length = block.getNumSamples();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        slots[slot].copyFrom (channel, 0, block, channel, 0, length);

    lengths[slot] = length;

    {
        const std::lock_guard lock (mutex);
        ++queued;
    }

    changed.notify_all();
}

SignalFigures MeterThread::finish()
{
    {
        const std::lock_guard lock (mutex);
        closing = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();

    return meter.figures();
}

void MeterThread::run()
{
    for (;;)
    {
        size_t slot = 0;

        {
            std::unique_lock lock (mutex);
            changed.wait (lock, [this] { return queued > 0 || closing; });

            if (queued == 0)
                return;

            slot = first;
        }

        // Block by block as they came, so that the figures are summed in the
        // same order as on the render's own thread.
        meter.add (juce::AudioBuffer<float> (slots[slot].getArrayOfWritePointers(), slots[slot].getNumChannels(), 0,
                                             lengths[slot]));

        {
            const std::lock_guard lock (mutex);
            first = (first + 1) % numSlots;
            --queued;
        }

        changed.notify_all();
    }
}

} // namespace quillfern::render
