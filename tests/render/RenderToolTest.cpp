/*
 * Tests the renderer's building blocks inside the test process: option parsing, the demo pattern,
 * rendering of whole files, the progress bar, the summary texts and staged output files. Most
 * tests walk a table of cases, with a trace naming the row that failed. Those that write files use
 * RenderFolder for a folder of their own, and several also compare its listing, so that a leftover
 * file fails them just as wrong contents do. Audio goes in through writeWav and comes back through
 * readWav, and samples are compared exactly.
 */
#include "RenderTestSupport.h"

#include "render/cli/DemoPattern.h"
#include "render/cli/ProgressBar.h"
#include "render/cli/RenderOptions.h"
#include "render/write/StagedFile.h"
#include "render/process/Renderer.h"
#include "render/cli/Summary.h"

#include "support/LoopbackHttpServer.h"
#include "support/UpdateServerSeam.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

juce::String joined (const std::vector<const char*>& arguments)
{
    juce::StringArray strings;

    for (const auto* argument : arguments)
        strings.add (argument);

    return strings.joinIntoString (" ");
}

juce::StringArray toStringArray (const std::vector<const char*>& arguments)
{
    juce::StringArray strings;

    for (const auto* argument : arguments)
        strings.add (argument);

    return strings;
}

TEST (RenderOptions, AcceptsWellFormedArguments)
{
    struct Case
    {
        std::vector<const char*> arguments;
        RenderCommand command;
        // Unset means the option was not given, which is different from a given 0, as in the row
        // with --depth=0.
        std::optional<float> depth, snap;
        bool bypass;
        const char* input;
        const char* output;
    };

    const std::optional<float> unset;
    // The command follows from what is given: without paths the demo is rendered, unless
    // --save-state asks for a state; --output-dir makes a batch and two paths make a file render.
    // A repeated option takes its last value, so 0.2 then 1e-1 gives 0.1. After -- everything is a
    // path, which is why --bypass is the output name in that row.
    const Case cases[] = {
        { {}, RenderCommand::renderDemo, unset, unset, false, "", "" },
        { { "--depth", "0.7" }, RenderCommand::renderDemo, 0.7f, unset, false, "", "" },
        { { "--save-state", "s.bin", "--snap", "0.2" }, RenderCommand::saveState, unset, 0.2f, false, "", "" },
        { { "--output-dir", "out", "a.wav" }, RenderCommand::renderBatch, unset, unset, false, "a.wav", "" },
        { { "a.wav", "b.wav", "--output-dir=out", "--bypass" },
          RenderCommand::renderBatch,
          unset,
          unset,
          true,
          "a.wav",
          "" },
        { { "in.wav", "out.wav" }, RenderCommand::renderFile, unset, unset, false, "in.wav", "out.wav" },
        { { "--depth", "0.5", "--snap", "1", "--bypass", "in.wav", "out.wav" },
          RenderCommand::renderFile,
          0.5f,
          1.0f,
          true,
          "in.wav",
          "out.wav" },
        { { "in.wav", "--depth=0", "out.wav", "--snap=.25" },
          RenderCommand::renderFile,
          0.0f,
          0.25f,
          false,
          "in.wav",
          "out.wav" },
        { { "--depth", "0.2", "--depth", "1e-1", "a b.wav", "/tmp/c.wav" },
          RenderCommand::renderFile,
          0.1f,
          unset,
          false,
          "a b.wav",
          "/tmp/c.wav" },
        { { "--snap", "0", "--", "-in.wav", "--bypass" },
          RenderCommand::renderFile,
          unset,
          0.0f,
          false,
          "-in.wav",
          "--bypass" },
        { { "--help" }, RenderCommand::showHelp, unset, unset, false, "", "" },
        { { "in.wav", "-h", "--no-such-option" }, RenderCommand::showHelp, unset, unset, false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.arguments));
        const auto parsed = parseRenderOptions (toStringArray (c.arguments));
        ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
        const auto& options = *parsed.options;

        EXPECT_EQ (options.command, c.command);

        // For help the rest is left unchecked; the row with -h also shows that help wins over an
        // unknown option.
        if (c.command == RenderCommand::showHelp)
            continue;

        EXPECT_EQ (options.settings.depth, c.depth);
        EXPECT_EQ (options.settings.snap, c.snap);
        EXPECT_EQ (options.settings.bypass, c.bypass);
        // Indexing a StringArray out of range gives an empty string, so rows without inputs
        // compare equal to "".
        EXPECT_EQ (options.inputs[0], juce::String (c.input));
        EXPECT_EQ (options.output, juce::String (c.output));
    }
}

