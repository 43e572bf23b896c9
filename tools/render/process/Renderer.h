#pragma once

#include "render/read/FileMetadata.h"
#include "render/write/OutputFormat.h"
#include "render/measure/PlotRecorder.h"
#include "render/cli/RenderOptions.h"
#include "render/measure/SignalMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

class QuillfernAudioProcessor;

namespace quillfern::render
{

constexpr int defaultBlockSize = 512;

// Depth and Snap as a freshly made processor has them.
RenderSettings processorDefaults();

// The three parameters as the processor held them for a render.
struct AppliedSettings
{
    bool enable = true;
    float depth = 0.0f, snap = 0.0f;
};

// One file to render and what to make of it.
struct RenderJob
{
    juce::File input, output;
    std::optional<juce::File> plot;
    bool replaceExisting = false;
    RenderSettings settings;
    // A saved-state block, restored before the settings above are applied.
    const juce::MemoryBlock* state = nullptr;
    juce::String stateName;   // shown with the settings
    FormatRequest format;     // what the output is written as
    bool keepMetadata = true; // carry over what the input holds beside its audio
};

// What a render did, for the summary and the picture.
struct RenderReport
{
    juce::File input, output;
    std::optional<juce::File> plot;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 numFrames = 0;
    AppliedSettings settings;
    juce::String stateName;
    OutputEncoding encoding;
    juce::int64 clippedSamples = 0; // clipped at full scale in rounding to whole numbers
    bool grewToRf64 = false;        // a WAV past 4 GiB, finished as RF64
    MetadataOutcome metadata;       // what the input carried beside its audio, and what of it was kept
    SignalFigures dry, processed;   // processed: as written
    double seconds = 0.0;           // the whole render, reading and writing included
    double meteringSeconds = 0.0;   // of which: waiting on the meters (loudness, peaks and RMS run beside the render)
    double plotSeconds = 0.0;       // of which: tracing the stages and drawing the picture
};

// Told the fraction done after every block; answering false stops the
// render, which then fails and leaves no output behind.
using ProgressCallback = std::function<bool (double fraction)>;

// Applies a saved state (through the processor's own restore path) and then
// the explicit settings to a processor.
void applySettings (QuillfernAudioProcessor& processor, const juce::MemoryBlock* state, const RenderSettings& settings);

// Runs mono or stereo audio, in place, through a freshly prepared processor
// in blocks of at most blockSize samples, as a host would.
juce::Result processAudio (juce::AudioBuffer<float>& audio, double sampleRate, const RenderSettings& settings,
                           int blockSize = defaultBlockSize);

// The same through a processor the caller keeps, prepared afresh for this audio.
juce::Result processAudio (QuillfernAudioProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRate,
                           const RenderSettings& settings, int blockSize = defaultBlockSize);

// Writes a 32-bit float WAV. The file appears only once it is complete; on
// failure an existing file of that name is left as it was.
juce::Result writeFloatWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& output,
                            bool replaceExisting);

// Reads an audio file (WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis or Opus, MP3),
// processes it and writes the result in the format the job asks for (in the
// same way as writeFloatWav), at the input's sample rate and channel count;
// carries over what the input holds beside its audio where the output can
// hold it (read back from the written file to say what was kept),
// measures input and output as written, and draws the
// picture if the job asks for one. It writes only the job's output and plot,
// which the run's plan has checked. Only a regular file is read; a file whose
// data ends before its header says, or that the decoder rejects, fails. On
// failure, or when `progress` says stop (it is asked once more before
// anything is put in place), nothing is written and the message names the
// file at fault.
juce::Result renderFile (const RenderJob& job, RenderReport& report, const ProgressCallback& progress = {},
                         int blockSize = defaultBlockSize);

} // namespace quillfern::render
