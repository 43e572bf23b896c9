#include "RenderTestSupport.h"

#include "render/measure/GainTrace.h"
#include "render/measure/PlotRecorder.h"
#include "render/process/Renderer.h"
#include "render/measure/SignalMeter.h"
#include "render/cli/Summary.h"

#include "engine/QuillfernAudioProcessor.h"

#include <ebur128.h>

#include <cmath>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

constexpr double twoPi = juce::MathConstants<double>::twoPi;

juce::AudioBuffer<float> sine (int numChannels, double seconds, double sampleRate, double frequency, double amplitude,
                               double phase = 0.0)
{
    juce::AudioBuffer<float> audio (numChannels, juce::roundToInt (seconds * sampleRate));

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i,
                             static_cast<float> (amplitude * std::sin (twoPi * frequency * i / sampleRate + phase)));

    return audio;
}

SignalFigures measure (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    SignalMeter meter (audio.getNumChannels(), sampleRate);

    // In uneven blocks, as a render delivers them.
    for (int start = 0; start < audio.getNumSamples(); start += 1000)
    {
        const auto length = std::min (1000, audio.getNumSamples() - start);
        meter.add (juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()),
                                             audio.getNumChannels(), start, length));
    }

    return meter.figures();
}

double dbOf (double gain)
{
    return 20.0 * std::log10 (gain);
}

