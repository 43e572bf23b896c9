// The true-peak meter passes over quiet stretches; its figure must still be
// the one libebur128 gives when it sees every sample.
#include "render/measure/TruePeakMeter.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using quillfern::render::TruePeakMeter;

namespace
{

constexpr int stretch = TruePeakMeter::stretchLength;
constexpr double pi = 3.14159265358979323846;

double wholeFilePeak (const std::vector<float>& audio, unsigned long rate)
{
    auto* meter = ebur128_init (1, rate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float (meter, audio.data(), audio.size());
    double peak = 0.0;
    ebur128_true_peak (meter, 0, &peak);
    ebur128_destroy (&meter);
    return peak;
}

double skippingPeak (const std::vector<float>& audio, unsigned long rate, int blockSize)
{
    TruePeakMeter meter (rate);

    for (size_t start = 0; start < audio.size(); start += static_cast<size_t> (blockSize))
        meter.add (audio.data() + start,
                   static_cast<int> (std::min (audio.size() - start, static_cast<size_t> (blockSize))));

    return meter.finish();
}

// A loud pair whose oversampled peak lies just across a stretch boundary,
// over quieter audio that never repeats itself and after an earlier peak
// that leaves that audio below the bar: the pair's peak needs the real
// samples of both neighbours.
std::vector<float> clickNearBoundary (int position)
{
    std::vector<float> audio (static_cast<size_t> (stretch * 40));

    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.25f * static_cast<float> (std::sin (2.0 * pi * 0.2379 * static_cast<double> (i) + 0.3));

    audio[static_cast<size_t> (stretch * 5 + 10)] = 0.95f;
    // An alternating pair overshoots between the samples once oversampled.
    audio[static_cast<size_t> (position)] = 0.9f;
    audio[static_cast<size_t> (position + 1)] = -0.9f;
    return audio;
}

struct Case
{
    std::string name;
    std::function<std::vector<float>()> audio;
};

std::vector<Case> signals()
{
    std::vector<Case> cases;

    for (const int offset : { -13, -7, -2, -1, 0, 1, 6, 12 })
        cases.push_back ({ "click at stretch boundary " + std::to_string (offset),
                           [offset] { return clickNearBoundary (stretch * 20 + offset); } });

    // Inter-sample peaks 3 dB over the samples, everywhere.
    cases.push_back ({ "sine at a quarter of the rate", []
                       {
                           std::vector<float> audio (48000);
                           for (size_t i = 0; i < audio.size(); ++i)
                               audio[i] =
                                   0.7f * static_cast<float> (std::sin (pi * 0.5 * static_cast<double> (i) + pi / 4.0));
                           return audio;
                       } });

    // Each stretch louder than the last, then each quieter: nothing to pass
    // over going up, nearly everything coming down.
    cases.push_back ({ "noise swelling and fading", []
                       {
                           std::mt19937 random (7);
                           std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                           std::vector<float> audio (48000);
                           for (size_t i = 0; i < audio.size(); ++i)
                               audio[i] = noise (random)
                                          * static_cast<float> (std::sin (pi * static_cast<double> (i) / 48000.0));
                           return audio;
                       } });

    // Sparse bursts of differing strength in silence, like drum hits.
    cases.push_back ({ "bursts in silence", []
                       {
                           std::mt19937 random (11);
                           std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                           std::vector<float> audio (96000, 0.0f);
                           for (int hit = 0; hit < 30; ++hit)
                           {
                               const auto start = static_cast<size_t> (random() % 95000);
                               const auto level = 0.1f + 0.9f * (noise (random) + 1.0f) / 2.0f;
                               for (size_t i = start; i < start + 700 && i < audio.size(); ++i)
                                   audio[i] =
                                       level * noise (random) * std::exp (-static_cast<float> (i - start) / 150.0f);
                           }
                           return audio;
                       } });

    // Samples below an earlier peak whose oversampled values rise above it:
    // passed over only if the filter's gain were taken too low.
    cases.push_back (
        { "sine peaking between samples above an earlier click", []
          {
              std::vector<float> audio (9600, 0.0f);
              audio[100] = 1.0f;
              for (size_t i = 4800; i < audio.size(); ++i)
                  audio[i] = 0.72f * static_cast<float> (std::sin (pi * 0.5 * static_cast<double> (i) + pi / 4.0));
              return audio;
          } });

    // Alternating signs with one repeat: between the two equal samples the
    // oversampled value is as large as the filter can make it, here above an
    // earlier click although every sample is far below it.
    cases.push_back ({ "alternating samples with one repeat after a click", []
                       {
                           std::vector<float> audio (9600, 0.0f);
                           audio[100] = 1.0f;
                           for (int i = 0; i < 64; ++i)
                               audio[static_cast<size_t> (4800 + i)] = ((i % 2 == 0) == (i < 32) ? 0.545f : -0.545f);
                           return audio;
                       } });

    cases.push_back ({ "shorter than a stretch", [] { return std::vector<float> { 0.0f, 0.5f, -0.5f, 0.5f, 0.1f }; } });
    cases.push_back ({ "empty", [] { return std::vector<float>(); } });
    return cases;
}

TEST (TruePeakMeter, GivesTheWholeFileFigureBitForBit)
{
    // 4x, 2x and no oversampling; blocks larger, smaller and not a multiple of a stretch.
    for (const unsigned long rate : { 44100ul, 48000ul, 96000ul, 192000ul })
        for (const int blockSize : { 1, 37, stretch, 512 })
            for (const auto& signal : signals())
            {
                const auto audio = signal.audio();
                EXPECT_EQ (skippingPeak (audio, rate, blockSize), wholeFilePeak (audio, rate))
                    << signal.name << " at " << rate << " Hz in blocks of " << blockSize;
            }
}

// The rates the meter covers, at the edges of each of the library's filters:
// 4x oversampling up to 96 kHz, 2x up to 192 kHz, none above.
constexpr unsigned long coveredRates[] = { 18, 44100, 48000, 95999, 96000, 191999, 192000, 2822400 };

// After a click of 1.0, samples that follow the signs of the strongest
// phase's taps: that phase then gives `peak` times their common size, the
// most the filter can make of them. Every sample lies below 1.0 / gain, so a
// meter that took the filter's gain even 1 % too low would pass over them.
std::vector<float> worstCaseFor (unsigned long rate, double peak)
{
    const auto phases = TruePeakMeter::filterPhases (rate);
    std::vector<double> strongest;
    double gain = 0.0;

    for (const auto& phase : phases)
    {
        double sum = 0.0;

        for (const auto tap : phase)
            sum += std::abs (tap);

        if (sum > gain)
        {
            gain = sum;
            strongest = phase;
        }
    }

    std::vector<float> audio (static_cast<size_t> (stretch * 80), 0.0f);
    audio[100] = 1.0f;
    // Ending inside one stretch, far from the click: the tap applied to the
    // newest sample comes first.
    const auto newest = static_cast<size_t> (stretch * 40 + 50);

    for (size_t k = 0; k < strongest.size(); ++k)
        audio[newest - k] = static_cast<float> ((strongest[k] < 0.0 ? -peak : peak) / gain);

    return audio;
}

TEST (TruePeakMeter, PassesOverNothingItsFilterCouldRaiseAboveThePeak)
{
    for (const auto rate : coveredRates)
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz");
        ASSERT_FALSE (TruePeakMeter::filterPhases (rate).empty());
        const auto audio = worstCaseFor (rate, 1.004);
        const auto whole = wholeFilePeak (audio, rate);

        // The stretch really does rise above the click, by what the filter makes of it.
        EXPECT_NEAR (whole, 1.004, 1e-5);

        for (const int blockSize : { 1, 512 })
            EXPECT_EQ (skippingPeak (audio, rate, blockSize), whole);
    }
}

TEST (TruePeakMeter, TakesNothingOnceFinished)
{
    const std::vector<float> quiet (1000, 0.25f), loud (1000, 0.75f);
    TruePeakMeter meter (48000);
    ASSERT_TRUE (meter.add (quiet.data(), static_cast<int> (quiet.size())));
    const auto peak = meter.finish();

    EXPECT_EQ (peak, wholeFilePeak (quiet, 48000));
    EXPECT_FALSE (meter.add (loud.data(), static_cast<int> (loud.size())));
    EXPECT_EQ (meter.finish(), peak);
}

} // namespace
