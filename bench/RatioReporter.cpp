#include "RatioReporter.h"

#include "BenchmarkSignals.h"

#include <cstdio>
#include <tuple>

namespace quillfern::bench
{

void RatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        const auto inTurn = run.counters.find ("ours_per_peer");
        if (! run.error_occurred && inTurn != run.counters.end())
        {
            oursNsInTurn = run.counters.at ("ours_ns").value;
            peerNsInTurn = run.counters.at ("peer_ns").value;
        }

        if (! run.error_occurred && run.iterations > 0 && run.counters.count ("paints") > 0)
            usPerPaint[run.benchmark_name()] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1e6;

        // Cases that restore saved state report their size instead of frames.
        const auto kilobytes = run.counters.find ("kilobytes");
        if (! run.error_occurred && kilobytes != run.counters.end() && run.iterations > 0)
        {
            const auto seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
            usPerKilobyte[run.benchmark_name()] = seconds * 1e6 / kilobytes->second.value;
        }

        // Whole renders report the audio they rendered; wall time, as they use several threads.
        const auto audioSeconds = run.counters.find ("audio_seconds");
        if (! run.error_occurred && audioSeconds != run.counters.end() && run.iterations > 0)
        {
            const auto seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
            // "Render/OneFile/iterations:3/real_time" is listed as "Render/OneFile".
            const auto name = run.benchmark_name();
            realtimeFactor[name.substr (0, name.find ("/iterations:"))] =
                audioSeconds->second.value / (seconds * static_cast<double> (run.iterations));
        }

        const auto frames = run.counters.find ("frames");
        if (run.error_occurred || frames == run.counters.end() || run.iterations == 0)
            continue;

        const auto name = run.benchmark_name();
        const auto seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
        if (nsPerFrame.count (name) == 0)
            order.push_back (name);
        nsPerFrame[name] = seconds * 1e9 / frames->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();

    const auto baseline = nsPerFrame.find ("Baseline/CopyBlock");
    std::printf ("\n%-40s %12s %14s %12s\n", "case", "ns/frame", "realtime x", "vs copy");
    for (const auto& name : order)
    {
        const auto ns = nsPerFrame[name];
        const auto realtime = 1e9 / (ns * sampleRate);
        const auto ratio = baseline != nsPerFrame.end() ? ns / baseline->second : 0.0;
        std::printf ("%-40s %12.2f %14.1f %12.1f\n", name.c_str(), ns, realtime, ratio);
    }

    // The editor repaints itself whole 20 times a second while it is showing;
    // on a screen at 200 % it paints four times the pixels from the 2x pictures,
    // at 150 % from those resampled once for that scale.
    for (const auto& [paintName, copyName, size] :
         { std::tuple ("Editor_FullPaint", "Editor_ImageCopy", "643 x 403"),
           std::tuple ("Editor_FullPaint2x", "Editor_ImageCopy2x", "1286 x 806"),
           std::tuple ("Editor_FullPaint150", "Editor_ImageCopy150", "965 x 605") })
    {
        const auto paint = usPerPaint.find (paintName);
        const auto copy = usPerPaint.find (copyName);
        if (paint != usPerPaint.end() && copy != usPerPaint.end() && copy->second > 0.0)
            std::printf ("\neditor repaint at %s: %.1f us, %.1fx a plain %s copy (%.1f us); "
                         "%.2f %% of one core at 20 repaints a second\n",
                         size, paint->second, paint->second / copy->second, size, copy->second,
                         paint->second * 20.0 / 1e4);
    }

    // Restore time per KB at each size: equal figures mean linear time.
    if (! usPerKilobyte.empty())
    {
        std::printf ("\n%-40s %12s\n", "case", "us per KB");
        for (const auto& [name, us] : usPerKilobyte)
            std::printf ("%-40s %12.3f\n", name.c_str(), us);
    }

    // The renderer: goals of 200x real time for one file and for a batch.
    // Its meters against libebur128's own way show what skipping gains.
    if (! realtimeFactor.empty())
    {
        std::printf ("\n%-40s %14s\n", "render case (wall time)", "realtime x");
        for (const auto& [name, factor] : realtimeFactor)
            std::printf ("%-40s %14.1f\n", name.c_str(), factor);

        const auto serial = realtimeFactor.find ("Render/BatchSerial");
        const auto parallel = realtimeFactor.find ("Render/BatchParallel");
        if (serial != realtimeFactor.end() && parallel != realtimeFactor.end())
            std::printf ("batch, several files at once / one after another: %.2fx\n",
                         parallel->second / serial->second);

        const auto meters = realtimeFactor.find ("Render/MetersInTurn");
        const auto library = realtimeFactor.find ("Render/LibraryMetersInTurn");
        if (meters != realtimeFactor.end() && library != realtimeFactor.end())
            std::printf ("meters, skipping what cannot raise the true peak / every sample oversampled: %.2fx\n",
                         meters->second / library->second);
    }

    // Our block processing against the peer plug-in on the same buffer and
    // block size; absent when the peer was not built or could not run.
    const auto ours = nsPerFrame.find ("ProcessBlock/StereoDrums256");
    const auto peer = nsPerFrame.find ("Peer/TransientDesigner");
    if (ours != nsPerFrame.end() && peer != nsPerFrame.end() && peer->second > 0.0)
        std::printf ("\nours / peer, run one after the other: %.3f\n", ours->second / peer->second);

    // The steadier figure: both timed block by block in turn.
    if (peerNsInTurn > 0.0)
        std::printf ("ours / peer, in turn on the same blocks: %.3f (%.2f / %.2f ns per frame, ours %.0fx realtime)\n",
                     oursNsInTurn / peerNsInTurn, oursNsInTurn, peerNsInTurn, 1e9 / (oursNsInTurn * sampleRate));
}

} // namespace quillfern::bench