TEST (SignalMeter, MeasuresKnownSignals)
{
    const auto minus23 = std::pow (10.0, -23.0 / 20.0);

    // The reference tone of loudness meters: a stereo 1 kHz sine peaking at
    // -23 dBFS reads -23 LUFS. Peak, RMS (3 dB below a sine's peak) and
    // crest factor follow from its shape.
    const auto tone = measure (sine (2, 10.0, 48000.0, 1000.0, minus23), 48000.0);
    EXPECT_NEAR (tone.integratedLufs, -23.0, 0.1);
    EXPECT_NEAR (tone.samplePeakDbfs, -23.0, 0.01);
    EXPECT_NEAR (tone.truePeakDbtp, -23.0, 0.1);
    EXPECT_NEAR (tone.rmsDbfs, -23.0 - dbOf (std::sqrt (2.0)), 0.01);
    EXPECT_NEAR (tone.crestFactorDb, dbOf (std::sqrt (2.0)), 0.01);

    // A quarter-rate sine sampled 45 degrees off its peaks: every sample is
    // 3 dB below the true peak, which only the oversampled meter sees.
    const auto offPeak = measure (sine (1, 2.0, 48000.0, 12000.0, 0.5, juce::MathConstants<double>::pi / 4.0), 48000.0);
    EXPECT_NEAR (offPeak.samplePeakDbfs, dbOf (0.5) - 3.01, 0.02);
    EXPECT_NEAR (offPeak.truePeakDbtp, dbOf (0.5), 0.3);

    // Silence and a file shorter than a loudness block have no loudness,
    // but nothing that is not a number where a number can be given.
    juce::AudioBuffer<float> silent (2, 48000);
    silent.clear();
    const auto silence = measure (silent, 48000.0);
    EXPECT_TRUE (std::isinf (silence.samplePeakDbfs) && silence.samplePeakDbfs < 0);
    EXPECT_TRUE (std::isinf (silence.integratedLufs) && silence.integratedLufs < 0);
    EXPECT_TRUE (std::isnan (silence.crestFactorDb));

    const auto blip = measure (sine (1, 0.1, 48000.0, 1000.0, 0.5), 48000.0);
    EXPECT_TRUE (std::isinf (blip.integratedLufs));
    EXPECT_NEAR (blip.samplePeakDbfs, dbOf (0.5), 0.01);

    // Which of them is too short to say: one frame short of a 400 ms block
    // is, and has no loudness; a whole block is not, and has one.
    const auto justShort = measure (sine (1, 19199.0 / 48000.0, 48000.0, 1000.0, 0.5), 48000.0);
    const auto oneBlock = measure (sine (1, 0.4, 48000.0, 1000.0, 0.5), 48000.0);
    EXPECT_TRUE (blip.tooShortForLoudness && justShort.tooShortForLoudness);
    EXPECT_TRUE (std::isinf (justShort.integratedLufs));
    EXPECT_FALSE (oneBlock.tooShortForLoudness || silence.tooShortForLoudness);
    EXPECT_TRUE (std::isfinite (oneBlock.integratedLufs));

    // A NaN in a float file is measured as silence, not spread into every figure.
    auto broken = sine (2, 1.0, 48000.0, 1000.0, 0.5);
    broken.setSample (1, 100, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (0, 200, std::numeric_limits<float>::infinity());
    const auto patched = measure (broken, 48000.0);
    EXPECT_NEAR (patched.samplePeakDbfs, dbOf (0.5), 0.01);
    EXPECT_TRUE (std::isfinite (patched.truePeakDbtp) && std::isfinite (patched.integratedLufs));
}

// Figures taken independently of the renderer: peak and RMS by hand,
// loudness and true peak by libebur128 called directly.
SignalFigures independently (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto numChannels = audio.getNumChannels();
    const auto numFrames = audio.getNumSamples();
    double peak = 0.0, squares = 0.0;
    std::vector<float> interleaved;

    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            const double x = audio.getSample (c, i);
            peak = std::max (peak, std::abs (x));
            squares += x * x;
            interleaved.push_back (static_cast<float> (x));
        }

    auto* state = ebur128_init (static_cast<unsigned> (numChannels), static_cast<unsigned long> (sampleRate),
                                EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float (state, interleaved.data(), static_cast<size_t> (numFrames));
    double lufs = 0.0, truePeak = 0.0;
    ebur128_loudness_global (state, &lufs);

    for (int c = 0; c < numChannels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (state, static_cast<unsigned> (c), &channelPeak);
        truePeak = std::max (truePeak, channelPeak);
    }

    ebur128_destroy (&state);
    const auto rms = std::sqrt (squares / (numFrames * numChannels));
    return { dbOf (peak), dbOf (truePeak), lufs, dbOf (rms), dbOf (peak / rms) };
}

void expectFiguresInJson (const juce::var& json, const SignalFigures& expected)
{
    EXPECT_NEAR (static_cast<double> (json["samplePeakDbfs"]), expected.samplePeakDbfs, 0.006);
    EXPECT_NEAR (static_cast<double> (json["truePeakDbtp"]), expected.truePeakDbtp, 0.006);
    EXPECT_NEAR (static_cast<double> (json["integratedLufs"]), expected.integratedLufs, 0.006);
    EXPECT_NEAR (static_cast<double> (json["rmsDbfs"]), expected.rmsDbfs, 0.006);
    EXPECT_NEAR (static_cast<double> (json["crestFactorDb"]), expected.crestFactorDb, 0.006);
}

TEST_F (RenderFolder, SummaryAgreesWithIndependentFiguresAndThePlotIsDrawn)
{
    // The reference tone with a burst on top, so that the effect acts.
    auto audio = sine (2, 3.0, 48000.0, 1000.0, std::pow (10.0, -23.0 / 20.0));
    const auto bursts = makeBursts (2, audio.getNumSamples(), 48000.0);

    for (int c = 0; c < 2; ++c)
        audio.addFrom (c, 0, bursts, c, 0, audio.getNumSamples(), 1.5f);

    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, audio, 48000.0, 32);

    RenderJob job { input,
                    folder.getChildFile ("out.wav"),
                    folder.getChildFile ("plot.png"),
                    false,
                    { 0.7f, 0.8f, false },
                    nullptr,
                    {},
                    {} };
    RenderReport report;
    const auto result = renderFile (job, report);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Through the JSON text, as a script would read it.
    const auto json = juce::JSON::parse (juce::JSON::toString (summaryJson (report)));
    const auto rendered = readWav (job.output);
    ASSERT_TRUE (rendered.has_value());

    expectFiguresInJson (json["inputFigures"], independently (audio, 48000.0));
    expectFiguresInJson (json["outputFigures"], independently (rendered->audio, 48000.0));
    EXPECT_EQ (static_cast<juce::int64> (json["frames"]), audio.getNumSamples());
    EXPECT_NEAR (static_cast<double> (json["durationSeconds"]), 3.0, 1e-9);
    EXPECT_NEAR (static_cast<double> (json["settings"]["depth"]), 0.7, 1e-9);
    EXPECT_EQ (json["settings"]["enable"], juce::var (true));
    EXPECT_GT (static_cast<double> (json["realtimeFactor"]), 0.0);
    EXPECT_EQ (json["plot"].toString(), job.plot->getFullPathName());

    const auto text = summaryText (report);
    EXPECT_TRUE (text.contains ("LUFS") && text.contains ("dBTP") && text.contains ("realtime")) << text;

    // The picture decodes, is large enough, and shows the waveforms and the
    // raise in their colours.
    const auto image = juce::ImageFileFormat::loadFrom (*job.plot);
    ASSERT_TRUE (image.isValid());
    EXPECT_GE (image.getWidth(), 1200);
    EXPECT_GE (image.getHeight(), 800);

    int blue = 0, green = 0, grey = 0;

    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto r = pixel.getRed(), g = pixel.getGreen(), b = pixel.getBlue();
            blue += (b > 180 && r < 130 && b - r > 80) ? 1 : 0;
            green += (g > 100 && r < 100 && b < 100) ? 1 : 0;
            grey += (r == g && g == b && r > 120 && r < 200) ? 1 : 0;
        }

    EXPECT_GT (blue, 2000);
    EXPECT_GT (green, 200);
    EXPECT_GT (grey, 2000);
}

