/*
 * Renders audio through the processor, either a buffer in memory or a whole file. Both ways share
 * prepare, which sets the bus layout, then the saved state and explicit settings, then the rate
 * and block size. renderFile streams block by block: read, process, write, meter and, if a plot is
 * wanted, trace. It then closes the output, completes its metadata, reads it back as a check, and
 * only after that puts the picture and the render in place. An early return before that point
 * leaves the job's output uncommitted.
 */
#include "render/process/Renderer.h"

#include "render/read/AudioInput.h"
#include "render/FileMessages.h"
#include "render/read/InputFile.h"
#include "render/write/MetadataTransfer.h"
#include "render/measure/MeterThread.h"
#include "render/write/OutputFile.h"
#include "render/measure/PlotImage.h"
#include "render/write/WrittenAudioCheck.h"

#include "render/process/OfflineProcessor.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace quillfern::render
{

namespace
{
    juce::Result checkChannelCount (int numChannels, const juce::String& what)
    {
        if (numChannels == 1 || numChannels == 2)
            return juce::Result::ok();

        return juce::Result::fail (what + " has " + juce::String (numChannels)
                                   + " channels; only mono and stereo can be rendered"
                                     " (split it into mono or stereo files first)");
    }

    // Mono in to mono out or stereo to stereo, as a host would set it up.
    juce::Result prepare (QuillfernAudioProcessor& processor, int numChannels, double sampleRate, int blockSize,
                          const juce::MemoryBlock* state, const RenderSettings& settings)
    {
        const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);

        // The layout is settled first, so a refusal returns before any setting is applied or the
        // processor prepared.
        if (! processor.setBusesLayout (layout))
            return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

        applySettings (processor, state, settings);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        return juce::Result::ok();
    }

    AppliedSettings settingsOf (const QuillfernAudioProcessor& processor)
    {
        // Read back from the processor rather than taken from the request, so values that came
        // from a saved state or were left at their defaults are reported too.
        return { processor.enableParam->get(), processor.depthParam->get(), processor.snapParam->get() };
    }

    // For the progress bar: the header's length is only a guess.
    double fractionDone (juce::int64 done, juce::int64 expected)
    {
        // An expected length of 0 means unknown and gives 0. A header that promises 1000 frames
        // when 1500 arrive stays at 1.0 from frame 1000 on.
        return expected > 0 ? std::min (1.0, static_cast<double> (done) / static_cast<double> (expected)) : 0.0;
    }

    // The frames a stream holds that does not say, by reading it to the end;
    // nothing when told to stop.
    std::optional<juce::int64> countFrames (const juce::File& file, const ProgressCallback& progress)
    {
        juce::String ignored;
        // Opens the file a second time with a reader of its own, so the render's reader keeps its
        // position. Progress is reported as 0 throughout, since the count is not part of the
        // render proper. A file that cannot be opened here counts as 0 frames.
        auto reader = AudioInput::open (openInputFile (file, ignored), ignored);

        if (reader == nullptr)
            return 0;

        juce::AudioBuffer<float> scratch (reader->getNumChannels(), 8192);

        while (reader->read (scratch, scratch.getNumSamples()) > 0)
            if (progress && ! progress (0.0))
                return std::nullopt;

        return reader->getFramesRead();
    }

    // Seconds since `start`, from the high-resolution clock.
    double secondsSince (juce::int64 start)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    }
} // namespace

RenderSettings processorDefaults()
{
    const OfflineProcessor processor;
    // bypass is the opposite of the enable parameter, hence the negation.
    return { processor.depthParam->get(), processor.snapParam->get(), ! processor.enableParam->get() };
}

void applySettings (QuillfernAudioProcessor& processor, const juce::MemoryBlock* state, const RenderSettings& settings)
{
    if (state != nullptr)
        processor.setStateInformation (state->getData(), static_cast<int> (state->getSize()));

    // The state goes in first, so an explicit value wins over the saved one, and an unset value
    // leaves the saved one standing.
    if (settings.depth.has_value())
        *processor.depthParam = *settings.depth;

    if (settings.snap.has_value())
        *processor.snapParam = *settings.snap;

    // bypass can only switch the effect off. With bypass false, a state saved with enable off
    // still renders with the effect off.
    if (settings.bypass)
        *processor.enableParam = false;
}

juce::Result processAudio (juce::AudioBuffer<float>& audio, double sampleRate, const RenderSettings& settings,
                           int blockSize)
{
    OfflineProcessor processor;
    return processAudio (processor, audio, sampleRate, settings, blockSize);
}

juce::Result processAudio (QuillfernAudioProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRate,
                           const RenderSettings& settings, int blockSize)
{
    const auto numChannels = audio.getNumChannels();

    if (auto check = checkChannelCount (numChannels, "the audio"); check.failed())
        return check;

    if (auto prepared = prepare (processor, numChannels, sampleRate, blockSize, nullptr, settings); prepared.failed())
        return prepared;

    juce::MidiBuffer midi;

    // blockSize is the loop's step and must be at least 1. With 1200 samples and blocks of 512 the
    // lengths are 512, 512 and 176. Empty audio runs no block and succeeds.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        // This buffer refers to the caller's samples instead of copying them, which is what makes
        // the processing happen in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, length);
        processor.processBlock (block, midi);
    }

    processor.releaseResources();
    return juce::Result::ok();
}

