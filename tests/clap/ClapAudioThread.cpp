/*
 * Renders a fixed input through a plug-in on a thread of its own, in whole blocks, copying each
 * block in and out of scratch buffers whose pointers stay the same throughout. Three atomic flags
 * pass control between the threads: the owner asks for the stop, the render thread confirms it,
 * and the destructor lets the thread end. Read the output and the plain result flags only after
 * letGo() has returned.
 */
#include "clap/ClapAudioThread.h"

#include <algorithm>
#include <chrono>

namespace quillfern::test
{

ClapAudioThread::ClapAudioThread (const clap_plugin_t& p, std::vector<std::vector<float>> in,
                                  std::vector<ParamChange> c, uint32_t block)
    : plugin (p), input (std::move (in)), changes (std::move (c)), blockSize (block),
      output (input.size(), std::vector<float> (input.empty() ? 0 : input[0].size()))
{
    // Started in the body, once every member that run() reads is initialised.
    thread = ClapHost::audioThread ([this] { run(); });
}

ClapAudioThread::~ClapAudioThread()
{
    // Harmless if the owner has already let go: the flags stay set, so this returns at once.
    letGo();
    finished = true;
    thread.join();
}

void ClapAudioThread::letGo()
{
    letGoAsked = true;
    while (! stopped)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

std::vector<std::vector<float>> ClapAudioThread::rendered() const
{
    // With 3 blocks of 256 done, each channel gives its first 768 frames.
    const auto frames = static_cast<long> (
        std::min<size_t> (static_cast<size_t> (done.load()) * blockSize, output.empty() ? 0 : output[0].size()));
    std::vector<std::vector<float>> result;
    for (const auto& channel : output)
        result.emplace_back (channel.begin(), channel.begin() + frames);
    return result;
}

void ClapAudioThread::run()
{
    couldStart = plugin.start_processing (&plugin);
    const auto total = output.empty() ? 0u : static_cast<uint32_t> (output[0].size());
    std::vector<std::vector<float>> in (input.size(), std::vector<float> (blockSize)), out = in;
    std::vector<float*> inPointers, outPointers;
    for (size_t c = 0; c < input.size(); ++c)
    {
        inPointers.push_back (in[c].data());
        outPointers.push_back (out[c].data());
    }
    clap_audio_buffer_t inBuffer {}, outBuffer {};
    inBuffer.channel_count = outBuffer.channel_count = static_cast<uint32_t> (input.size());
    inBuffer.data32 = inPointers.data();
    outBuffer.data32 = outPointers.data();

    size_t next = 0;
    // A remainder shorter than a block is not rendered: 1000 frames in blocks of 256 end after
    // 768.
    for (uint32_t start = 0; couldStart && ! letGoAsked && start + blockSize <= total; start += blockSize)
    {
        for (size_t c = 0; c < input.size(); ++c)
            std::copy_n (input[c].begin() + start, blockSize, in[c].begin());
        // `next` outlives the block, so each block resumes in the sorted changes where the last
        // one stopped.
        const InputEvents events (changes, next, start, blockSize);
        OutputEvents sent;
        clap_process_t process {};
        process.steady_time = start;
        process.frames_count = blockSize;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = events.get();
        process.out_events = sent.get();
        // The && skips process after the first status other than CONTINUE.
        continued = continued && plugin.process (&plugin, &process) == CLAP_PROCESS_CONTINUE;
        for (size_t c = 0; c < input.size(); ++c)
            std::copy_n (out[c].begin(), blockSize, output[c].begin() + start);
        // Counted only once the block's output is stored.
        ++done;
    }
    // Let go at the end of a block (or of the input), then on with other work.
    while (couldStart && ! letGoAsked)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (couldStart)
        plugin.stop_processing (&plugin);
    // Set even when processing could not start, or letGo() would wait forever.
    stopped = true;
    while (! finished)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

} // namespace quillfern::test
