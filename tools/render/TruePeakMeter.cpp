#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace quillfern::render
{

namespace
{
    // Long enough for any filter the library uses to die out, with room to
    // see that it has.
    constexpr int probeLength = 1024;
    constexpr int silentTail = 256;

    // The gain is read through the library's own float values; this covers
    // their rounding many times over.
    constexpr double roundingMargin = 1.0 + 1.0e-5;
} // namespace

TruePeakMeter::TruePeakMeter (unsigned long sampleRate)
    : meter (ebur128_init (1, sampleRate, EBUR128_MODE_TRUE_PEAK)), filterGain (largestFilterGain (sampleRate))
{
}

TruePeakMeter::~TruePeakMeter()
{
    if (meter != nullptr)
        ebur128_destroy (&meter);
}

double TruePeakMeter::largestFilterGain (unsigned long sampleRate)
{
    constexpr auto lookAtEverything = std::numeric_limits<double>::infinity();
    auto* probe = ebur128_init (1, sampleRate, EBUR128_MODE_TRUE_PEAK);

    if (probe == nullptr)
        return lookAtEverything;

    // Fed one frame at a time, the meter's peak for each frame is the
    // largest of the filter's phases at that delay. Their sum bounds what any
    // phase can make of a signal that never exceeds 1.
    double sum = 0.0, tail = 0.0;
    auto impulse = 1.0f;

    for (int frame = 0; frame < probeLength; ++frame)
    {
        double tap = lookAtEverything;

        if (ebur128_add_frames_float (probe, &impulse, 1) != EBUR128_SUCCESS
            || ebur128_prev_true_peak (probe, 0, &tap) != EBUR128_SUCCESS)
            tap = lookAtEverything;

        sum += tap;

        if (frame >= probeLength - silentTail)
            tail += tap;

        impulse = 0.0f;
    }

    ebur128_destroy (&probe);

    if (! std::isfinite (sum) || sum < 1.0 || tail != 0.0)
        return lookAtEverything;

    return sum * roundingMargin;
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

        filling.loud = couldRaisePeak (filling);

        if (hasWaiting)
            decide (waiting, filling.loud);

        waiting = filling;
        hasWaiting = true;
        filling.length = 0;
    }
}

double TruePeakMeter::truePeak()
{
    if (meter == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    // What is left of the file is its last stretch, however short.
    if (filling.length > 0)
    {
        filling.loud = couldRaisePeak (filling);

        if (hasWaiting)
            decide (waiting, filling.loud);

        waiting = filling;
        hasWaiting = true;
        filling.length = 0;
    }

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
