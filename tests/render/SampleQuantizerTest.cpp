#include "RenderTestSupport.h"
#include "SoundFileSupport.h"

#include "render/write/SampleQuantizer.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

constexpr int numFrames = 1 << 16;

struct Quantized
{
    std::vector<int> steps; // whole steps of the word length, channel 0
    juce::AudioBuffer<float> block;
    juce::int64 clipped;
};

Quantized quantize (int bits, const std::vector<float>& samples, juce::uint64 seed = SampleQuantizer::defaultSeed)
{
    const auto frames = static_cast<int> (samples.size());
    Quantized result { {}, juce::AudioBuffer<float> (1, frames), 0 };
    result.block.copyFrom (0, 0, samples.data(), frames);
    std::vector<int> interleaved (samples.size());
    SampleQuantizer quantizer (bits, 1, seed);
    quantizer.process (result.block, frames, interleaved.data());

    for (auto word : interleaved)
        result.steps.push_back (word >> (32 - bits));

    result.clipped = quantizer.getClippedSamples();
    return result;
}

double meanOf (const std::vector<int>& steps)
{
    double sum = 0.0;

    for (auto step : steps)
        sum += step;

    return sum / static_cast<double> (steps.size());
}

double rmsOf (const std::vector<int>& steps, double around = 0.0)
{
    double sum = 0.0;

    for (auto step : steps)
        sum += (step - around) * (step - around);

    return std::sqrt (sum / static_cast<double> (steps.size()));
}

// Digital silence stays silent and samples already on a step are written as
// they are; between steps TPDF dither decides: a level a quarter of a step
// above or below zero survives on average, where rounding alone would write
// silence and truncation a whole step down, with the dither's steady noise
// of half a step RMS (-96.3 dBFS at 16 bits).
TEST (SampleQuantizer, DithersOnlyBetweenSteps)
{
    for (const auto bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto step = std::ldexp (1.0, 1 - bits);
        const auto silent = quantize (bits, std::vector<float> (numFrames, 0.0f));
        EXPECT_EQ (rmsOf (silent.steps), 0.0);

        std::vector<float> onSteps;
        for (int i = 0; i < numFrames; ++i)
            onSteps.push_back (static_cast<float> (((i * 7919) % 2001 - 1000) * step));
        const auto kept = quantize (bits, onSteps);
        for (size_t i = 0; i < onSteps.size(); ++i)
            ASSERT_EQ (kept.steps[i] * step, static_cast<double> (onSteps[i])) << i;

        for (const auto level : { 0.25, -0.25 })
        {
            const auto quarter = quantize (bits, std::vector<float> (numFrames, static_cast<float> (level * step)));
            EXPECT_NEAR (meanOf (quarter.steps), level, 0.01);
            EXPECT_NEAR (rmsOf (quarter.steps, level), 0.5, 0.01); // TPDF: a steady quarter of a step squared

            for (auto value : quarter.steps)
                EXPECT_LE (std::abs (value), 1);

            // The block holds what was written, exactly.
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ (static_cast<double> (quarter.block.getSample (0, i)),
                           quarter.steps[static_cast<size_t> (i)] * step);
        }

        EXPECT_EQ (silent.clipped, 0);
    }
}

// Full scale and beyond clip at the largest step of the right sign, never
// wrap to the other; each clipped sample is counted. NaN is written as silence.
TEST (SampleQuantizer, ClipsAtFullScaleWithoutWrapping)
{
    const std::vector<float> samples { 1.0f,     -1.0f,     1.5f, -1.5f,   0.99999f, -0.99999f,
                                       INFINITY, -INFINITY, NAN,  1.0e30f, 0.5f };

    for (const auto bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto largest = static_cast<juce::int64> (std::ldexp (1.0, bits - 1)) - 1;
        auto many = samples;

        for (int i = 0; i < 1000; ++i)
            many.insert (many.end(), samples.begin(), samples.end());

        const auto result = quantize (bits, many);
        juce::int64 expectedClips = 0;

        for (size_t i = 0; i < many.size(); ++i)
        {
            const auto sample = many[i];
            const auto value = static_cast<juce::int64> (result.steps[i]);

            if (std::isnan (sample))
            {
                EXPECT_LE (std::abs (value), 1);
                continue;
            }

            EXPECT_LE (value, largest);
            EXPECT_GE (value, -largest - 1);

            if (sample >= 1.0f)
            {
                EXPECT_EQ (value, largest) << sample;
            }
            else if (sample <= -1.0f)
            {
                EXPECT_LE (value, -largest) << sample;
            }
            else
            {
                EXPECT_NEAR (static_cast<double> (value), std::ldexp (static_cast<double> (sample), bits - 1), 1.5)
                    << sample;
            }

            // Beyond full scale always clips; at it or just below, the dither may take it over.
            if (std::abs (sample) > 1.0f)
                ++expectedClips;
        }

        EXPECT_GE (result.clipped, expectedClips);
        EXPECT_LE (result.clipped, expectedClips + 4 * 1001);
    }
}

TEST (SampleQuantizer, TheSameSeedWritesTheSameSamples)
{
    const std::vector<float> samples (4096, 0.1f);
    EXPECT_EQ (quantize (16, samples).steps, quantize (16, samples).steps);
    EXPECT_NE (quantize (16, samples).steps, quantize (16, samples, 1234).steps);
}