juce::Result writeFloatWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& output,
                            bool replaceExisting)
{
    AudioOutputFile file (output, replaceExisting);

    if (auto opened = file.open (sampleRate, audio.getNumChannels(), {}); opened.failed())
        return opened;

    juce::AudioBuffer<float> copy (audio);

    if (! file.write (copy))
        return file.writingFailed();

    return file.commit();
}

juce::Result renderFile (const RenderJob& job, RenderReport& report, const ProgressCallback& progress, int blockSize)
{
    const auto started = juce::Time::getHighResolutionTicks();
    const auto& input = job.input;
    const auto cannotRead = [&input] (const juce::String& reason)
    { return juce::Result::fail ("cannot read " + quoted (input) + ": " + reason); };
    const auto stopped = [&job]
    { return juce::Result::fail ("stopped before " + quoted (job.output) + " was complete; nothing was written"); };
    // An empty callback counts as permission to go on.
    const auto keepGoing = [&progress] (double fraction) { return ! progress || progress (fraction); };

    juce::String whyNot;
    auto stream = openInputFile (input, whyNot);

    if (stream == nullptr)
        return cannotRead (whyNot);

    auto reader = AudioInput::open (std::move (stream), whyNot);

    if (reader == nullptr)
        return cannotRead (whyNot);

    const auto numChannels = reader->getNumChannels();
    const auto sampleRate = reader->getSampleRate();
    auto expected = reader->getExpectedFrames();

    if (auto check = checkChannelCount (numChannels, quoted (input)); check.failed())
        return check;

    // The encoding and the length limit are settled before the output is opened, so a request that
    // cannot be met ends without starting a file.
    const auto encoding = resolveEncoding (job.format, reader->getFormat(), containerNamedBy (job.output), whyNot);

    if (! encoding.has_value())
        return juce::Result::fail ("cannot render " + quoted (input) + " into " + quoted (job.output) + ": " + whyNot);

    if (const auto tooLong = whyTooLong (*encoding, numChannels, expected); tooLong.isNotEmpty())
        return juce::Result::fail ("cannot render " + quoted (input) + " into " + quoted (job.output) + ": " + tooLong);

    AudioOutputFile file (job.output, job.replaceExisting);

    // Seeded from the two file names without their folders, so the seed does not depend on where
    // the files lie or on the order in which a batch renders them.
    const auto ditherSeed = SampleQuantizer::seedFor (job.output.getFileName(), input.getFileName());

    if (auto opened = file.open (sampleRate, numChannels, *encoding, ditherSeed); opened.failed())
        return opened;

    // Built even when metadata is not kept, because it also supplies the outcome for the report in
    // that case. What is to be carried over is offered before the first audio is written; complete
    // and verify follow once the file is closed.
    MetadataTransfer metadata (*reader, input);

    if (job.keepMetadata)
        metadata.offer (file, *encoding, sampleRate, numChannels);

    OfflineProcessor processor;

    if (auto prepared = prepare (processor, numChannels, sampleRate, blockSize, job.state, job.settings);
        prepared.failed())
        return prepared;

    // Reset only now, so a failure further up leaves the caller's report as it was. numFrames
    // holds the header's figure until the frames have really been read.
    report = {};
    report.input = job.input;
    report.output = job.output;
    report.plot = job.plot;
    report.numChannels = numChannels;
    report.sampleRate = sampleRate;
    report.numFrames = expected;
    report.settings = settingsOf (processor);
    report.stateName = job.stateName;
    report.encoding = *encoding;

    MeterThread dryMeter (numChannels, sampleRate, blockSize), processedMeter (numChannels, sampleRate, blockSize);
    std::optional<GainTrace> trace;
    std::optional<PlotRecorder> recorder;
    std::vector<StageGains> gains;

    if (job.plot.has_value())
    {
        // Uses the settings read back from the processor, not those of the job, so the trace
        // follows a restored state as well.
        trace.emplace (sampleRate, numChannels, report.settings.enable, static_cast<double> (report.settings.depth),
                       static_cast<double> (report.settings.snap));
        // The picture spreads the file over its width, so a stream that does
        // not say its length is counted first.
        if (expected == 0)
        {
            const auto counted = countFrames (input, progress);

            if (! counted.has_value())
                return stopped();

            expected = *counted;
        }

        recorder.emplace (numChannels, sampleRate, expected, plotColumnsFor (numChannels));
        gains.resize (static_cast<size_t> (blockSize));
    }

    // Allocated once at full block size; the loop makes views of the length actually read, which
    // may be shorter than blockSize.
    juce::AudioBuffer<float> dryBuffer (numChannels, blockSize), wetBuffer (numChannels, blockSize),
        traceBuffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 meteringTicks = 0, plotTicks = 0;

    // As many frames as the decoder delivers, whatever the header said.
    for (int blockLength; (blockLength = reader->read (dryBuffer, blockSize)) > 0;)
    {
        // getFramesRead already includes this block, so its length is taken off to get the start.
        // After a third block of 512 it says 1536, and position is 1024.
        const auto position = reader->getFramesRead() - blockLength;
        juce::AudioBuffer<float> dry (dryBuffer.getArrayOfWritePointers(), numChannels, 0, blockLength);
        juce::AudioBuffer<float> wet (wetBuffer.getArrayOfWritePointers(), numChannels, 0, blockLength);

        // processBlock overwrites its buffer, and the dry samples are still needed for the meter
        // and the plot.
        for (int channel = 0; channel < numChannels; ++channel)
            wet.copyFrom (channel, 0, dry, channel, 0, blockLength);

        processor.processBlock (wet, midi);

        if (! file.write (wet))
            return file.writingFailed();

        auto ticks = juce::Time::getHighResolutionTicks();
        // Metered after file.write has had the block, since the processed figures describe the
        // audio as written.
        dryMeter.add (dry);
        processedMeter.add (wet);
        const auto metered = juce::Time::getHighResolutionTicks();
        meteringTicks += metered - ticks;

        if (recorder.has_value())
        {
            juce::AudioBuffer<float> traced (traceBuffer.getArrayOfWritePointers(), numChannels, 0, blockLength);

            for (int channel = 0; channel < numChannels; ++channel)
                traced.copyFrom (channel, 0, dry, channel, 0, blockLength);

            // The trace works on its own copy and fills gains, which the recorder reads next; dry
            // has to stay untouched for it.
            trace->process (traced, gains.data());
            recorder->add (dry, wet, gains.data());
            plotTicks += juce::Time::getHighResolutionTicks() - metered;
        }

        if (! keepGoing (fractionDone (position + blockLength, expected)))
            return stopped();
    }

    // The loop ends whenever read yields nothing, which alone does not tell a proper end from data
    // that broke off; finish does.
    if (auto complete = reader->finish(); complete.failed())
        return cannotRead (complete.getErrorMessage());

    processor.releaseResources();

    // The file has to be closed before the metadata step and the check below open what is on disk.
    if (auto closed = file.close(); closed.failed())
        return closed;

    if (auto completed = job.keepMetadata ? metadata.complete (file.getWrittenFile()) : juce::Result::ok();
        completed.failed())
        return juce::Result::fail (cannotWrite (job.output, completed.getErrorMessage()));

    // The check expects the frames really read, not the number in the header, which may be wrong
    // or absent.
    if (auto readBack = checkWrittenAudio (std::make_unique<juce::FileInputStream> (file.getWrittenFile()),
                                           { reader->getFramesRead(), numChannels, sampleRate });
        readBack.failed())
        return juce::Result::fail (cannotWrite (job.output, readBack.getErrorMessage()));

    report.metadata = job.keepMetadata ? metadata.verify (file.getWrittenFile()) : metadata.droppedOnRequest();
    report.numFrames = reader->getFramesRead();
    report.clippedSamples = file.getClippedSamples();
    report.grewToRf64 = file.grewToRf64();
    const auto meteringLeft = juce::Time::getHighResolutionTicks();
    // Waiting for the meters to finish counts as metering time. Their figures must be in the
    // report before drawPlot receives it.
    report.dry = dryMeter.finish();
    report.processed = processedMeter.finish();
    meteringTicks += juce::Time::getHighResolutionTicks() - meteringLeft;
    report.meteringSeconds = juce::Time::highResolutionTicksToSeconds (meteringTicks);
    reader.reset();

    // The picture is drawn and put in place before the render is, so that a
    // picture that cannot be written leaves no render without it; if the
    // render then cannot be put in place, the picture goes too.
    if (recorder.has_value())
    {
        const auto drawingStarted = juce::Time::getHighResolutionTicks();
        const auto picture = drawPlot (recorder->finish(), report);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        plotTicks += juce::Time::getHighResolutionTicks() - drawingStarted;

        // The last chance to stop: past this point the picture, and then the render, are put in
        // place.
        if (! keepGoing (1.0))
            return stopped();

        if (auto written = writeFileAtomically (*job.plot, png.getMemoryBlock(), job.replaceExisting); written.failed())
            return written;
    }
    else if (! keepGoing (1.0))
    {
        return stopped();
    }

    if (auto committed = file.commit(); committed.failed())
    {
        if (job.plot.has_value())
            job.plot->deleteFile();

        return committed;
    }

    // The timings are filled in last, so they are valid only when the render succeeds; the picture
    // is drawn without them.
    report.plotSeconds = juce::Time::highResolutionTicksToSeconds (plotTicks);
    report.seconds = secondsSince (started);
    return juce::Result::ok();
}

} // namespace quillfern::render
