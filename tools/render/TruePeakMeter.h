#pragma once

#include <ebur128.h>

#include <array>
#include <limits>

namespace quillfern::render
{

// The true peak of one channel from libebur128's oversampling meter, at a
// fraction of its cost. The oversampling filter can raise a value by at most
// its own gain, so a stretch of audio whose samples all lie below the peak
// found so far divided by that gain cannot raise the peak, and the library is
// not asked to look at it. Each stretch it does look at takes the stretches on
// either side along, so that every oversampled value near a loud sample is
// computed from exactly the audio around it: the figure is the one the library
// gives when it sees the whole file, bit for bit.
//
// libebur128 shares values among all its meters; the caller keeps calls into
// it apart, as for every other meter.
class TruePeakMeter
{
public:
    // sampleRate must be one libebur128 takes.
    explicit TruePeakMeter (unsigned long sampleRate);
    ~TruePeakMeter();

    bool isValid() const { return meter != nullptr; }

    void add (const float* samples, int numSamples);

    // The largest absolute value, linear (1.0 is 0 dBTP), including every
    // sample added so far. NaN when the library refused the rate.
    double truePeak();

    // The most the oversampling filter can raise a value, from its response
    // to an impulse; infinite (look at everything) if that cannot be read.
    static double largestFilterGain (unsigned long sampleRate);

    // Frames in a stretch; longer than the filter's reach on either side.
    static constexpr int stretchLength = 64;

private:
    struct Stretch
    {
        std::array<float, stretchLength> samples {};
        int length = 0;
        bool loud = false; // could raise the peak, judged when it was complete
    };

    void completeStretch();
    bool couldRaisePeak (const Stretch& stretch);
    void decide (const Stretch& stretch, bool nextIsLoud);
    void look (const Stretch& stretch);

    ebur128_state* meter = nullptr;
    double filterGain = std::numeric_limits<double>::infinity();
    Stretch filling, waiting; // `waiting` is decided once the one after it is known
    bool hasWaiting = false, lastDecidedWasLoud = false;

    TruePeakMeter (const TruePeakMeter&) = delete;
    TruePeakMeter& operator= (const TruePeakMeter&) = delete;
};

} // namespace quillfern::render
