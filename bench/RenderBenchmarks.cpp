// The renderer's speed on whole files, as multiples of real time (seconds of
// audio per second of wall time) measured side by side in one run: one file
// with its full summary, the two meters alone, and a batch of eight files
// rendered one after another and several at once.
#include "BenchmarkSignals.h"

#include "render/process/JobPool.h"
#include "render/process/Renderer.h"
#include "render/measure/SignalMeter.h"

#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <juce_core/juce_core.h>

namespace
{
using namespace quillfern;

constexpr int numFiles = 8;
constexpr int secondsPerFile = 60;
constexpr int framesPerFile = secondsPerFile * static_cast<int> (bench::sampleRate);

juce::AudioBuffer<float> minuteOfDrums()
{
    const auto loop = bench::drumLoop (2, framesPerFile);
    juce::AudioBuffer<float> audio (2, framesPerFile);

    for (int channel = 0; channel < 2; ++channel)
        audio.copyFrom (channel, 0, loop[static_cast<size_t> (channel)].data(), framesPerFile);

    return audio;
}

// Eight one-minute stereo files, written once for all the cases.
struct Files
{
    Files()
    {
        folder.createDirectory();
        const auto audio = minuteOfDrums();

        for (int i = 0; i < numFiles; ++i)
        {
            render::RenderJob job;
            job.input = folder.getChildFile ("in" + juce::String (i) + ".wav");
            job.output = folder.getChildFile ("out" + juce::String (i) + ".wav");
            job.replaceExisting = true;
            render::writeFloatWav (audio, bench::sampleRate, job.input, true);
            jobs.push_back (job);
        }
    }

    ~Files() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("quillfern-render-bench", {}, false);
    std::vector<render::RenderJob> jobs;
};

Files& files()
{
    static Files shared;
    return shared;
}

// The eight renders, written as `format` asks (a float WAV when it is left
// open), each under the name of its container.
std::vector<render::RenderJob> jobsWriting (const render::FormatRequest& format)
{
    auto jobs = files().jobs;

    for (auto& job : jobs)
    {
        job.format = format;

        if (format.container.has_value())
            job.output = job.output.withFileExtension (render::extensionOf (*format.container));
    }

    return jobs;
}

void renderBatch (benchmark::State& state, int numThreads, const render::FormatRequest& format = {})
{
    const auto jobs = jobsWriting (format);

    for (auto _ : state)
    {
        std::atomic<int> failures { 0 };
        render::runInOrder (
            numFiles, numThreads,
            [&] (int index)
            {
                render::RenderReport report;
                failures += render::renderFile (jobs[static_cast<size_t> (index)], report).failed() ? 1 : 0;
            },
            [] (int) {}, [] {}, [] { return true; });

        if (failures > 0)
            state.SkipWithError ("a render failed");
    }

    state.counters["audio_seconds"] =
        benchmark::Counter (numFiles * secondsPerFile * static_cast<double> (state.iterations()));
}

void Render_OneFile (benchmark::State& state)
{
    const auto& job = files().jobs.front();

    for (auto _ : state)
    {
        render::RenderReport report;

        if (render::renderFile (job, report).failed())
            state.SkipWithError ("the render failed");
    }

    state.counters["audio_seconds"] = benchmark::Counter (secondsPerFile * static_cast<double> (state.iterations()));
}

// Input and output meters one after the other on this thread: what the
// summary cost a render before the meters ran beside it.
void Render_MetersInTurn (benchmark::State& state)
{
    const auto audio = minuteOfDrums();

    for (auto _ : state)
    {
        render::SignalMeter dry (2, bench::sampleRate), wet (2, bench::sampleRate);

        for (int start = 0; start < framesPerFile; start += render::defaultBlockSize)
        {
            const auto length = std::min (render::defaultBlockSize, framesPerFile - start);
            const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start,
                                                  length);
            dry.add (block);
            wet.add (block);
        }

        benchmark::DoNotOptimize (dry.figures());
        benchmark::DoNotOptimize (wet.figures());
    }

    state.counters["audio_seconds"] = benchmark::Counter (secondsPerFile * static_cast<double> (state.iterations()));
}

// The same two meters as libebur128 alone gives them, every sample through
// its oversampling true-peak filter: what the summary cost before the
// true-peak meter learnt to skip what cannot raise the peak.
void Render_LibraryMetersInTurn (benchmark::State& state)
{
    const auto audio = minuteOfDrums();
    std::vector<float> interleaved (static_cast<size_t> (render::defaultBlockSize * 2));

    for (auto _ : state)
    {
        ebur128_state* meters[] = { ebur128_init (2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
                                    ebur128_init (2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK) };

        for (int start = 0; start < framesPerFile; start += render::defaultBlockSize)
        {
            const auto length = std::min (render::defaultBlockSize, framesPerFile - start);

            for (int i = 0; i < length; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    interleaved[static_cast<size_t> (i * 2 + channel)] = audio.getSample (channel, start + i);

            for (auto* meter : meters)
                ebur128_add_frames_float (meter, interleaved.data(), static_cast<size_t> (length));
        }

        for (auto* meter : meters)
        {
            double figure = 0.0;
            ebur128_true_peak (meter, 0, &figure);
            ebur128_loudness_global (meter, &figure);
            benchmark::DoNotOptimize (figure);
            ebur128_destroy (&meter);
        }
    }

    state.counters["audio_seconds"] = benchmark::Counter (secondsPerFile * static_cast<double> (state.iterations()));
}

void Render_BatchSerial (benchmark::State& state)
{
    renderBatch (state, 1);
}

void Render_BatchParallel (benchmark::State& state)
{
    renderBatch (state, juce::SystemStats::getNumCpus());
}

// The same batches written as 24-bit FLAC: dither and encoding are the new cost.
const render::FormatRequest flac24 { render::Container::flac, false, render::WordLength::pcm24, false };

void Render_BatchSerialFlac24 (benchmark::State& state)
{
    renderBatch (state, 1, flac24);
}

void Render_BatchParallelFlac24 (benchmark::State& state)
{
    renderBatch (state, juce::SystemStats::getNumCpus(), flac24);
}

} // namespace

// Wall time, not this thread's CPU time: the work runs on other threads.
BENCHMARK (Render_OneFile)->Name ("Render/OneFile")->Iterations (3)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (Render_MetersInTurn)
    ->Name ("Render/MetersInTurn")
    ->Iterations (3)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Render_LibraryMetersInTurn)
    ->Name ("Render/LibraryMetersInTurn")
    ->Iterations (3)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Render_BatchSerial)
    ->Name ("Render/BatchSerial")
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Render_BatchParallel)
    ->Name ("Render/BatchParallel")
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Render_BatchSerialFlac24)
    ->Name ("Render/BatchSerialFlac24")
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Render_BatchParallelFlac24)
    ->Name ("Render/BatchParallelFlac24")
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