// The overview shows the raise in its own strong colour beyond the input's
// outline, and only where there is one: a bypassed render shows none.
TEST_F (RenderFolder, ThePlotShowsWhatTheEffectAdds)
{
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, makeBursts (2, 48000, 48000.0), 48000.0, 24);

    const auto addedPixels = [&] (bool bypass)
    {
        const auto plot = folder.getChildFile (bypass ? "bypassed.png" : "enabled.png");
        RenderJob job { input, folder.getChildFile ("out.wav"), plot, true, { 0.5f, 0.8f, bypass }, nullptr, {}, {} };
        RenderReport report;
        EXPECT_TRUE (renderFile (job, report).wasOk());
        const auto image = juce::ImageFileFormat::loadFrom (plot);
        EXPECT_TRUE (image.isValid());
        int count = 0;

        // The two channel panels: the left part of the picture's upper half.
        for (int y = 0; y < image.getHeight() * 6 / 10; ++y)
            for (int x = 0; x < image.getWidth() * 6 / 10; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                count += (pixel.getBlue() > 150 && pixel.getRed() < 60 && pixel.getGreen() < 140) ? 1 : 0;
            }

        return count;
    };

    // The legend's swatch is in that area too: 22 x 12 pixels.
    EXPECT_GT (addedPixels (false), 1000);
    EXPECT_LT (addedPixels (true), 22 * 12 + 1);
}

