/*
 * Turns the report of a render and the totals of a run into text for people and JSON for programs.
 * One table, figureRows, drives the figures in both summaryText and summaryJson, so a row added
 * there shows up in both. Levels in the text go through formatLevel, while measured numbers in the
 * JSON go through number(), and each deals with values that are not finite in its own way. Nothing
 * here prints or keeps state between calls; the caller picks the stream.
 */
#include "render/cli/Summary.h"

#include "render/FileMessages.h"

#include <cmath>

namespace quillfern::render
{

namespace
{
    // Ties a figure's names to the member that holds it. The member pointer lets one row read the
    // input's figures and the output's alike.
    struct FigureRow
    {
        const char* label;
        const char* jsonName;
        const char* unit;
        double SignalFigures::*figure;
    };

    // Printed in this order. A label has to stay under the 14 characters of its column in
    // summaryText; "crest factor" takes 12. The second name is the field that readers of the JSON
    // look up.
    const FigureRow figureRows[] = {
        { "sample peak", "samplePeakDbfs", "dBFS", &SignalFigures::samplePeakDbfs },
        { "true peak", "truePeakDbtp", "dBTP", &SignalFigures::truePeakDbtp },
        { "loudness", "integratedLufs", "LUFS", &SignalFigures::integratedLufs },
        { "RMS", "rmsDbfs", "dBFS", &SignalFigures::rmsDbfs },
        { "crest factor", "crestFactorDb", "dB", &SignalFigures::crestFactorDb },
    };

    // Rounds to `decimals` places: -6.0206 with 2 gives round(-602.06) / 100, which is -6.02.
    // Infinity and NaN give a void var, written as null, so a level of -inf is null in the JSON
    // while the text says "-inf dBFS".
    juce::var number (double value, int decimals)
    {
        if (! std::isfinite (value))
            return {};

        // Plus zero, so that JSON never holds -0.
        const auto scale = std::pow (10.0, decimals);
        return std::round (value * scale) / scale + 0.0;
    }

    juce::var figuresJson (const SignalFigures& figures)
    {
        auto object = std::make_unique<juce::DynamicObject>();

        for (const auto& row : figureRows)
            object->setProperty (row.jsonName, number (figures.*row.figure, 2));

        // Set apart from the table, since it is a count without a unit and needs no rounding.
        object->setProperty ("nonFiniteSamples", figures.nonFiniteSamples);

        // The var takes over the object and counts its references, so nothing has to delete it.
        return object.release();
    }

    // Asked by both the text and the JSON, so that they agree on which word lengths are dithered.
    bool isDithered (const OutputEncoding& encoding)
    {
        return encoding.bits == WordLength::pcm16 || encoding.bits == WordLength::pcm24;
    }

    // A WAV that grew past 4 GiB is an RF64.
    OutputEncoding writtenEncoding (const RenderReport& report)
    {
        // A copy, so that the report keeps the container it came with; the text and the JSON both
        // name the container through this.
        auto encoding = report.encoding;

        if (report.grewToRf64)
            encoding.container = Container::rf64;

        return encoding;
    }

