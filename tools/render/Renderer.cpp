/*
 * Runs audio through a QuillfernAudioProcessor block by block and writes the result as a 32-bit
 * float WAV. prepare() sets up layout, knobs and rate for both paths: processAudio() works in
 * place on a buffer in memory, while renderFile() streams from a reader to a FloatWavFile, one
 * block at a time. FloatWavFile has to be used in the order open(), write(), commit(); if it is
 * destroyed before commit(), the target stays as it was. Failures come back as a juce::Result
 * whose message is ready to show.
 */
#include "Renderer.h"

#include "engine/QuillfernAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace quillfern::render
{

namespace
{
    juce::String quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName() + "'";
    }

    // `what` starts the message, so it is a phrase such as "the audio" or a quoted path.
    juce::Result checkChannelCount (int numChannels, const juce::String& what)
    {
        if (numChannels == 1 || numChannels == 2)
            return juce::Result::ok();

        return juce::Result::fail (what + " has " + juce::String (numChannels)
                                   + " channels; only mono and stereo can be rendered");
    }

    // Mono in to mono out or stereo to stereo, as a host would set it up.
    juce::Result prepare (QuillfernAudioProcessor& processor, int numChannels, double sampleRate, int blockSize,
                          const RenderSettings& settings)
    {
        // The layout is set before prepareToPlay, so the processor prepares for the channels it
        // will really get.
        const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);

        if (! processor.setBusesLayout (layout))
            return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

        // An unset knob is not touched and keeps the processor's own default. The knobs are in
        // place before prepareToPlay, so they hold from the first sample.
        if (settings.depth.has_value())
            *processor.depthParam = *settings.depth;

        if (settings.snap.has_value())
            *processor.snapParam = *settings.snap;

        *processor.enableParam = ! settings.bypass;

        // prepareToPlay does not store the rate and block size in the base class; this call does,
        // so that getSampleRate() and getBlockSize() answer correctly.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        return juce::Result::ok();
    }

    // A 32-bit float WAV written to a hidden file beside the target and moved
    // into place by commit(), so no reader ever sees a partial file.
    class FloatWavFile
    {
    public:
        explicit FloatWavFile (const juce::File& targetFile)
            : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
        {
        }

        juce::Result open (double sampleRate, int numChannels)
        {
            // The target is checked before the temporary file is created, which gives a clearer
            // reason than a failed create would.
            if (target.isDirectory())
                return fail ("it is a folder");

            if (! target.getParentDirectory().isDirectory())
                return fail ("folder " + quoted (target.getParentDirectory()) + " does not exist");

            auto fileStream = temporary.getFile().createOutputStream();

            if (fileStream == nullptr)
                return fail ("cannot create a file in " + quoted (target.getParentDirectory()));

            juce::WavAudioFormat wav;
            // JUCE writes 32-bit WAV samples as floats. The writer takes over the stream only if
            // it could be created.
            writer.reset (wav.createWriterFor (fileStream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                               32, {}, 0));

            if (writer == nullptr)
                return fail ("cannot write " + juce::String (numChannels) + " channels at "
                             + juce::String (sampleRate) + " Hz as WAV");

            // Released only now: on the failure path above, fileStream still owns the stream and
            // closes it. From here the writer deletes it, and `stream` merely points to it.
            stream = fileStream.release();
            return juce::Result::ok();
        }

        bool write (const juce::AudioBuffer<float>& block)
        {
            return writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }

        juce::Result commit()
        {
            // Flushing writes the header, so a full disk shows up here and not
            // only in the writer's destructor, which cannot report it.
            const auto flushed = writer->flush();
            stream->flush();
            // The status is read after both flushes and before the writer goes, since the writer
            // deletes the stream. `stream` is cleared first so that it never dangles.
            const auto complete = flushed && stream->getStatus().wasOk();
            stream = nullptr;
            // Closes the temporary file, which Windows requires before it can be moved over the
            // target.
            writer.reset();

            if (! complete)
                return fail ("writing failed (disk full?)");

            if (! temporary.overwriteTargetFileWithTemporary())
                return fail ("cannot replace it");

            return juce::Result::ok();
        }

        juce::Result fail (const juce::String& reason) const
        {
            return juce::Result::fail ("cannot write " + quoted (target) + ": " + reason);
        }

    private:
        juce::File target;
        // Its destructor deletes the temporary file if it is still there, which cleans up after
        // every early return.
        juce::TemporaryFile temporary;
        // Owned by the writer; kept to check for errors after flushing.
        juce::FileOutputStream* stream = nullptr;
        // Declared after the temporary file, so it closes that file first.
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };
} // namespace

