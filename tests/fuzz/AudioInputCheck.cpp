#include "fuzz/AudioInputCheck.h"

#include "render/read/AudioInput.h"
#include "render/read/ChunkReader.h"
#include "render/read/FileMetadata.h"
#include "render/write/LargeWaveChunks.h"
#include "render/process/Renderer.h"
#include "render/measure/SignalMeter.h"

#include <cmath>

namespace quillfern::fuzz
{

namespace
{
    // The most frames a compressed stream can hold per byte: a FLAC block of
    // 65535 identical samples fits in about a dozen bytes, an Opus packet of
    // 120 ms at 48 kHz in one. Generous, and still far below a header's wish.
    constexpr std::uint64_t mostFramesPerCompressedByte = 8192;

    // Enough for the engine and every meter to see a few blocks.
    constexpr int framesRendered = 4096;

    std::string framesBeyond (juce::int64 frames, std::uint64_t limit, std::size_t size)
    {
        return "read " + std::to_string (frames) + " frames from " + std::to_string (size) + " bytes (at most "
               + std::to_string (limit) + " fit)";
    }
} // namespace

std::string checkReadingAudio (QuillfernAudioProcessor& processor, const std::uint8_t* data, std::size_t size)
{
    // The renderer's own chunk walker and its reader of the metadata chunks
    // in RF64 and W64 files parse the same untrusted bytes, apart from the
    // audio reader; no chunk may lie beyond the bytes there are.
    {
        juce::MemoryInputStream stream (data, size, false);

        if (const auto map = render::readChunkMap (stream))
            for (const auto& chunk : map->chunks)
                if (chunk.bodyAt + chunk.size > static_cast<juce::int64> (size))
                    return "a chunk read past the end of the file";
    }

    for (const auto container : { render::Container::rf64, render::Container::w64 })
    {
        juce::MemoryInputStream stream (data, size, false);
        render::FileMetadata metadata;
        render::readLargeWaveChunks (container, stream, metadata);
    }

    juce::String error;
    auto input = render::AudioInput::open (std::make_unique<juce::MemoryInputStream> (data, size, false), error);

    if (input == nullptr)
        return error.isEmpty() || error.containsAnyOf ("\r\n")
                   ? "refused without a one-line reason: " + error.toStdString()
                   : std::string();

    const auto numChannels = input->getNumChannels();
    const auto bytesPerFrame = static_cast<std::uint64_t> (input->getBytesPerFrame());
    const auto mostFrames = bytesPerFrame > 0 ? size / bytesPerFrame : size * mostFramesPerCompressedByte;

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::AudioBuffer<float> start (numChannels, framesRendered);
    start.clear();

    for (int got; (got = input->read (block, blockSize)) > 0;)
    {
        const auto position = input->getFramesRead() - got;

        if (static_cast<std::uint64_t> (input->getFramesRead()) > mostFrames)
            return framesBeyond (input->getFramesRead(), mostFrames, size);

        if (position < framesRendered)
        {
            const auto count = static_cast<int> (std::min<juce::int64> (got, framesRendered - position));

            for (int channel = 0; channel < numChannels; ++channel)
                start.copyFrom (channel, static_cast<int> (position), block, channel, 0, count);
        }
    }

    const auto verdict = input->finish();

    if (verdict.failed() && verdict.getErrorMessage().containsAnyOf ("\r\n"))
        return "a failure of more than one line: " + verdict.getErrorMessage().toStdString();

    if (verdict.wasOk() && input->getDeclaredFrames().has_value()
        && input->getFramesRead() < *input->getDeclaredFrames())
        return "passed with " + std::to_string (input->getFramesRead()) + " of "
               + std::to_string (*input->getDeclaredFrames()) + " promised frames";

    // The render itself, as far as the channel count lets it go.
    if (numChannels > 2)
        return {};

    const auto frames = static_cast<int> (std::min<juce::int64> (input->getFramesRead(), framesRendered));
    juce::AudioBuffer<float> audio (start.getArrayOfWritePointers(), numChannels, frames);
    render::SignalMeter dry (numChannels, input->getSampleRate());
    dry.add (audio);

    if (auto processed = render::processAudio (processor, audio, input->getSampleRate(), {}); processed.failed())
        return "the processor refused it: " + processed.getErrorMessage().toStdString();

    render::SignalMeter wet (numChannels, input->getSampleRate());
    wet.add (audio);
    dry.figures();
    wet.figures();

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return "a rendered sample is not finite at frame " + std::to_string (i);

    return {};
}

} // namespace quillfern::fuzz