    // 192000 frames at 48000 Hz give 4.0 s. The sample rate must not be 0.
    double durationOf (const RenderReport& report)
    {
        return static_cast<double> (report.numFrames) / report.sampleRate;
    }
} // namespace

juce::String formatLevel (double db, const juce::String& unit)
{
    // NaN is not an infinity, so it would slip past the next test and be rounded as if it were a
    // level.
    if (std::isnan (db))
        return "n/a";

    if (std::isinf (db))
        return (db < 0 ? "-inf " : "+inf ") + unit;

    // Rounded first, so that -0.001 reads 0.00 and not -0.00.
    const auto rounded = std::round (db * 100.0) / 100.0 + 0.0;
    return juce::String (rounded, 2) + " " + unit;
}

juce::String formatFigure (const SignalFigures& figures, double SignalFigures::*figure, const juce::String& unit)
{
    // Comparing member pointers tells the loudness row from the others. At a rate the meter does
    // not take, the length is not to blame, so the plain value is shown instead.
    if (figure == &SignalFigures::integratedLufs && figures.tooShortForLoudness && figures.loudnessMetered)
        return "too short";

    return formatLevel (figures.*figure, unit);
}

juce::String settingsText (const RenderReport& report)
{
    const auto& s = report.settings;
    auto text = juce::String ("Enable ") + (s.enable ? "on" : "off") + ", Depth " + juce::String (s.depth, 3)
                + ", Snap " + juce::String (s.snap, 3);

    // An empty name means that the settings came from no state file, and the origin is left out.
    if (report.stateName.isNotEmpty())
        text << " (from " << report.stateName << ")";

    return text;
}

juce::String formatText (const RenderReport& report)
{
    // Channel counts other than 1 read as stereo, so this relies on files of one or two channels.
    return juce::String (report.sampleRate, 0) + " Hz " + (report.numChannels == 1 ? "mono" : "stereo") + ", "
           + juce::String (durationOf (report), 3) + " s";
}

juce::String writtenAsText (const RenderReport& report)
{
    auto text = "written as " + encodingName (writtenEncoding (report));

    if (report.grewToRf64)
        text << " (WAV past 4 GiB)";

    if (report.encoding.insteadOf.isNotEmpty())
        text << " (the input's " << report.encoding.insteadOf << " samples: --bits same writes those as "
             << wordLengthName (report.encoding.bits) << ")";

    // Float samples can hold values beyond full scale, so dither and clipping are told of only for
    // the other word lengths.
    if (report.encoding.bits != WordLength::float32)
        text << (isDithered (report.encoding) ? " with TPDF dither, " : ", ") << report.clippedSamples
             << (report.clippedSamples == 1 ? " sample" : " samples") << " clipped at full scale";

    return text;
}

juce::String summaryText (const RenderReport& report)
{
    juce::String text;
    text << printable (report.input.getFullPathName()) << " -> " << printable (report.output.getFullPathName()) << "\n"
         << "  " << formatText (report) << "; " << settingsText (report) << "\n"
         << "  " << writtenAsText (report) << "\n";

    for (const auto& line : metadataLines (report.metadata))
        text << "  " << line << "\n";

    // The heading uses the widths of the rows below, 14, 12 and 13 characters; change one and the
    // others must follow, or the columns drift apart.
    text << "  " << juce::String().paddedRight (' ', 14) << juce::String ("input").paddedLeft (' ', 12)
         << juce::String ("output").paddedLeft (' ', 13) << "\n";

    for (const auto& row : figureRows)
        text << "  " << juce::String (row.label).paddedRight (' ', 14)
             << formatFigure (report.dry, row.figure, row.unit).paddedLeft (' ', 12)
             << formatFigure (report.processed, row.figure, row.unit).paddedLeft (' ', 13) << "\n";

    // Explains the loudness and true peak rows above when the rate lies outside the meter's range.
    // The input's flag speaks for both columns.
    if (! report.dry.loudnessMetered)
        text << "  loudness and true peak: not measured at " << juce::String (report.sampleRate, 0)
             << " Hz (the meter takes " << juce::String (SignalMeter::lowestMeteredRate, 0) << " Hz to "
             << juce::String (SignalMeter::highestMeteredRate, 0) << " Hz)\n";

    if (report.dry.nonFiniteSamples > 0 || report.processed.nonFiniteSamples > 0)
        text << "  NaN or infinite samples: " << report.dry.nonFiniteSamples << " in the input, "
             << report.processed.nonFiniteSamples << " in the output (measured as 0)\n";

    // Audio of 4 s rendered in 0.05 s reads "80.0x realtime". The bracket stays open here because
    // the plot's time may still join it.
    text << "  rendered in " << juce::String (report.seconds, 3) << " s, "
         << juce::String (durationOf (report) / report.seconds, 1) << "x realtime (metering "
         << juce::String (report.meteringSeconds, 3) << " s";

    if (report.plot.has_value())
        text << ", plot " << juce::String (report.plotSeconds, 3) << " s";

    text << ")\n";

    if (report.plot.has_value())
        text << "  plot: " << printable (report.plot->getFullPathName()) << "\n";

    return text;
}

// Every field is set in every summary, with null where there is nothing to tell (no plot, no
// state, no dither), so a reader can count on the names being there.
juce::var summaryJson (const RenderReport& report)
{
    auto settings = std::make_unique<juce::DynamicObject>();
    settings->setProperty ("enable", report.settings.enable);
    settings->setProperty ("depth", number (report.settings.depth, 3));
    settings->setProperty ("snap", number (report.settings.snap, 3));
    settings->setProperty ("state", report.stateName.isEmpty() ? juce::var() : juce::var (report.stateName));

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("input", report.input.getFullPathName());
    object->setProperty ("output", report.output.getFullPathName());
    object->setProperty ("plot", report.plot.has_value() ? juce::var (report.plot->getFullPathName()) : juce::var());
    object->setProperty ("sampleRate", report.sampleRate);
    object->setProperty ("channels", report.numChannels);
    object->setProperty ("frames", report.numFrames);
    object->setProperty ("durationSeconds", number (durationOf (report), 6));
    object->setProperty ("outputFormat", containerName (writtenEncoding (report).container));
    object->setProperty ("grewToRf64", report.grewToRf64);
    // One type per field: the word length in bits always, and whether it is float.
    object->setProperty ("outputBits", report.encoding.bits == WordLength::pcm16   ? 16
                                       : report.encoding.bits == WordLength::pcm24 ? 24
                                                                                   : 32);
    object->setProperty ("outputFloat", report.encoding.bits == WordLength::float32);
    object->setProperty ("outputBitsInsteadOf",
                         report.encoding.insteadOf.isEmpty() ? juce::var() : juce::var (report.encoding.insteadOf));
    object->setProperty ("dither", isDithered (report.encoding) ? juce::var ("tpdf") : juce::var());
    object->setProperty ("clippedSamples", report.clippedSamples);
    object->setProperty ("metadata", metadataJson (report.metadata));
    object->setProperty ("settings", settings.release());
    object->setProperty ("inputFigures", figuresJson (report.dry));
    object->setProperty ("outputFigures", figuresJson (report.processed));
    object->setProperty ("seconds", number (report.seconds, 4));
    // Should `seconds` be 0, the quotient is not finite and number() makes it null.
    object->setProperty ("realtimeFactor", number (durationOf (report) / report.seconds, 1));
    object->setProperty ("meteringSeconds", number (report.meteringSeconds, 4));
    object->setProperty ("plotSeconds", report.plot.has_value() ? number (report.plotSeconds, 4) : juce::var());
    return object.release();
}

juce::String formatSeconds (double seconds)
{
    // A time that makes no sense, negative or not finite, reads as zero and never reaches the
    // integer rounding below.
    if (! std::isfinite (seconds) || seconds < 0.0)
        return "0 s";

    if (seconds < 1.0)
        return juce::String (seconds, 2) + " s";

    if (seconds < 10.0)
        return juce::String (seconds, 1) + " s";

    // Rounded before the unit is chosen, so 59.7 becomes 60 and reads "1 min 0 s", never "60 s".
    // 192.4 becomes 192, which is 3 min 12 s. Minutes do not turn into hours: 3700 s reads "61 min
    // 40 s".
    const auto whole = juce::roundToInt (seconds);

    if (whole < 60)
        return juce::String (whole) + " s";

    return juce::String (whole / 60) + " min " + juce::String (whole % 60) + " s";
}

juce::String totalsText (const BatchTotals& totals)
{
    auto text = juce::String (totals.rendered) + " rendered, " + juce::String (totals.failed.size()) + " failed, "
                + juce::String (totals.skipped) + " skipped";

    // The other three counts are named even at 0; this one appears only when a signal cut the run
    // short.
    if (totals.stopped > 0)
        text << ", " << totals.stopped << " stopped";

    text << " in " << formatSeconds (totals.seconds);

    if (! totals.failed.isEmpty())
    {
        juce::StringArray names;

        for (const auto& name : totals.failed)
            names.add (quoted (juce::File (name)));

        text << "; failed: " << names.joinIntoString (", ");
    }

    return text;
}

juce::String stoppedText (const juce::String& signalName, const BatchTotals& totals, const juce::File* output)
{
    const auto stopped = "stopped by " + signalName;

    // With a single output, `rendered` alone tells whether that file was completed before the
    // signal. Runs without one fall through to the counts.
    if (output != nullptr)
        return totals.rendered > 0 ? stopped + " after " + quoted (*output) + " was complete: it is kept"
                                   : stopped + ": " + quoted (*output) + " was not written";

    return stopped + ": " + juce::String (totals.rendered) + " rendered and kept, " + juce::String (totals.stopped)
           + " stopped; no partial file was left";
}

} // namespace quillfern::render