TEST (RenderOptions, ReadsPathsAndSwitches)
{
    const auto parsed = parseRenderOptions ({ "--plot", "p.png", "--state=a b.state", "--save-state", "s.bin", "--json",
                                              "--force", "--output-dir", "dir", "x.wav", "folder" });
    ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
    const auto& options = *parsed.options;

    // Both --save-state and --output-dir are given: the batch decides the command, and the state
    // path is still kept.
    EXPECT_EQ (options.command, RenderCommand::renderBatch);
    EXPECT_EQ (options.plot, "p.png");
    EXPECT_EQ (options.state, "a b.state");
    EXPECT_EQ (options.saveState, "s.bin");
    EXPECT_EQ (options.outputDir, "dir");
    EXPECT_EQ (options.inputs, juce::StringArray ({ "x.wav", "folder" }));
    EXPECT_TRUE (options.json);
    EXPECT_TRUE (options.force);
    EXPECT_FALSE (options.settings.bypass);
    EXPECT_EQ (options.jobs, 0); // one per core
}

TEST (RenderOptions, ReadsTheNumberOfJobs)
{
    // 1 and 256 are the ends of the accepted range; the rejected rows in the next test hold 0 and
    // 257. The first pair spells out its type, without which the braced list could not be deduced.
    for (const auto& [arguments, jobs] : { std::pair<juce::StringArray, int> { { "--jobs", "1" }, 1 },
                                           { { "--jobs=3" }, 3 },
                                           { { "--jobs", "256" }, 256 } })
    {
        auto all = arguments;
        all.addArray ({ "--output-dir", "out", "a.wav" });
        const auto parsed = parseRenderOptions (all);
        ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
        EXPECT_EQ (parsed.options->jobs, jobs);
    }
}

TEST (RenderOptions, RejectsMalformedArgumentsNamingTheCulprit)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* culprit;
    };

    // One path, or three without --output-dir, fit no command. A number must be the whole text and
    // within range, so nan, 0.5x and a decimal comma are refused. The zero is searched for with
    // its quotes because a bare 0 could match a digit elsewhere in the message.
    const Case cases[] = {
        { { "in.wav" }, "INPUT" },
        { { "a.wav", "b.wav", "c.wav" }, "INPUT" },
        { { "in.wav", "out.wav", "--depth" }, "--depth" },
        { { "--snap", "loud", "in.wav", "out.wav" }, "loud" },
        { { "--depth", "1.5", "in.wav", "out.wav" }, "1.5" },
        { { "--depth", "-0.1", "in.wav", "out.wav" }, "-0.1" },
        { { "--depth", "nan", "in.wav", "out.wav" }, "nan" },
        { { "--depth", "0.5x", "in.wav", "out.wav" }, "0.5x" },
        { { "--depth", "0,5", "in.wav", "out.wav" }, "0,5" },
        { { "--snap=", "in.wav", "out.wav" }, "--snap" },
        { { "--loud", "in.wav", "out.wav" }, "--loud" },
        { { "-d", "0.5", "in.wav", "out.wav" }, "-d" },
        { { "--bypass=yes", "in.wav", "out.wav" }, "--bypass" },
        { { "--json=1", "in.wav", "out.wav" }, "--json" },
        { { "in.wav", "out.wav", "--plot" }, "--plot" },
        { { "--state=", "in.wav", "out.wav" }, "--state" },
        { { "--output-dir", "out" }, "--output-dir" },
        { { "--jobs", "0", "--output-dir", "out", "a.wav" }, "'0'" },
        { { "--jobs=2.5", "--output-dir", "out", "a.wav" }, "2.5" },
        { { "--jobs", "-1", "--output-dir", "out", "a.wav" }, "-1" },
        { { "--jobs", "257", "--output-dir", "out", "a.wav" }, "257" },
        { { "--output-dir", "out", "a.wav", "--jobs" }, "--jobs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.arguments));
        const auto parsed = parseRenderOptions (toStringArray (c.arguments));

        EXPECT_FALSE (parsed.options.has_value());
        EXPECT_TRUE (parsed.error.contains (c.culprit)) << parsed.error;
        EXPECT_FALSE (parsed.error.containsChar ('\n')) << parsed.error;
    }
}