// Through the renderer: a tone far below 16 bits' last step comes back as
// the dither's noise floor, and the summary's output figures are those of
// what was written, not of the float samples before rounding.
TEST_F (RenderFolder, OutputFiguresAreMeasuredOnWhatIsWritten)
{
    constexpr int rate = 48000;
    juce::AudioBuffer<float> quiet (1, rate);

    for (int i = 0; i < rate; ++i)
        quiet.setSample (
            0, i, static_cast<float> (1.0e-6 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate)));

    const auto input = folder.getChildFile ("quiet.wav");
    ASSERT_TRUE (writeSoundFile (input, quiet, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto output = folder.getChildFile ("quiet16.wav");
    const auto run =
        runRenderer ({ "--json", "--bypass", "--bits", "16", input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto summary = juce::JSON::parse (run.output);
    EXPECT_EQ (summary["outputBits"], juce::var (16));
    EXPECT_EQ (summary["dither"], juce::var ("tpdf"));
    EXPECT_EQ (summary["clippedSamples"], juce::var (0));
    const double inputRms = summary["inputFigures"]["rmsDbfs"], outputRms = summary["outputFigures"]["rmsDbfs"];
    EXPECT_NEAR (inputRms, -123.0, 0.1);
    EXPECT_NEAR (outputRms, -96.3, 0.5);

    const auto written = readSoundFile (output);
    ASSERT_TRUE (written.has_value());
    const auto rms = written->audio.getRMSLevel (0, 0, written->audio.getNumSamples());
    EXPECT_NEAR (20.0 * std::log10 (rms), outputRms, 0.01);
}

} // namespace

namespace
{
double correlationOf (const std::vector<double>& a, const std::vector<double>& b)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

// What rounding to 16 bits added to each sample of `written`.
std::vector<double> quantisationErrors (const juce::AudioBuffer<float>& input, const juce::File& written)
{
    const auto output = readSoundFile (written);
    std::vector<double> errors;
    if (! output.has_value())
        return errors;
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            errors.push_back (static_cast<double> (output->audio.getSample (c, i)) - input.getSample (c, i));
    return errors;
}
} // namespace

// Audio that the render does not change comes out bit for bit in its own
// word length, in every container that holds it; silence stays silence.
TEST_F (RenderFolder, UnchangedAudioPassesBitForBitAndSilenceStaysSilent)
{
    constexpr int rate = 48000;
    auto audio = makeBursts (2, rate / 2, rate);
    audio.applyGain (0, rate / 4, 0.0f); // a stretch of digital silence first

    const std::pair<const char*, int> inputs[] = {
        { "in16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },   { "in24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { "in16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 }, { "in24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
        { "in16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16 }, { "in24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
    };
    for (const auto& [name, format] : inputs)
    {
        SCOPED_TRACE (name);
        const auto input = folder.getChildFile (name);
        ASSERT_TRUE (writeSoundFile (input, audio, rate, format));
        const auto output = folder.getChildFile (juce::String ("out-") + name);
        const auto run = runRenderer (
            { "--bypass", "--format", "same", "--bits", "same", input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto before = readSoundFile (input), after = readSoundFile (output);
        ASSERT_TRUE (before.has_value() && after.has_value());
        EXPECT_EQ (after->format & SF_FORMAT_SUBMASK, before->format & SF_FORMAT_SUBMASK);
        EXPECT_EQ (firstDifference (before->audio, after->audio), -1);
    }

    // Processed silence, rounded to 16 bits: not a sample of dither noise.
    const auto silence = folder.getChildFile ("silence.wav");
    juce::AudioBuffer<float> zeros (2, rate);
    zeros.clear();
    ASSERT_TRUE (writeSoundFile (silence, zeros, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto silent16 = folder.getChildFile ("silence16.wav");
    ASSERT_EQ (runRenderer ({ "--bits", "16", silence.getFullPathName(), silent16.getFullPathName() }).exitCode, 0);
    const auto written = readSoundFile (silent16);
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->audio.getMagnitude (0, written->audio.getNumSamples()), 0.0f);
}

// Each file of a run gets a dither of its own, unrelated to the others', so
// that stems summed later do not add their dither coherently; the same
// command writes the same bytes every time.
TEST_F (RenderFolder, EachFileIsDitheredItsOwnWayAndEveryRunAlike)
{
    constexpr int rate = 48000;
    auto audio = makeBursts (2, rate, rate);
    audio.applyGain (0.3f);
    for (const auto* name : { "kick.wav", "snare.wav" })
        ASSERT_TRUE (writeSoundFile (folder.getChildFile (name), audio, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    const auto renderBoth = [&] (const char* into)
    {
        return runRenderer ({ "--bypass", "--bits", "16", "--output-dir", folder.getChildFile (into).getFullPathName(),
                              folder.getChildFile ("kick.wav").getFullPathName(),
                              folder.getChildFile ("snare.wav").getFullPathName() })
            .exitCode;
    };
    ASSERT_EQ (renderBoth ("first"), 0);
    ASSERT_EQ (renderBoth ("again"), 0);

    const auto kick = quantisationErrors (audio, folder.getChildFile ("first/kick.wav"));
    const auto snare = quantisationErrors (audio, folder.getChildFile ("first/snare.wav"));
    ASSERT_EQ (kick.size(), snare.size());
    ASSERT_FALSE (kick.empty());
    EXPECT_LT (std::abs (correlationOf (kick, snare)), 0.05);

    for (const auto* name : { "kick.wav", "snare.wav" })
    {
        juce::MemoryBlock first, again;
        ASSERT_TRUE (folder.getChildFile ("first").getChildFile (name).loadFileAsData (first));
        ASSERT_TRUE (folder.getChildFile ("again").getChildFile (name).loadFileAsData (again));
        EXPECT_EQ (first, again) << name;
    }
}
