/*
 * Streams a render block by block and reduces it to picture data of fixed size. Each frame widens
 * the sample ranges and gain extremes of its column, then goes to two window captures that run
 * side by side, one scored by raise and one by input peak. Both are needed because only finish()
 * knows whether any raise was large enough to show. Blocks must arrive in order, since the running
 * frame position selects both the column and the ring slot. finish() moves the results out, so it
 * comes last and only once.
 */
#include "render/measure/PlotRecorder.h"

#include <algorithm>
#include <cmath>

namespace quillfern::render
{

namespace
{
    // The attack stretch: a little lead-in, then the hit and its decay.
    constexpr double secondsBeforeAttack = 0.010;
    constexpr double secondsAfterAttack = 0.040;

    // A raise smaller than this is no attack worth showing; the input's
    // highest peak is shown instead (as with Enable off).
    constexpr float smallestRaiseDb = 0.01f;

    // Capped, so that an absurd sample rate in a file's header cannot ask
    // for gigabytes.
    int framesFor (double seconds, double sampleRate)
    {
        // Clamped while still a double, so the cast to int cannot overflow. The lower bound keeps
        // at least one frame: 0.010 s at 44100 Hz gives 441, at 0 Hz it gives 1.
        return static_cast<int> (juce::jlimit (1.0, 65536.0, std::ceil (seconds * sampleRate)));
    }
} // namespace

void SampleRange::include (float x) noexcept
{
    // A NaN stored first would stay, as every later comparison with it is false.
    if (! std::isfinite (x))
        return;

    // The first sample replaces the initial zeros, so a column holding 0.2 to 0.5 gets low 0.2,
    // not 0.
    low = empty ? x : std::min (low, x);
    high = empty ? x : std::max (high, x);
    empty = false;
}

PlotRecorder::WindowCapture::WindowCapture (int channels, int before, int after)
    : numChannels (channels), framesBefore (before), framesAfter (after), ringSize (before + after + 1),
      ringIn (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (ringSize))), ringOut (ringIn)
{
}

void PlotRecorder::WindowCapture::add (juce::int64 frame, const float* const* input, const float* const* output,
                                       int index, float score)
{
    // Stored before scoring, so the attack frame itself is already in the ring.
    const auto slot = static_cast<size_t> (frame % ringSize);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        ringIn[static_cast<size_t> (channel)][slot] = input[channel][index];
        ringOut[static_cast<size_t> (channel)][slot] = output[channel][index];
    }

    framesSeen = frame + 1;

    // Strictly greater, so the first of several equal scores wins, and a score of zero or NaN
    // never opens a window. A new best during the wait restarts the countdown without a copy.
    if (score > best)
    {
        best = score;
        window.attackFrame = frame;
        window.score = score;
        pending = true;
        stillToCome = framesAfter;
    }
    else if (pending && --stillToCome <= 0)
    {
        copyOut();
    }
}

void PlotRecorder::WindowCapture::copyOut()
{
    // The stretch starts later than framesBefore asks when the attack is near the beginning: with
    // 480 frames of lead-in, an attack at frame 100 starts at 0.
    const auto first =
        std::max ({ window.attackFrame - framesBefore, framesSeen - ringSize, static_cast<juce::int64> (0) });
    window.startFrame = first;
    window.input.assign (static_cast<size_t> (numChannels), {});
    window.output.assign (static_cast<size_t> (numChannels), {});

    for (size_t channel = 0; channel < static_cast<size_t> (numChannels); ++channel)
    {
        for (auto frame = first; frame < framesSeen; ++frame)
        {
            window.input[channel].push_back (ringIn[channel][static_cast<size_t> (frame % ringSize)]);
            window.output[channel].push_back (ringOut[channel][static_cast<size_t> (frame % ringSize)]);
        }
    }

    pending = false;
}

AttackWindow PlotRecorder::WindowCapture::take (bool chosenByRaise)
{
    // The render ended before the countdown did, so the stretch is copied with a shorter tail.
    if (pending)
        copyOut();

    window.chosenByRaise = chosenByRaise;
    return std::move (window);
}

PlotRecorder::PlotRecorder (int numChannels, double sampleRate, juce::int64 numFrames, int columns)
    : numColumns (std::max (1, columns)),
      byRaise (numChannels, framesFor (secondsBeforeAttack, sampleRate), framesFor (secondsAfterAttack, sampleRate)),
      byPeak (numChannels, framesFor (secondsBeforeAttack, sampleRate), framesFor (secondsAfterAttack, sampleRate))
{
    data.numChannels = numChannels;
    data.sampleRate = sampleRate;
    data.numFrames = numFrames;
    data.input.assign (static_cast<size_t> (numChannels), std::vector<SampleRange> (static_cast<size_t> (numColumns)));
    data.output = data.input;
    data.raiseDb.assign (static_cast<size_t> (numColumns), 0.0f);
    data.limiterDb.assign (static_cast<size_t> (numColumns), 0.0f);
}

void PlotRecorder::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                        const StageGains* gains)
{
    const auto* const* in = input.getArrayOfReadPointers();
    const auto* const* out = output.getArrayOfReadPointers();
    // At least 1, because the column calculation divides by it.
    const auto total = std::max (data.numFrames, static_cast<juce::int64> (1));

    for (int i = 0; i < input.getNumSamples(); ++i, ++position)
    {
        // A reader may deliver more frames than it announced; they pile into the last column.
        const auto column =
            static_cast<size_t> (std::min (position * numColumns / total, static_cast<juce::int64> (numColumns - 1)));
        auto peak = 0.0f;

        for (size_t channel = 0; channel < data.input.size(); ++channel)
        {
            data.input[channel][column].include (in[channel][i]);
            data.output[channel][column].include (out[channel][i]);

            if (std::isfinite (in[channel][i]))
                peak = std::max (peak, std::abs (in[channel][i]));
        }

        // Starting from 0 dB, raises keep their maximum and limiter gains their minimum, so a
        // column without gain change stays at 0.
        data.raiseDb[column] = std::max (data.raiseDb[column], gains[i].raiseDb);
        data.limiterDb[column] = std::min (data.limiterDb[column], gains[i].limiterDb);

        byRaise.add (position, in, out, i, gains[i].raiseDb);
        byPeak.add (position, in, out, i, peak);
    }
}

PlotData PlotRecorder::finish()
{
    const auto raised = byRaise.bestScore() >= smallestRaiseDb;
    data.attack = raised ? byRaise.take (true) : byPeak.take (false);
    return std::move (data);
}

} // namespace quillfern::render