TEST (DemoPattern, IsRepeatableStereoWithHeadroom)
{
    const auto first = makeDemoPattern();
    const auto second = makeDemoPattern();
    const auto length = first.getNumSamples();

    ASSERT_EQ (first.getNumChannels(), 2);
    EXPECT_EQ (length, juce::roundToInt (4.0 * demoSampleRate)); // two bars at 120 bpm
    // A peak at half of full scale is about -6.02 dB, within the tolerance.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (first.getMagnitude (0, length)), -6.0f, 0.1f);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The peak is taken over both channels together, so a silent one would go unnoticed
        // without this check.
        EXPECT_GT (first.getRMSLevel (channel, 0, length), 0.01f);
        EXPECT_TRUE (std::equal (first.getReadPointer (channel), first.getReadPointer (channel) + length,
                                 second.getReadPointer (channel)));
    }
}

TEST_F (RenderFolder, WritesFloatWavLikeTheInputAndBypassLeavesItUntouched)
{
    struct Case
    {
        int numChannels;
        double sampleRate;
        int numSamples; // not a whole number of blocks
        RenderSettings settings;
    };

    const std::optional<float> unset;
    const Case cases[] = {
        { 1, 44100.0, 10007, { unset, unset, false } },
        { 1, 44100.0, 10007, { unset, unset, true } },
        { 2, 96000.0, 20011, { 0.8f, 0.9f, false } },
        { 2, 96000.0, 20011, { 0.8f, 0.9f, true } },
    };

    for (size_t index = 0; index < std::size (cases); ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, bypass " + (c.settings.bypass ? "on" : "off"));

        // A folder per case keeps the listing at the end down to that case's files.
        const auto caseFolder = folder.getChildFile (juce::String (index));
        ASSERT_TRUE (caseFolder.createDirectory());
        const auto input = caseFolder.getChildFile ("in.wav");
        const auto output = caseFolder.getChildFile ("out.wav");
        // A 24-bit sample fits a float's 24-bit significand exactly, so bypass can be held to an
        // exact match.
        writeWav (input, makeBursts (c.numChannels, c.numSamples, c.sampleRate), c.sampleRate, 24);
        ASSERT_TRUE (output.replaceWithText ("an older file, to be replaced"));

        RenderReport report;
        const auto result = renderFile ({ input, output, {}, true, c.settings, nullptr, {}, {} }, report);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        // Read back from the file instead of reusing the generated bursts, which lost precision
        // when they were written at 24 bits.
        const auto dry = readWav (input);
        const auto rendered = readWav (output);
        ASSERT_TRUE (dry.has_value());
        ASSERT_TRUE (rendered.has_value());

        EXPECT_TRUE (rendered->isFloat);
        EXPECT_EQ (rendered->bitsPerSample, 32u);
        EXPECT_EQ (rendered->sampleRate, c.sampleRate);
        EXPECT_EQ (rendered->audio.getNumChannels(), c.numChannels);
        EXPECT_EQ (rendered->audio.getNumSamples(), c.numSamples);

        if (c.settings.bypass)
        {
            EXPECT_EQ (firstDifference (rendered->audio, dry->audio), -1);
        }
        else
        {
            // Streaming through the file matches processing in memory, and
            // the effect audibly changed the bursts.
            auto expected = dry->audio;
            ASSERT_TRUE (processAudio (expected, c.sampleRate, c.settings).wasOk());
            EXPECT_EQ (firstDifference (rendered->audio, expected), -1);

            auto change = expected;
            // Adding the dry signal at gain -1 leaves only what the effect changed: 0.30 rendered
            // over 0.25 dry leaves 0.05, above the 0.01 asked for. Only the first channel is
            // examined.
            change.addFrom (0, 0, dry->audio, 0, 0, c.numSamples, -1.0f);
            EXPECT_GT (change.getMagnitude (0, 0, c.numSamples), 0.01f);
        }

        EXPECT_EQ (filesUnder (caseFolder), "in.wav, out.wav");
    }
}

