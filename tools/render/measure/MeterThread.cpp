#include "render/measure/MeterThread.h"

namespace quillfern::render
{

namespace
{
    // Enough that neither side waits on the other's every block.
    constexpr size_t numSlots = 8;

    // Blocks are gathered into slots of at least this many frames, so that
    // the threads hand over work a few times a second of audio rather than
    // at every block.
    constexpr int framesPerHandOver = 8192;

    // Whole blocks, so that a steady stream of them fills slots exactly.
    int slotLengthFor (int blockSize)
    {
        const auto block = std::max (1, blockSize);
        return block * ((framesPerHandOver + block - 1) / block);
    }
} // namespace

MeterThread::MeterThread (int numChannels, double sampleRate, int blockSize)
    : meter (numChannels, sampleRate), lengths (numSlots, 0), slotLength (slotLengthFor (blockSize))
{
    for (size_t i = 0; i < numSlots; ++i)
        slots.emplace_back (numChannels, slotLength);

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
    for (int done = 0; done < block.getNumSamples();)
    {
        if (! filling.has_value())
        {
            std::unique_lock lock (mutex);
            changed.wait (lock, [this] { return queued < numSlots; });
            filling = (first + queued) % numSlots;
            lengths[*filling] = 0;
        }

        // The meter thread reads only slots already queued, so this one is ours.
        auto& slot = slots[*filling];
        auto& length = lengths[*filling];
        const auto count = std::min (block.getNumSamples() - done, slotLength - length);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            slot.copyFrom (channel, length, block, channel, done, count);

        length += count;
        done += count;

        if (length == slotLength)
            queueFilledSlot();
    }
}

void MeterThread::queueFilledSlot()
{
    {
        const std::lock_guard lock (mutex);
        ++queued;
    }

    filling.reset();
    changed.notify_all();
}

SignalFigures MeterThread::finish()
{
    if (filling.has_value() && lengths[*filling] > 0)
        queueFilledSlot();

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

        // In the order the blocks came: the meters are fed as on the render's
        // own thread.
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
