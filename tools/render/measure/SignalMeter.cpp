#include "render/measure/SignalMeter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <pthread.h>

namespace quillfern::render
{

namespace
{
    constexpr double notAvailable = std::numeric_limits<double>::quiet_NaN();

    double toDb (double gain)
    {
        return 20.0 * std::log10 (gain);
    }

    // libebur128 rewrites values it shares among all meters (its gates) on
    // every ebur128_init, and reads them while it adds frames and gates the
    // loudness. Meters on several threads read together; making a meter
    // waits for them and goes first, so that a new render cannot starve.
    class LibraryTables
    {
    public:
        LibraryTables()
        {
            pthread_rwlockattr_t attributes;
            pthread_rwlockattr_init (&attributes);
            pthread_rwlockattr_setkind_np (&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
            pthread_rwlock_init (&lock, &attributes);
            pthread_rwlockattr_destroy (&attributes);
        }

        ~LibraryTables() { pthread_rwlock_destroy (&lock); }

        struct Reading
        {
            explicit Reading (LibraryTables& t) : tables (t) { pthread_rwlock_rdlock (&tables.lock); }
            ~Reading() { pthread_rwlock_unlock (&tables.lock); }
            LibraryTables& tables;
        };

        struct Writing
        {
            explicit Writing (LibraryTables& t) : tables (t) { pthread_rwlock_wrlock (&tables.lock); }
            ~Writing() { pthread_rwlock_unlock (&tables.lock); }
            LibraryTables& tables;
        };

    private:
        pthread_rwlock_t lock;
    };

    LibraryTables libraryTables;
} // namespace

bool SignalMeter::canMeterLoudness (double sampleRate)
{
    return sampleRate >= lowestMeteredRate && sampleRate <= highestMeteredRate && sampleRate == std::floor (sampleRate);
}

SignalMeter::SignalMeter (int channels, double sampleRate)
    : numChannels (channels), sumsOfSquares (static_cast<size_t> (std::max (0, channels)), 0.0)
{
    const auto rate = static_cast<unsigned long> (std::llround (sampleRate));

    // libebur128's first block: four steps of 100 ms, each rounded to whole frames.
    framesPerBlock = 4 * ((static_cast<juce::int64> (rate) + 5) / 10);

    if (canMeterLoudness (sampleRate))
    {
        const LibraryTables::Writing writing (libraryTables);
        loudness = ebur128_init (static_cast<unsigned int> (numChannels), rate, EBUR128_MODE_I);

        for (int channel = 0; channel < numChannels && loudness != nullptr; ++channel)
        {
            truePeaks.push_back (std::make_unique<TruePeakMeter> (rate));

            if (! truePeaks.back()->isValid())
                ebur128_destroy (&loudness);
        }
    }
}

SignalMeter::~SignalMeter()
{
    if (loudness != nullptr)
        ebur128_destroy (&loudness);
}

void SignalMeter::add (const juce::AudioBuffer<float>& block)
{
    const auto numFrames = block.getNumSamples();
    interleaved.resize (static_cast<size_t> (numFrames * numChannels));
    channelSamples.resize (static_cast<size_t> (numFrames));
    const LibraryTables::Reading reading (libraryTables);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = block.getReadPointer (channel);

        for (int i = 0; i < numFrames; ++i)
        {
            // A sample that is not a number is counted and measured as
            // silence, so that one bad value in a float file cannot turn
            // every figure into NaN.
            const auto finite = std::isfinite (samples[i]);
            const auto x = finite ? samples[i] : 0.0f;
            nonFinite += finite ? 0 : 1;
            channelSamples[static_cast<size_t> (i)] = x;
            interleaved[static_cast<size_t> (i * numChannels + channel)] = x;
            peak = std::max (peak, static_cast<double> (std::abs (x)));
            sumsOfSquares[static_cast<size_t> (channel)] += static_cast<double> (x) * x;
        }

        if (loudness != nullptr)
            truePeaks[static_cast<size_t> (channel)]->add (channelSamples.data(), numFrames);
    }

    numValues += static_cast<juce::int64> (numFrames) * numChannels;
    framesAdded += numFrames;

    if (loudness != nullptr && numFrames > 0)
        ebur128_add_frames_float (loudness, interleaved.data(), static_cast<size_t> (numFrames));
}

SignalFigures SignalMeter::figures()
{
    SignalFigures result;
    const auto sumOfSquares = std::accumulate (sumsOfSquares.begin(), sumsOfSquares.end(), 0.0);
    const auto rms = numValues > 0 ? std::sqrt (sumOfSquares / static_cast<double> (numValues)) : 0.0;
    result.samplePeakDbfs = toDb (peak);
    result.rmsDbfs = toDb (rms);
    result.crestFactorDb = rms > 0.0 ? toDb (peak / rms) : notAvailable;
    result.truePeakDbtp = notAvailable;
    result.integratedLufs = notAvailable;
    result.nonFiniteSamples = nonFinite;
    result.loudnessMetered = loudness != nullptr;
    result.tooShortForLoudness = framesAdded < framesPerBlock;

    if (loudness == nullptr)
        return result;

    const LibraryTables::Reading reading (libraryTables);
    double truePeak = 0.0;

    for (auto& channel : truePeaks)
    {
        const auto channelPeak = channel->finish();

        if (std::isnan (channelPeak))
            return result;

        truePeak = std::max (truePeak, channelPeak);
    }

    result.truePeakDbtp = toDb (truePeak);

    // Below 400 ms, or all of it under the absolute gate, there is no
    // integrated loudness; libebur128 then answers minus infinity.
    double integrated = 0.0;

    if (ebur128_loudness_global (loudness, &integrated) == EBUR128_SUCCESS && ! std::isnan (integrated))
        result.integratedLufs = integrated;

    return result;
}

} // namespace quillfern::render