// A WAV whose header claims a sample rate of 0.
void writeWavWithoutSampleRate (const juce::File& file)
{
    // A valid file is written first and then patched, so that the sample rate and byte rate are
    // all that is wrong with it.
    writeWav (file, makeBursts (1, 480, 48000.0), 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* const begin = static_cast<char*> (bytes.getData());
    const char tag[] = "fmt ";
    // The chunk is searched for because its offset is not assumed. The array also holds a
    // terminating zero, so only the four bytes of the tag are compared.
    auto* const format = std::search (begin, begin + bytes.getSize(), tag, tag + 4);
    // std::search returns the end when nothing is found, so this check also covers a missing chunk
    // before anything is overwritten.
    ASSERT_LT (format + 20, begin + bytes.getSize());
    // Past the chunk's id (4 bytes), size (4), format code (2) and channel count (2) lies offset
    // 12; two fields of 4 bytes are cleared, up to offset 20.
    std::fill_n (format + 12, 8, 0); // sample rate, byte rate
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Nobody sees the answer of an update check in a render, and a batch would
// ask once per file, each render waiting for the reply.
TEST_F (RenderFolder, NeverAsksForANewerVersion)
{
    quillfern::test::LoopbackHttpServer server (
        [] (const std::string&)
        {
            quillfern::test::LoopbackHttpServer::Response newerVersion;
            newerVersion.status = 202;
            return newerVersion;
        });
    // Redirected before the render, so that a check it made would reach the server and be counted.
    quillfern::test::pointUpdateChecksAt (server.port());

    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, makeBursts (2, 4800, 48000.0), 48000.0, 24);
    RenderReport report;
    const auto result = renderFile ({ input, folder.getChildFile ("out.wav"), {}, true, {}, nullptr, {}, {} }, report);
    processorDefaults();
    // Moved away from the server before the assertion, as a failing one returns here and would
    // leave later tests pointed at a server that is gone.
    quillfern::test::pointUpdateChecksAt (1);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (server.requests().size(), 0u);
}

TEST_F (RenderFolder, FailsWithoutTouchingTheOutput)
{
    // These files cover the reasons to refuse an input: too many channels, no sample rate, no
    // audio, no content, not a file; stereo.wav is the good one.
    writeWav (folder.getChildFile ("stereo.wav"), makeBursts (2, 4800, 48000.0), 48000.0, 24);
    writeWav (folder.getChildFile ("three.wav"), makeBursts (3, 4800, 48000.0), 48000.0, 24);
    writeWav (folder.getChildFile ("six.wav"), makeBursts (6, 4800, 48000.0), 48000.0, 24);
    writeWavWithoutSampleRate (folder.getChildFile ("rate0.wav"));
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (folder.getChildFile ("empty.flac").create());
    ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());

    const auto previousOutput = juce::String ("an older file, to be kept");
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_TRUE (output.replaceWithText (previousOutput));
    // Taken after out.wav exists and without new.wav, so the rows that aim at new.wav also prove
    // that it was not left behind.
    const auto filesBefore = filesUnder (folder);

    struct Case
    {
        const char* input;
        const char* output;
        const char* plot;
        bool replaceExisting;
        const char* culprit;
    };

    // The last two rows have an output that could be written and fail on the plot alone: one names
    // a folder, the other an existing file that may not be replaced. The render must then leave no
    // new.wav either.
    const Case cases[] = {
        { "absent.wav", "out.wav", nullptr, true, "absent.wav" },
        { "text.wav", "out.wav", nullptr, true, "text.wav" },
        { "empty.flac", "out.wav", nullptr, true, "empty.flac" },
        { "folder", "out.wav", nullptr, true, "folder" },
        { "three.wav", "out.wav", nullptr, true, "3 channels" },
        { "six.wav", "out.wav", nullptr, true, "split it" },
        { "rate0.wav", "out.wav", nullptr, true, "rate0.wav" },
        { "stereo.wav", "absent/out.wav", nullptr, true, "absent" },
        { "stereo.wav", "folder", nullptr, true, "folder" },
        { "stereo.wav", "out.wav", nullptr, false, "--force" },
        { "stereo.wav", "new.wav", "folder", true, "folder" },
        { "stereo.wav", "new.wav", "stereo.wav", false, "--force" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output);

        RenderJob job {
            folder.getChildFile (c.input), folder.getChildFile (c.output), {}, c.replaceExisting, {}, nullptr, {}, {}
        };

        if (c.plot != nullptr)
            job.plot = folder.getChildFile (c.plot);

        RenderReport report;
        const auto result = renderFile (job, report);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.culprit)) << result.getErrorMessage();
        EXPECT_FALSE (result.getErrorMessage().containsChar ('\n'));
        EXPECT_EQ (output.loadFileAsString(), previousOutput);
        EXPECT_EQ (filesUnder (folder), filesBefore);
    }
}

