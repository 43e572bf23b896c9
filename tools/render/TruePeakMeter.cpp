#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <vector>

namespace quillfern::render
{

namespace
{
    constexpr auto lookAtEverything = std::numeric_limits<double>::infinity();

    // Long enough for any filter the library uses to die out, with room to
    // see that it has.
    constexpr int probeLength = 1024;
    constexpr int silentTail = 256;

    // The gain is read through the library's own float values; this covers
    // their rounding many times over.
    constexpr double roundingMargin = 1.0 + 1.0e-5;

    // Fed one frame at a time, the meter's peak for each frame is the largest
    // magnitude any of the filter's phases has at that delay (the first also
    // holds the impulse itself). Empty if the library will not say.
    std::vector<double> impulseResponse (unsigned long sampleRate)
    {
        auto* probe = ebur128_init (1, sampleRate, EBUR128_MODE_TRUE_PEAK);

        if (probe == nullptr)
            return {};

        std::vector<double> response;
        auto impulse = 1.0f;

        for (int frame = 0; frame < probeLength; ++frame)
        {
            double tap = 0.0;

            if (ebur128_add_frames_float (probe, &impulse, 1) != EBUR128_SUCCESS
                || ebur128_prev_true_peak (probe, 0, &tap) != EBUR128_SUCCESS || ! std::isfinite (tap))
            {
                response.clear();
                break;
            }

            response.push_back (tap);
            impulse = 0.0f;
        }

        ebur128_destroy (&probe);
        return response;
    }

    // libebur128 oversamples with a Hann-windowed sinc of 49 taps split into
    // `factor` phases. Where the measured response is exactly that filter's,
    // the bound is its strongest phase's sum of magnitudes; otherwise zero.
    double windowedSincGain (const std::vector<double>& response)
    {
        constexpr int taps = 49;
        constexpr double pi = 3.14159265358979323846;

        for (const int factor : { 4, 2 })
        {
            std::vector<double> filter (taps);

            for (int j = 0; j < taps; ++j)
            {
                const auto m = static_cast<double> (j) - (taps - 1) / 2.0;
                const auto x = m * pi / factor;
                filter[static_cast<size_t> (j)] =
                    (m == 0.0 ? 1.0 : std::sin (x) / x) * 0.5 * (1.0 - std::cos (2.0 * pi * j / (taps - 1)));
            }

            bool matches = true;

            for (size_t lag = 1; lag < response.size() && matches; ++lag)
            {
                double largest = 0.0;

                for (int phase = 0; phase < factor; ++phase)
                    if (const auto j = static_cast<int> (lag) * factor + phase; j < taps)
                        largest = std::max (largest, std::abs (filter[static_cast<size_t> (j)]));

                matches = std::abs (response[lag] - largest) <= 1.0e-7; // a float's rounding
            }

            if (! matches)
                continue;

            double strongest = 0.0;

            for (int phase = 0; phase < factor; ++phase)
            {
                double sum = 0.0;

                for (int j = phase; j < taps; j += factor)
                    sum += std::abs (filter[static_cast<size_t> (j)]);

                strongest = std::max (strongest, sum);
            }

            return strongest;
        }

        return 0.0;
    }

    // The gain depends on the rate alone, and a render makes a meter per
    // channel for input and output alike: the last rate's is kept.
    double filterGainFor (unsigned long sampleRate)
    {
        static std::mutex lock;
        static unsigned long lastRate = 0;
        static double lastGain = lookAtEverything;
        const std::lock_guard guard (lock);

        if (sampleRate != lastRate)
        {
            lastGain = TruePeakMeter::largestFilterGain (sampleRate);
            lastRate = sampleRate;
        }

        return lastGain;
    }
} // namespace

TruePeakMeter::TruePeakMeter (unsigned long sampleRate)
    : meter (ebur128_init (1, sampleRate, EBUR128_MODE_TRUE_PEAK)), filterGain (filterGainFor (sampleRate))
{
}

TruePeakMeter::~TruePeakMeter()
{
    if (meter != nullptr)
        ebur128_destroy (&meter);
}

double TruePeakMeter::largestFilterGain (unsigned long sampleRate)
{
    const auto response = impulseResponse (sampleRate);

    if (response.size() != static_cast<size_t> (probeLength)
        || std::any_of (response.end() - silentTail, response.end(), [] (double tap) { return tap != 0.0; }))
        return lookAtEverything;

    // Summing the largest phase at every delay always bounds the filter;
    // knowing the filter itself bounds it about twice as tightly.
    const auto sum = std::accumulate (response.begin(), response.end(), 0.0);
    const auto known = windowedSincGain (response);
    const auto gain = known > 0.0 ? std::max (1.0, known) : sum;
    return gain >= 1.0 ? gain * roundingMargin : lookAtEverything;
}

void TruePeakMeter::add (const float* samples, int numSamples)
{
    if (meter == nullptr)
        return;

    while (numSamples > 0)
    {
        const auto count = std::min (numSamples, stretchLength - filling.length);
        std::copy (samples, samples + count, filling.samples.begin() + filling.length);
        filling.length += count;
        samples += count;
        numSamples -= count;

        if (filling.length < stretchLength)
            return;

        completeStretch();
    }
}

void TruePeakMeter::completeStretch()
{
    filling.loud = couldRaisePeak (filling);

    // The stretch before is decided now that the one after it is known.
    if (hasWaiting)
        decide (waiting, filling.loud);

    waiting = filling;
    hasWaiting = true;
    filling.length = 0;
}

double TruePeakMeter::truePeak()
{
    if (meter == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    // What is left of the file is its last stretch, however short.
    if (filling.length > 0)
        completeStretch();

    if (hasWaiting)
    {
        decide (waiting, false);
        hasWaiting = false;
    }

    double peak = 0.0;
    return ebur128_true_peak (meter, 0, &peak) == EBUR128_SUCCESS ? peak : std::numeric_limits<double>::quiet_NaN();
}

bool TruePeakMeter::couldRaisePeak (const Stretch& stretch)
{
    float largest = 0.0f;

    for (int i = 0; i < stretch.length; ++i)
        largest = std::max (largest, std::abs (stretch.samples[static_cast<size_t> (i)]));

    double peakSoFar = 0.0;

    if (ebur128_true_peak (meter, 0, &peakSoFar) != EBUR128_SUCCESS)
        return true;

    // The peak only grows, so a stretch found quiet now stays quiet.
    return ! (static_cast<double> (largest) * filterGain <= peakSoFar);
}

void TruePeakMeter::decide (const Stretch& stretch, bool nextIsLoud)
{
    // A loud stretch is looked at with both neighbours, so the filter's
    // reach around each loud sample is real audio; every other value it
    // computes comes from quiet audio alone and cannot exceed the peak.
    if (lastDecidedWasLoud || stretch.loud || nextIsLoud)
        look (stretch);

    lastDecidedWasLoud = stretch.loud;
}

void TruePeakMeter::look (const Stretch& stretch)
{
    ebur128_add_frames_float (meter, stretch.samples.data(), static_cast<size_t> (stretch.length));
}

} // namespace quillfern::render