TEST (GainTrace, SoundsExactlyLikeTheProcessorAndShowsBothStages)
{
    struct Case
    {
        int numChannels;
        bool bypass;
    };

    for (const auto& c : { Case { 1, false }, Case { 2, false }, Case { 2, true } })
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels" + (c.bypass ? ", bypassed" : ""));
        const juce::ScopedJuceInitialiser_GUI messageThread;
        auto bursts = makeBursts (c.numChannels, 24000, 48000.0);
        bursts.applyGain (2.0f); // into the limiter

        const RenderSettings settings { 0.8f, 0.9f, c.bypass };
        auto processed = bursts;
        ASSERT_TRUE (processAudio (processed, 48000.0, settings).wasOk());

        // The knob values as the processor holds them, snapped to its steps.
        QuillfernAudioProcessor knobs;
        applySettings (knobs, nullptr, settings);

        auto traced = bursts;
        std::vector<StageGains> gains (static_cast<size_t> (bursts.getNumSamples()));
        GainTrace trace (48000.0, c.numChannels, ! c.bypass, static_cast<double> (knobs.depthParam->get()),
                         static_cast<double> (knobs.snapParam->get()));

        for (int start = 0; start < bursts.getNumSamples(); start += 300)
        {
            juce::AudioBuffer<float> block (traced.getArrayOfWritePointers(), c.numChannels, start,
                                            std::min (300, bursts.getNumSamples() - start));
            trace.process (block, gains.data() + start);
        }

        EXPECT_EQ (firstDifference (traced, c.bypass ? bursts : processed), -1);

        float highest = 0.0f, deepest = 0.0f;

        for (const auto& g : gains)
        {
            highest = std::max (highest, g.raiseDb);
            deepest = std::min (deepest, g.limiterDb);
        }

        if (c.bypass)
        {
            EXPECT_EQ (highest, 0.0f);
            EXPECT_EQ (deepest, 0.0f);
        }
        else
        {
            EXPECT_GT (highest, 1.0f);
            EXPECT_LT (deepest, -0.5f);
            EXPECT_LE (highest, 20.0f * std::log10 (2.0f) + 1e-4f); // stage 1 at most doubles
        }
    }
}

TEST (PlotRecorder, FindsTheStrongestAttackWhereverItFalls)
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;

    // Soft hits every 100 ms and one hard hit at 550 ms; the recorder sees
    // the file in blocks of 256.
    juce::AudioBuffer<float> input (1, length);
    input.clear();

    for (int hit = 0; hit < 10; ++hit)
    {
        const auto start = hit * 4800 + (hit == 5 ? 2400 : 0);
        const auto level = hit == 5 ? 0.9f : 0.2f;

        for (int i = 0; i < 2000; ++i)
            input.setSample (0, start + i, level * std::exp (-i / 300.0f) * std::sin (i * 0.05f));
    }

    for (const auto useRaise : { true, false })
    {
        SCOPED_TRACE (useRaise ? "by raise" : "by peak");
        PlotRecorder recorder (1, rate, length, 500);
        std::vector<StageGains> gains (length, StageGains { 0.0f, 0.0f });

        if (useRaise)
            for (int i = 0; i < 400; ++i)
                gains[static_cast<size_t> (26410 + i)].raiseDb = 3.0f * std::sin (i / 400.0f * 3.14f);

        for (int start = 0; start < length; start += 256)
        {
            const auto n = std::min (256, length - start);
            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 1, start, n);
            recorder.add (block, block, gains.data() + start);
        }

        const auto data = recorder.finish();
        const auto& attack = data.attack;
        EXPECT_EQ (attack.chosenByRaise, useRaise);
        EXPECT_GE (attack.attackFrame, 26400);
        EXPECT_LT (attack.attackFrame, 26400 + 480);
        EXPECT_EQ (attack.startFrame, attack.attackFrame - 480); // 10 ms of lead-in
        ASSERT_EQ (attack.input.size(), 1u);
        EXPECT_EQ (attack.input[0].size(), 480u + 1920u + 1u);

        // The stretch holds the file's own samples.
        for (size_t i = 0; i < attack.input[0].size(); i += 97)
            EXPECT_EQ (attack.input[0][i],
                       input.getSample (0, static_cast<int> (attack.startFrame + static_cast<juce::int64> (i))));

        ASSERT_EQ (data.input[0].size(), 500u);
        // The hard hit's column: 96 frames from 26400.
        EXPECT_EQ (data.input[0][275].high, input.getMagnitude (0, 26400, 96));
    }
}

} // namespace