TEST (ProgressBar, DrawsOnATerminalOnlyForRendersLongerThanASecond)
{
    for (const auto isTerminal : { true, false })
    {
        SCOPED_TRACE (isTerminal ? "terminal" : "pipe");
        std::ostringstream out;
        {
            // The second render gets no finish, so the wipe expected at the end has to come from
            // the bar going out of scope.
            ProgressBar bar (out, isTerminal);
            bar.start ("short.wav");
            // The times passed in are made up from this one reading, so the test needs no
            // sleeping.
            const auto start = juce::Time::getMillisecondCounterHiRes();
            bar.update (0.5, start + 200.0);
            bar.update (1.0, start + 900.0);
            bar.finish();
            // A render finished after 900 ms has drawn nothing, even on a terminal.
            EXPECT_EQ (out.str(), "");

            bar.start ("long.wav");
            bar.update (0.25, start + 1500.0);
            bar.update (0.26, start + 1550.0); // too soon to redraw
            bar.update (0.5, start + 2000.0);
        }

        if (! isTerminal)
        {
            EXPECT_EQ (out.str(), "");
            continue;
        }

        const auto text = juce::String (out.str());
        EXPECT_TRUE (text.contains ("long.wav") && text.contains (" 25 %") && text.contains (" 50 %")) << text;
        // Half done after 2 s: 2 s left, rounded for people.
        EXPECT_TRUE (text.contains ("% 2.0 s left") || text.contains ("%  2.0 s left")) << text;
        EXPECT_FALSE (text.contains ("26 %")) << text;
        EXPECT_TRUE (text.endsWith ("\r\x1b[K")) << text; // wiped at the end
    }
}

