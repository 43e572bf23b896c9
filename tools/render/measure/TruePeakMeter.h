#pragma once

#include <ebur128.h>

#include <array>
#include <limits>
#include <vector>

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

    // False, taking nothing, once finished (or when the library refused the rate).
    bool add (const float* samples, int numSamples);

    // Ends the measurement: the last stretch is judged as the end of the
    // file, so nothing can be added after it. Returns the largest absolute
    // value, linear (1.0 is 0 dBTP), of every sample added; the same again
    // when called again. NaN when the library refused the rate.
    double finish();

    // The most the oversampling filter can raise a value, from its response
    // to an impulse; infinite (look at everything) if that cannot be read.
    static double largestFilterGain (unsigned long sampleRate);

    // The filter the library uses at this rate, split into its phases (each
    // a list of taps, the first applied to the newest sample), once the
    // library's response to an impulse has confirmed it: four phases below
    // 96 kHz, two below 192 kHz, and one phase of one tap above, where it does
    // not oversample. Empty when the response is not one of those.
    static std::vector<std::vector<double>> filterPhases (unsigned long sampleRate);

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
    bool hasWaiting = false, lastDecidedWasLoud = false, finished = false;

    TruePeakMeter (const TruePeakMeter&) = delete;
    TruePeakMeter& operator= (const TruePeakMeter&) = delete;
};

} // namespace quillfern::render
