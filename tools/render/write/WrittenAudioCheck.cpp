/*
 * Reopens a finished output as an input and compares its frame count, channels and rate with the
 * rendered ones, turning a failed open or any difference into a one-line reason; sample values are
 * not compared.
 */
#include "render/write/WrittenAudioCheck.h"

#include "render/read/AudioInput.h"

namespace quillfern::render
{

namespace
{
    juce::String describe (const AudioShape& shape)
    {
        return juce::String (shape.numFrames) + " frames of " + juce::String (shape.numChannels) + " channels at "
               + juce::String (shape.sampleRate, 0) + " Hz";
    }
} // namespace

juce::Result checkWrittenAudio (std::unique_ptr<juce::InputStream> written, const AudioShape& rendered)
{
    juce::String error;
    const auto reader = AudioInput::open (std::move (written), error);

    if (reader == nullptr)
        return juce::Result::fail ("it does not read back (" + error + ")");

    const AudioShape found { reader->getExpectedFrames(), reader->getNumChannels(), reader->getSampleRate() };

    // The rate must match exactly, with no tolerance: SoundFileSink stores it rounded to whole
    // hertz, so a rendered rate of 44100.4 would read back as 44100 and fail.
    if (found.numFrames != rendered.numFrames || found.numChannels != rendered.numChannels
        || found.sampleRate != rendered.sampleRate)
        return juce::Result::fail ("it reads back as " + describe (found) + ", not the " + describe (rendered)
                                   + " rendered");

    return juce::Result::ok();
}

} // namespace quillfern::render