// What people read: figures rounded to what they mean, never "-0.00".
TEST (Summary, RoundsFiguresForPeople)
{
    // A value that rounds to zero loses its minus: -0.004999 gives 0.00, while -0.005001 becomes
    // -0.01. NaN is shown without a unit.
    const std::pair<double, const char*> levels[] = {
        { -6.0206, "-6.02 dBFS" },
        { -0.001, "0.00 dBFS" },
        { -0.004999, "0.00 dBFS" },
        { -0.005001, "-0.01 dBFS" },
        { 0.0, "0.00 dBFS" },
        { -std::numeric_limits<double>::infinity(), "-inf dBFS" },
        { std::numeric_limits<double>::quiet_NaN(), "n/a" },
    };

    for (const auto& [db, text] : levels)
        EXPECT_EQ (formatLevel (db, "dBFS"), text) << db;

    // Decimals shrink as times grow: two at 0.07 s, one at 4.2 s, none at 38 s. 192.2 s is 3 * 60
    // + 12.2, shown as 3 min 12 s.
    const std::pair<double, const char*> times[] = {
        { 0.0679813, "0.07 s" }, { 0.004, "0.00 s" }, { 4.23, "4.2 s" }, { 38.4, "38 s" }, { 192.2, "3 min 12 s" },
    };

    for (const auto& [seconds, text] : times)
        EXPECT_EQ (formatSeconds (seconds), text) << seconds;

    SignalFigures short200ms;
    short200ms.integratedLufs = -std::numeric_limits<double>::infinity();
    short200ms.tooShortForLoudness = true;
    // The flag wins over the infinite value, which would otherwise read as silence; it concerns
    // loudness only, so the sample peak in the next check keeps its figure.
    EXPECT_EQ (formatFigure (short200ms, &SignalFigures::integratedLufs, "LUFS"), "too short");
    EXPECT_EQ (formatFigure (short200ms, &SignalFigures::samplePeakDbfs, "dBFS"), "0.00 dBFS");

    // A batch's last line, and a stopped run's.
    BatchTotals totals { 197, { "/in/a.wav", "/in/b c.wav" }, 3, 0, 64.4 };
    // The failures are counted from the list of paths, two here, and 64.4 s becomes 1 min 4 s.
    EXPECT_EQ (totalsText (totals),
               "197 rendered, 2 failed, 3 skipped in 1 min 4 s; failed: '/in/a.wav', '/in/b c.wav'");
    // Without a single output the batch wording is used, and the failed and skipped counts are
    // left out.
    totals.stopped = 5;
    EXPECT_EQ (stoppedText ("SIGINT", totals, nullptr),
               "stopped by SIGINT: 197 rendered and kept, 5 stopped; no partial file was left");

    const juce::File output ("/out/o.wav");
    // With an output given, the rendered count decides: non-zero means that it was complete when
    // the signal came, zero that it was not written.
    EXPECT_EQ (stoppedText ("SIGTERM", totals, &output),
               "stopped by SIGTERM after '/out/o.wav' was complete: it is kept");
    totals.rendered = 0;
    EXPECT_EQ (stoppedText ("SIGTERM", totals, &output), "stopped by SIGTERM: '/out/o.wav' was not written");
}

} // namespace

// Both ways of staging an output: the target is only ever the old file or the
// complete new one, an existing file is kept unless replacing was asked for,
// and nothing else is left in the folder.
TEST_F (RenderFolder, StagedFilesAppearWholeOrNotAtAll)
{
    for (const auto kind : { StagedFile::Kind::unnamedWherePossible, StagedFile::Kind::hiddenBesideTarget })
    {
        SCOPED_TRACE (kind == StagedFile::Kind::hiddenBesideTarget ? "hidden" : "unnamed");
        const auto target = folder.getChildFile ("out.bin");

        struct Case
        {
            const char* existing; // nullptr: no file there
            bool replaceExisting, committed;
            const char* after;
        };

        // The middle row is the refusal: the target exists, replacing was not asked for, and the
        // old text must survive.
        const Case cases[] = {
            { nullptr, false, true, "new" },
            { "old", false, false, "old" },
            { "old", true, true, "new" },
        };

        for (const auto& c : cases)
        {
            target.deleteFile();
            auto staged = std::make_unique<StagedFile> (target, kind);
            // This needs a file system under the test folder that can hold unnamed files.
            EXPECT_EQ (staged->isUnnamed(), kind == StagedFile::Kind::unnamedWherePossible);

            {
                auto stream = staged->createOutputStream();
                ASSERT_NE (stream, nullptr);
                // Written in two pieces as plain text without a byte order mark, so the complete
                // file is the three bytes of "new".
                ASSERT_TRUE (stream->writeText ("ne", false, false, nullptr));
                ASSERT_TRUE (stream->writeText ("w", false, false, nullptr));
            }

            // The target appears only now, while the file was being written.
            if (c.existing != nullptr)
            {
                // Created after staging began, so commit itself has to notice the file and cannot
                // rely on an earlier look.
                ASSERT_TRUE (target.replaceWithText (c.existing));
            }

            EXPECT_EQ (staged->commit (c.replaceExisting).wasOk(), c.committed);
            // The staged file's destructor has to run before the folder is listed, so that its
            // cleanup is covered by the check as well.
            staged.reset();
            EXPECT_EQ (target.loadFileAsString(), c.after);
            EXPECT_EQ (filesUnder (folder), "out.bin");
        }
    }
}
