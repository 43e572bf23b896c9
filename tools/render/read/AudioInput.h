#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

namespace quillfern::render
{

// An audio file opened for reading through libsndfile, block by block, from
// any stream (a file on disk or bytes in memory). It never believes a header
// beyond the data: frames come only from what the decoder delivers, and
// finish() says whether that was all the header promised and whether the
// decoder stopped on an error.
class AudioInput
{
public:
    ~AudioInput();

    // Detects the format from the contents. On failure, returns nothing and
    // sets `error` to one line (without the file's name).
    static std::unique_ptr<AudioInput> open (std::unique_ptr<juce::InputStream> stream, juce::String& error);

    int getNumChannels() const noexcept { return numChannels; }

    // libsndfile's handle, for what the file carries beside the audio.
    sf_private_tag* getHandle() const noexcept;

    // libsndfile's code for the container and sample format (SF_FORMAT_*).
    int getFormat() const noexcept { return format; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Frames the header promises, when it says so in a way that can be
    // checked (WAV and AIFF data chunks, FLAC's stream info).
    std::optional<juce::int64> getDeclaredFrames() const noexcept { return declaredFrames; }

    // For progress and the picture only: what the header says, else 0.
    juce::int64 getExpectedFrames() const noexcept;

    // Whether each frame has a fixed size in the file (PCM, float, A-law,
    // mu-law), so that the file's size bounds the number of frames.
    int getBytesPerFrame() const noexcept { return bytesPerFrame; }

    // Fills the first channels of `block` from the start; returns the number
    // of frames read, 0 at the end of the data or on a decoder error.
    int read (juce::AudioBuffer<float>& block, int maxFrames);

    juce::int64 getFramesRead() const noexcept { return framesRead; }

    // After the last read: fails when the decoder rejected the data or the
    // data ended before the frames the header promises.
    juce::Result finish() const;

private:
    struct Source;
    AudioInput() = default;

    std::unique_ptr<Source> source;
    int numChannels = 0, bytesPerFrame = 0, format = 0;
    double sampleRate = 0.0;
    juce::int64 reportedFrames = 0, framesRead = 0;
    std::optional<juce::int64> declaredFrames;
    std::vector<float> interleaved;
    bool decoderFailed = false;
    juce::String decoderError;

    JUCE_DECLARE_NON_COPYABLE (AudioInput)
};

} // namespace quillfern::render
