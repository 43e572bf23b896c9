// Every run ends, and says how: files that crashed or hung the renderer,
// inputs that would block it, and signals wherever the run is.
#include "RenderTestSupport.h"

#include "render/measure/SignalMeter.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

// A mono WAV at any rate, 16-bit or float, through libsndfile (the
// framework's writer does not take every rate).
void writeMonoWav (const juce::File& file, int sampleRate, const std::vector<float>& samples, bool isFloat)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (out, nullptr) << sf_strerror (nullptr);
    EXPECT_EQ (sf_writef_float (out, samples.data(), static_cast<sf_count_t> (samples.size())),
               static_cast<sf_count_t> (samples.size()));
    sf_close (out);
}

std::vector<float> tone (int numSamples, float level = 0.5f)
{
    std::vector<float> samples (static_cast<size_t> (numSamples));

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = level * static_cast<float> (std::sin (0.3 * static_cast<double> (i)));

    return samples;
}

class RenderEnds : public RenderFolder
{
protected:
    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

// libebur128 takes 16 Hz and 17 Hz but then writes past its own buffer: such
// a file renders without loudness and true peak, and says so; the meters
// run from 18 Hz to 2822400 Hz.
TEST (SignalMeter, MetersLoudnessExactlyWhereTheLibraryCan)
{
    for (const auto& [rate, metered] : { std::pair { 16.0, false },
                                         std::pair { 17.0, false },
                                         { 18.0, true },
                                         { 2822400.0, true },
                                         { 2822401.0, false } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        EXPECT_EQ (SignalMeter::canMeterLoudness (rate), metered);

        // Hours of audio at the low rates: far past any buffer the library
        // could have overrun.
        const auto numFrames = rate < 100.0 ? 200000 : 96000;
        juce::AudioBuffer<float> audio (1, numFrames);

        for (int i = 0; i < numFrames; ++i)
            audio.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);

        SignalMeter meter (1, rate);
        meter.add (audio);
        const auto figures = meter.figures();

        EXPECT_EQ (figures.loudnessMetered, metered);
        EXPECT_EQ (std::isfinite (figures.truePeakDbtp), metered);
        EXPECT_NEAR (figures.samplePeakDbfs, -6.02, 0.01);
    }
}

TEST_F (RenderEnds, RatesTheMetersCannotTakeDoNotStopABatch)
{
    writeMonoWav (folder.getChildFile ("16.wav"), 16, {}, false); // empty as well
    writeMonoWav (folder.getChildFile ("17.wav"), 17, tone (100), false);
    writeMonoWav (folder.getChildFile ("48k.wav"), 48000, tone (4800), false);

    const auto run = runRenderer ({ "--output-dir", path ("out"), path ("16.wav"), path ("17.wav"), path ("48k.wav") });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesUnder (folder.getChildFile ("out")), "16.wav, 17.wav, 48k.wav");

    for (const auto* rate : { "16 Hz", "17 Hz" })
        EXPECT_TRUE (run.output.contains (juce::String ("loudness and true peak: not measured at ") + rate))
            << run.output;

    EXPECT_TRUE (run.output.contains ("3 rendered, 0 failed")) << run.output;

    // The 0.1 s file at 48 kHz is metered, but too short for a loudness.
    EXPECT_TRUE (run.output.contains ("too short")) << run.output;
    EXPECT_FALSE (run.output.contains ("-inf LUFS")) << run.output;
}

// The picture's axes are counted out, whatever the samples hold; samples that
// are not numbers are counted and reported.
TEST_F (RenderEnds, PlotsOfAnySampleValueEndAndNameWhatIsNotANumber)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        const char* note; // in the summary
    };

    auto huge = tone (4800);
    huge[2000] = 1.0e30f;
    auto large = tone (4800);
    large[2000] = 1.0e7f;
    auto extreme = tone (4800);
    extreme[100] = std::numeric_limits<float>::max();
    extreme[101] = -std::numeric_limits<float>::max();
    auto broken = tone (4800);
    broken[10] = std::numeric_limits<float>::quiet_NaN();
    broken[20] = -std::numeric_limits<float>::infinity();
    const std::vector<float> infinite (4800, std::numeric_limits<float>::infinity());

    const Case cases[] = {
        { "1e30.wav", huge, nullptr },
        { "1e7.wav", large, nullptr },
        { "max.wav", extreme, nullptr },
        { "nan.wav", broken, "NaN or infinite samples: 2 in the input" },
        { "infinite.wav", infinite, "NaN or infinite samples: 4800 in the input" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeMonoWav (folder.getChildFile (c.name), 48000, c.samples, true);
        const auto plot = folder.getChildFile (juce::String (c.name) + ".png");
        const auto run =
            runRenderer ({ "--force", "--plot", plot.getFullPathName(), path (c.name), path ("out.wav") }, 60000);

        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (plot.existsAsFile());

        if (c.note != nullptr)
            EXPECT_TRUE (run.output.contains (c.note)) << run.output;
        else
            EXPECT_FALSE (run.output.contains ("NaN")) << run.output;
    }
}