RenderSettings processorDefaults()
{
    const QuillfernAudioProcessor processor;
    // The processor has an enable switch and the settings a bypass flag, so the value is inverted
    // here, as it is in prepare().
    return { processor.depthParam->get(), processor.snapParam->get(), ! processor.enableParam->get() };
}

// Replaces the samples in `audio` with the processed ones. `blockSize` must be above 0, or the
// loop would not advance. If a check fails, the audio is left unchanged.
juce::Result processAudio (juce::AudioBuffer<float>& audio, double sampleRate, const RenderSettings& settings,
                           int blockSize)
{
    const auto numChannels = audio.getNumChannels();

    if (auto check = checkChannelCount (numChannels, "the audio"); check.failed())
        return check;

    QuillfernAudioProcessor processor;

    if (auto prepared = prepare (processor, numChannels, sampleRate, blockSize, settings); prepared.failed())
        return prepared;

    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        // A view into `audio`, not a copy, so processBlock writes straight to the caller's
        // samples. With 1000 samples and blocks of 512, the views cover 0 to 511 and 512 to 999.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, length);
        processor.processBlock (block, midi);
    }

    processor.releaseResources();
    return juce::Result::ok();
}

// Writes the whole buffer in one call; the target is replaced only if commit() succeeds.
juce::Result writeFloatWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& output)
{
    FloatWavFile file (output);

    if (auto opened = file.open (sampleRate, audio.getNumChannels()); opened.failed())
        return opened;

    if (! file.write (audio))
        return file.fail ("writing failed (disk full?)");

    return file.commit();
}

juce::Result renderFile (const juce::File& input, const juce::File& output, const RenderSettings& settings,
                         int blockSize)
{
    const auto cannotRead = [&input] (const juce::String& reason)
    {
        return juce::Result::fail ("cannot read " + quoted (input) + ": " + reason);
    };

    // The input is checked in full before the output is opened, so an unreadable input creates no
    // temporary file.
    if (input.isDirectory())
        return cannotRead ("it is a folder");

    if (! input.existsAsFile())
        return cannotRead ("no such file");

    auto inputStream = input.createInputStream();

    if (inputStream == nullptr)
        return cannotRead ("cannot open it");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Detected from the contents, so the file's name extension does not matter.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (inputStream)));

    if (reader == nullptr)
        return cannotRead ("not a WAV, AIFF or FLAC file");

    const auto numChannels = static_cast<int> (reader->numChannels);
    const auto sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    if (auto check = checkChannelCount (numChannels, quoted (input)); check.failed())
        return check;

    if (sampleRate <= 0.0)
        return cannotRead ("it has no sample rate");

    // Any return from here to the commit destroys `file`, which removes the temporary file and
    // leaves an existing output alone.
    FloatWavFile file (output);

    if (auto opened = file.open (sampleRate, numChannels); opened.failed())
        return opened;

    QuillfernAudioProcessor processor;

    if (auto prepared = prepare (processor, numChannels, sampleRate, blockSize, settings); prepared.failed())
        return prepared;

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    // Positions are 64-bit, so a long file does not overflow an int. A file with no samples skips
    // the loop and still gives a valid, empty WAV.
    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const auto blockLength = static_cast<int> (std::min (static_cast<juce::int64> (blockSize), length - position));
        // Covers just the first blockLength samples of the reused buffer, so a short last block
        // does not carry samples left over from the block before.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, 0, blockLength);

        if (! reader->read (block.getArrayOfWritePointers(), numChannels, position, blockLength))
            return cannotRead ("reading failed at sample " + juce::String (position));

        processor.processBlock (block, midi);

        if (! file.write (block))
            return file.fail ("writing failed (disk full?)");
    }

    processor.releaseResources();
    // Let go of the input first: it may be the file being replaced.
    reader.reset();
    return file.commit();
}

} // namespace quillfern::render
