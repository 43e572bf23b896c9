#include "render/measure/TruePeakMeter.h"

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

    // The taps of the filters libebur128 oversamples with: a Hann-windowed
    // sinc of 49 taps for 4x (below 96 kHz) or 2x (below 192 kHz); above
    // that it does not oversample, which is a filter of one tap.
    std::vector<double> windowedSinc (int factor)
    {
        if (factor == 1)
            return { 1.0 };

        constexpr int taps = 49;
        constexpr double pi = 3.14159265358979323846;
        std::vector<double> filter (taps);

        for (int j = 0; j < taps; ++j)
        {
            const auto m = static_cast<double> (j) - (taps - 1) / 2.0;
            const auto x = m * pi / factor;
            filter[static_cast<size_t> (j)] =
                (m == 0.0 ? 1.0 : std::sin (x) / x) * 0.5 * (1.0 - std::cos (2.0 * pi * j / (taps - 1)));
        }

        return filter;
    }

    // Tap j of the filter belongs to phase j % factor, applied to the sample
    // j / factor frames back.
    std::vector<std::vector<double>> phasesOf (const std::vector<double>& filter, int factor)
    {
        std::vector<std::vector<double>> phases (static_cast<size_t> (factor));

        for (size_t j = 0; j < filter.size(); ++j)
            phases[j % static_cast<size_t> (factor)].push_back (filter[j]);

        return phases;
    }

    // Whether the measured response is exactly that of these phases: at each
    // delay after the first, the largest magnitude of any phase's tap.
    bool matches (const std::vector<double>& response, const std::vector<std::vector<double>>& phases)
    {
        for (size_t lag = 1; lag < response.size(); ++lag)
        {
            double largest = 0.0;

            for (const auto& phase : phases)
                if (lag < phase.size())
                    largest = std::max (largest, std::abs (phase[lag]));

            if (std::abs (response[lag] - largest) > 1.0e-7) // a float's rounding
                return false;
        }

        return true;
    }

    // The filter whose response this is, as its phases; empty if none.
    std::vector<std::vector<double>> phasesBehind (const std::vector<double>& response)
    {
        if (response.size() != static_cast<size_t> (probeLength))
            return {};

        for (const int factor : { 4, 2, 1 })
            if (auto phases = phasesOf (windowedSinc (factor), factor); matches (response, phases))
                return phases;

        return {};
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

std::vector<std::vector<double>> TruePeakMeter::filterPhases (unsigned long sampleRate)
{
    return phasesBehind (impulseResponse (sampleRate));
}

double TruePeakMeter::largestFilterGain (unsigned long sampleRate)
{
    const auto response = impulseResponse (sampleRate);

    if (response.size() != static_cast<size_t> (probeLength)
        || std::any_of (response.end() - silentTail, response.end(), [] (double tap) { return tap != 0.0; }))
        return lookAtEverything;

    // Summing the largest phase at every delay always bounds the filter;
    // knowing the filter itself bounds it about twice as tightly: its
    // strongest phase's sum of magnitudes.
    auto gain = std::accumulate (response.begin(), response.end(), 0.0);

    if (const auto phases = phasesBehind (response); ! phases.empty())
    {
        gain = 0.0;

        for (const auto& phase : phases)
            gain = std::max (gain, std::accumulate (phase.begin(), phase.end(), 0.0,
                                                    [] (double sum, double tap) { return sum + std::abs (tap); }));
    }

    return gain >= 1.0 ? gain * roundingMargin : lookAtEverything;
}

bool TruePeakMeter::add (const float* samples, int numSamples)
{
    if (meter == nullptr || finished)
        return false;

    while (numSamples > 0)
    {
        const auto count = std::min (numSamples, stretchLength - filling.length);
        std::copy (samples, samples + count, filling.samples.begin() + filling.length);
        filling.length += count;
        samples += count;
        numSamples -= count;

        if (filling.length < stretchLength)
            return true;

        completeStretch();
    }

    return true;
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

double TruePeakMeter::finish()
{
    if (meter == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    if (! finished)
    {
        finished = true;

        // What is left of the file is its last stretch, however short.
        if (filling.length > 0)
            completeStretch();

        if (hasWaiting)
        {
            decide (waiting, false);
            hasWaiting = false;
        }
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