// A pipe, a device or a socket could block the reader forever: each is
// refused at once, by name, and a batch goes on with the other files.
TEST_F (RenderEnds, InputsThatAreNoFilesAreRefusedAtOnce)
{
    ASSERT_EQ (::mkfifo (path ("pipe.wav").toRawUTF8(), 0600), 0);
    writeMonoWav (folder.getChildFile ("good.wav"), 48000, tone (4800), false);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String culprit;
    };

    const std::vector<Case> cases {
        { { path ("pipe.wav"), path ("out.wav") }, 1, "'" + path ("pipe.wav") + "': it is a pipe (FIFO), not a file" },
        { { "--state", path ("pipe.wav"), path ("good.wav"), path ("out.wav") }, 1, "pipe (FIFO)" },
        { { "/dev/zero", path ("out.wav") }, 1, "'/dev/zero': it is a device, not a file" },
        { { "--output-dir", path ("batch"), path ("pipe.wav"), path ("good.wav") }, 1, "1 rendered, 1 failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments, 10000);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.culprit)) << run.output;
    }

    EXPECT_TRUE (folder.getChildFile ("batch/good.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

// SIGINT, SIGTERM and SIGHUP end a run within a second wherever it is,
// saying so and leaving no partial file; the process then ends by the signal
// itself, so that a shell loop over files stops too.
TEST_F (RenderEnds, SignalsEndTheRunWithinASecond)
{
    // Long enough to be still rendering, whatever the machine, when the signal comes.
    writeWav (folder.getChildFile ("long.wav"), makeBursts (1, 48000 * 600, 48000.0), 48000.0, 16);
    writeWav (folder.getChildFile ("long-stalls.wav"), makeBursts (1, 4800, 48000.0), 48000.0, 16);
    const auto before = filesUnder (folder);

    // A read that never returns, as from a stalled network share.
    auto asanOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    const juce::StringArray stallingReads { "LD_PRELOAD=" QUILLFERN_BLOCKING_READ,
                                            "ASAN_OPTIONS=" + asanOptions + ":verify_asan_link_order=0" };

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        juce::StringArray environment;
        int signal;
        const char* said;
    };

    const std::vector<Case> cases {
        { "rendering and plotting",
          { "--plot", path ("p.png"), path ("long.wav"), path ("out.wav") },
          {},
          SIGTERM,
          "stopped by SIGTERM: '" },
        { "rendering", { path ("long.wav"), path ("out.wav") }, {}, SIGINT, "stopped by SIGINT: '" },
        { "rendering a batch",
          { "--jobs", "1", "--output-dir", path ("o"), path ("long.wav"), path ("long-stalls.wav") },
          {},
          SIGINT,
          "0 rendered and kept, 2 stopped" },
        { "rendering, its terminal closed", { path ("long.wav"), path ("out.wav") }, {}, SIGHUP,
          "stopped by SIGHUP: '" },
        { "waiting on a read",
          { path ("long-stalls.wav"), path ("out.wav") },
          stallingReads,
          SIGTERM,
          "stopped by SIGTERM while a file was still being read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RendererProcess process (c.arguments, c.environment);
        ASSERT_TRUE (process.hasStarted());
        ASSERT_TRUE (process.waitUntilItCatches (c.signal, 20000)) << process.getOutput();
        juce::Thread::sleep (300);
        ASSERT_FALSE (process.waitForExit (0)) << "ended before the signal: " << process.getOutput();

        const auto signalled = juce::Time::getMillisecondCounterHiRes();
        process.sendSignal (c.signal);
        ASSERT_TRUE (process.waitForExit (10000));
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - signalled;

        EXPECT_LT (tookMs, 1000.0);
        EXPECT_EQ (process.getStatus(), -c.signal) << process.getOutput();
        EXPECT_TRUE (process.getOutput().contains (c.said)) << process.getOutput();
        EXPECT_EQ (filesUnder (folder), before);
    }

    const auto help = runRenderer ({ "--help" });
    EXPECT_TRUE (help.output.contains ("130") && help.output.contains ("143")) << help.output;
}

} // namespace
