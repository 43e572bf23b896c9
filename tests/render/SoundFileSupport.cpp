/*
 * Moves whole sound files between disk and JUCE buffers through libsndfile, as float samples. JUCE
 * keeps each channel apart while libsndfile takes interleaved frames, so both directions pass
 * through a temporary vector where sample i of channel c sits at i * channels + c: in stereo,
 * frame 3 of channel 1 is at index 7.
 */
#include "SoundFileSupport.h"

#include <sndfile.h>

#include <vector>

namespace quillfern::render::testing
{

bool writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, int format)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = audio.getNumChannels();
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (handle == nullptr)
        return false;

    const auto numChannels = audio.getNumChannels(), numFrames = audio.getNumSamples();
    std::vector<float> interleaved (static_cast<size_t> (numChannels * numFrames));

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numFrames; ++i)
            interleaved[static_cast<size_t> (i * numChannels + channel)] = audio.getSample (channel, i);

    const auto written = sf_writef_float (handle, interleaved.data(), numFrames);
    // sf_close stands first so that the handle is released even after a short write, which then
    // still returns false.
    return sf_close (handle) == 0 && written == numFrames;
}

std::optional<SoundFileContents> readSoundFile (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return std::nullopt;

    const auto numFrames = static_cast<int> (info.frames);
    std::vector<float> interleaved (static_cast<size_t> (info.channels * numFrames));
    const auto got = static_cast<int> (sf_readf_float (handle, interleaved.data(), numFrames));
    sf_close (handle);

    // Sized by the frames actually read, not by the count in the header, so a short read leaves no
    // padding at the end.
    SoundFileContents contents { info.format, info.samplerate, juce::AudioBuffer<float> (info.channels, got) };

    for (int channel = 0; channel < info.channels; ++channel)
        for (int i = 0; i < got; ++i)
            contents.audio.setSample (channel, i, interleaved[static_cast<size_t> (i * info.channels + channel)]);

    return contents;
}

} // namespace quillfern::render::testing
