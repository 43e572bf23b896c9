/*
 * Runs the command-line renderer on files written into a test folder, then checks the exit code,
 * the printed lines and what is left on disk. The command-line tests go through runRenderer, or
 * through RendererProcess where the run has to be limited or killed part way; one test calls
 * renderFile directly so that its progress callback can stop it. Tests about leftovers list the
 * folder with filesUnder once the inputs are written, and compare that list after the run. An exit
 * code of 0 goes with full success, 1 with a file that failed or was refused, and 2 with options
 * that were rejected.
 */
#include "RenderTestSupport.h"

#include "render/process/Renderer.h"

#include "engine/QuillfernAudioProcessor.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

class RenderCommandLine : public RenderFolder
{
protected:
    // Gives the full path, so an argument means the same file whatever working directory the
    // renderer runs in.
    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    // The defaults give 0.2 s of stereo at 48 kHz (9600 / 48000). The frame count matters: the cut
    // file's case in BadInputGivesOneLineNamingTheFile looks for 9600 in the message. A name may
    // include a subfolder, which the tests create first.
    void writeBursts (const char* name, int numChannels = 2, int numSamples = 9600)
    {
        writeWav (folder.getChildFile (name), makeBursts (numChannels, numSamples, 48000.0), 48000.0, 24);
    }
};

// Of the inputs, in/a.wav and in/B.WAV render. The empty folder, the clashing in/sub/a.wav,
// broken.wav and missing.wav make the 4 failures. notes.txt and the subfolder make the 2 skipped.
TEST_F (RenderCommandLine, BatchRendersEachFileAndReportsTheBadOnes)
{
    const auto in = folder.getChildFile ("in");
    ASSERT_TRUE (in.getChildFile ("sub").createDirectory());
    writeBursts ("in/a.wav");
    writeBursts ("in/B.WAV", 1);
    writeBursts ("in/sub/a.wav"); // same output name as in/a.wav
    ASSERT_TRUE (in.getChildFile ("notes.txt").replaceWithText ("not audio, not looked at"));
    ASSERT_TRUE (in.getChildFile ("broken.wav").replaceWithText ("not audio either"));
    ASSERT_TRUE (folder.getChildFile ("empty").createDirectory());

    // The scan of "in" does not descend into "sub", so in/sub/a.wav is named outright to bring
    // about the clash over the output a.wav.
    const juce::StringArray arguments { "--output-dir",        path ("out"),   path ("in"),
                                        path ("in/sub/a.wav"), path ("empty"), path ("missing.wav") };
    const auto first = runRenderer (arguments);

    EXPECT_EQ (first.exitCode, 1) << first.output;
    EXPECT_TRUE (first.output.contains ("broken.wav")) << first.output;
    EXPECT_TRUE (first.output.contains ("missing.wav")) << first.output;
    EXPECT_TRUE (first.output.contains ("sub/a.wav")) << first.output;
    EXPECT_TRUE (first.output.contains ("empty")) << first.output;
    EXPECT_TRUE (first.output.contains ("left out 1 file not named as audio (notes.txt) and 1 subfolder (sub"))
        << first.output;
    // The last line: the totals, and the failed files again.
    const auto totals = linesOf (first.output).getReference (linesOf (first.output).size() - 1);
    EXPECT_TRUE (totals.startsWith ("2 rendered, 4 failed, 2 skipped in ")) << first.output;
    // The order is part of the check and is not that of the arguments: the empty folder and the
    // name clash come ahead of the files that could not be read.
    EXPECT_TRUE (totals.endsWith ("; failed: '" + path ("empty") + "', '" + path ("in/sub/a.wav") + "', '"
                                  + path ("in/broken.wav") + "', '" + path ("missing.wav") + "'"))
        << totals;
    // The output keeps the stem's case but takes a lower-case ending, so B.WAV becomes B.wav. An
    // exact list also shows that the failed inputs left nothing in the folder.
    EXPECT_EQ (filesUnder (folder.getChildFile ("out")), "B.wav, a.wav");

    const auto a = readWav (folder.getChildFile ("out/a.wav"));
    const auto b = readWav (folder.getChildFile ("out/B.wav"));
    ASSERT_TRUE (a.has_value() && b.has_value());
    // The channel count follows each input: a.wav was written with two channels, B.WAV with one.
    EXPECT_EQ (a->audio.getNumChannels(), 2);
    EXPECT_EQ (b->audio.getNumChannels(), 1);

    // Again, without --force: every output exists, nothing is replaced.
    ASSERT_TRUE (folder.getChildFile ("out/a.wav").replaceWithText ("keep me"));
    const auto second = runRenderer ({ "--output-dir", path ("out"), path ("in/a.wav"), path ("in/B.WAV") });
    EXPECT_EQ (second.exitCode, 1);
    EXPECT_EQ (linesOf (second.output).size(), 3) << second.output; // each file, and the totals
    EXPECT_TRUE (second.output.contains ("0 rendered, 2 failed, 0 skipped")) << second.output;
    EXPECT_TRUE (second.output.contains ("--force")) << second.output;
    // The plain text put there before the run would be lost if the file were even opened for
    // rewriting, so finding it intact shows more than the error message does.
    EXPECT_EQ (folder.getChildFile ("out/a.wav").loadFileAsString(), "keep me");

    // With --force they are replaced, and JSON lists both renders.
    const auto third =
        runRenderer ({ "--force", "--json", "--output-dir", path ("out"), path ("in/a.wav"), path ("in/B.WAV") });
    EXPECT_EQ (third.exitCode, 0) << third.output;
    // The output is parsed just as it was printed, so a progress line ahead of the array would
    // make this fail.
    const auto json = juce::JSON::parse (third.output);
    ASSERT_TRUE (json.isArray()) << third.output;
    EXPECT_EQ (json.size(), 2);
    // The file held the text "keep me" until now, so being readable as audio proves it was
    // replaced.
    EXPECT_TRUE (readWav (folder.getChildFile ("out/a.wav")).has_value());
    EXPECT_EQ (filesUnder (folder.getChildFile ("out")), "B.wav, a.wav");
}

// A folder's scan takes every name the reader takes, whatever its case, and
// says what it left out.
TEST_F (RenderCommandLine, AFolderGivesEveryFileTheReaderTakes)
{
    const auto in = folder.getChildFile ("in");
    ASSERT_TRUE (in.createDirectory());
    const juce::File seeds (QUILLFERN_AUDIO_SEEDS_DIR);
    // The copies change the names on the way: endings in mixed case, and an AIFF seed under .aifc.
    // A scan that compared endings by exact case would miss some of them.
    ASSERT_TRUE (seeds.getChildFile ("stereo-16.w64").copyFileTo (in.getChildFile ("a.W64")));
    ASSERT_TRUE (seeds.getChildFile ("stereo-16.rf64").copyFileTo (in.getChildFile ("b.rf64")));
    ASSERT_TRUE (seeds.getChildFile ("mono.mp3").copyFileTo (in.getChildFile ("c.Mp3")));
    ASSERT_TRUE (seeds.getChildFile ("mono-24.aiff").copyFileTo (in.getChildFile ("d.aifc")));

    // Ogg Vorbis and Opus, as libsndfile writes them.
    for (const auto& [name, codec] :
         { std::pair { "e.OGG", SF_FORMAT_VORBIS }, std::pair { "f.opus", SF_FORMAT_OPUS } })
    {
        // For writing, libsndfile takes the rate, channel count and format from this struct, so
        // all three are set before sf_open. Opus accepts only a few sample rates, 48000 among
        // them.
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 1;
        // The container and the codec are separate bit fields of one value, joined with OR.
        info.format = SF_FORMAT_OGG | codec;
        auto* out = sf_open (in.getChildFile (name).getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        // With no handle to ask, sf_strerror takes null and reports why the last open failed.
        ASSERT_NE (out, nullptr) << name << ": " << sf_strerror (nullptr);
        const auto audio = makeBursts (1, 9600, 48000.0);
        // The count is in frames. With a single channel, the buffer's channel pointer already has
        // the interleaved layout that libsndfile expects.
        sf_writef_float (out, audio.getReadPointer (0), audio.getNumSamples());
        // Closing flushes the encoder and finishes the file, so it has to happen before the
        // renderer reads it.
        sf_close (out);
    }

    ASSERT_TRUE (in.getChildFile ("notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (in.getChildFile ("cover.jpg").replaceWithText ("not audio either"));

    const auto run = runRenderer ({ "--output-dir", path ("out"), path ("in") });

    // Files left out of a folder scan count as skipped, not failed, so the exit code stays 0.
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesUnder (folder.getChildFile ("out")), "a.wav, b.wav, c.wav, d.wav, e.wav, f.wav");
    EXPECT_TRUE (run.output.contains ("left out 2 files not named as audio (cover.jpg, notes.txt)")) << run.output;
    EXPECT_TRUE (run.output.contains ("6 rendered, 0 failed, 2 skipped")) << run.output;
}

// A write that fails says what the system said, and leaves nothing.
TEST_F (RenderCommandLine, AFailedWriteGivesTheSystemsReason)
{
    // Written before the limit is set, because the limit binds this process too and the input
    // alone is about 281 KB (48000 frames x 2 channels x 3 bytes).
    writeBursts ("in.wav", 2, 48000);
    const auto before = filesUnder (folder);

    // Files larger than 64 KB cannot be written: the output is 375 KB.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, since an unprivileged
    // process could not raise it again afterwards.
    const rlimit small { 64 * 1024, previous.rlim_max };
    // An ignored signal stays ignored in a child process, even across exec, so there the write
    // returns EFBIG instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN); // else the signal ends the writer
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The child takes over the limit and the ignored signal when it is started. Both can therefore
    // be put back here straight afterwards, without lifting them for the renderer.
    RendererProcess process (juce::StringArray { path ("in.wav"), path ("out.wav") });
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    ASSERT_TRUE (process.waitForExit (60000));

    EXPECT_EQ (process.getStatus(), 1);
    // The whole output is compared, so the reason has to be the system's own text for EFBIG, on
    // one line and with nothing around it.
    EXPECT_EQ (linesOf (process.getOutput()).joinIntoString ("\n"),
               "quillfern-render: cannot write '" + path ("out.wav") + "': " + juce::String (std::strerror (EFBIG)));
    // Neither out.wav nor a partly written file under another name may remain.
    EXPECT_EQ (filesUnder (folder), before);
}

TEST_F (RenderCommandLine, BadInputGivesOneLineNamingTheFile)
{
    writeBursts ("stereo.wav");
    writeBursts ("three.wav", 3);
    writeBursts ("cut.wav");
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile ("cut.wav").loadFileAsData (bytes));
        // Keeps the header and roughly the first half of the 57600 bytes of samples, so the header
        // still announces 9600 frames while only about 4800 are there.
        bytes.setSize (bytes.getSize() / 2);
        ASSERT_TRUE (folder.getChildFile ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    }
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (folder.getChildFile ("file").replaceWithText ("a file, not a folder"));
    ASSERT_TRUE (folder.getChildFile ("not-a-state.bin").replaceWithText ("<MYPLUGINSETTINGS dbDepth=\"1\"/>"));
    // A file that exists but holds no bytes, unlike missing.bin, which is not there at all.
    ASSERT_TRUE (folder.getChildFile ("empty.bin").create());

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        // Text that the single line of output must contain: the file's name, the rejected value or
        // the option.
        const char* culprit;
    };

    // The cases with code 1 have well-formed options but a file or folder that cannot be used.
    // Those with code 2 are refused for the options themselves: a depth of 1.5, a snap of -1, or
    // one plot file for two inputs.
    const std::vector<Case> cases {
        { { path ("missing.wav"), path ("out.wav") }, 1, "missing.wav" },
        { { path ("text.wav"), path ("out.wav") }, 1, "text.wav" },
        { { path ("three.wav"), path ("out.wav") }, 1, "three.wav" },
        { { path ("cut.wav"), path ("out.wav") }, 1, "promises 9600 frames" },
        { { path ("stereo.wav"), path ("nowhere/out.wav") }, 1, "nowhere" },
        { { "--output-dir", path ("file"), path ("stereo.wav") }, 1, "file" },
        { { "--depth", "1.5", path ("stereo.wav"), path ("out.wav") }, 2, "1.5" },
        { { "--snap=-1", path ("stereo.wav"), path ("out.wav") }, 2, "-1" },
        { { "--state", path ("missing.bin"), path ("stereo.wav"), path ("out.wav") }, 1, "missing.bin" },
        { { "--state", path ("not-a-state.bin"), path ("stereo.wav"), path ("out.wav") }, 1, "not-a-state.bin" },
        { { "--state", path ("empty.bin"), path ("stereo.wav"), path ("out.wav") }, 1, "empty.bin" },
        { { "--state", path ("stereo.wav"), path ("stereo.wav"), path ("out.wav") }, 1, "stereo.wav" },
        { { "--plot", path ("p.png"), "--output-dir", path ("o"), path ("stereo.wav"), path ("three.wav") },
          2,
          "--plot" },
    };

    const auto before = filesUnder (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments);

        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_EQ (linesOf (run.output).size(), 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.culprit)) << run.output;
        // Checked in each round, so that a leftover is blamed on the case that made it and cannot
        // affect the next one.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }

    // Not even the batch's output folder appeared.
    EXPECT_EQ (filesUnder (folder), before);
}

TEST_F (RenderCommandLine, StateRoundTripsThroughTheProductsOwnPath)
{
    writeBursts ("in.wav");

    // Saved from the command line, the block is the processor's own.
    const auto saved =
        runRenderer ({ "--depth", "0.25", "--snap", "0.75", "--bypass", "--save-state", path ("s.bin") });
    // No audio file is named in this run: saving a state works without rendering.
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    QuillfernAudioProcessor processor;
    *processor.depthParam = 0.25f;
    *processor.snapParam = 0.75f;
    *processor.enableParam = false;
    // The blocks are compared byte for byte, so a state saved by the command line has to match
    // what the processor writes for the same three values, with --bypass standing for enable =
    // false.
    juce::MemoryBlock expected, written;
    processor.getStateInformation (expected);
    ASSERT_TRUE (folder.getChildFile ("s.bin").loadFileAsData (written));
    EXPECT_EQ (written, expected);

    // Never overwritten without --force.
    EXPECT_EQ (runRenderer ({ "--depth", "0.5", "--save-state", path ("s.bin") }).exitCode, 1);
    // loadFileAsData appends to the block, so without this reset it would hold the state twice and
    // differ from the expected one.
    written.reset();
    ASSERT_TRUE (folder.getChildFile ("s.bin").loadFileAsData (written));
    EXPECT_EQ (written, expected);

    // Rendering from it sounds as the explicit settings do; options given
    // with it win over it.
    struct Case
    {
        // Two sets of options that must produce the same audio.
        juce::StringArray fromState, explicitly;
    };

    // In the second case 0.9 replaces only the saved depth of 0.25, while snap 0.75 and the bypass
    // still come from the state. The third shows that the default state plus one option equals
    // that option alone.
    const std::vector<Case> cases {
        { { "--state", path ("s.bin") }, { "--depth", "0.25", "--snap", "0.75", "--bypass" } },
        { { "--state", path ("s.bin"), "--depth", "0.9" }, { "--depth", "0.9", "--snap", "0.75", "--bypass" } },
        { { "--state", QUILLFERN_FIXTURES_DIR "/state-default-1.0.1.bin", "--snap", "1" }, { "--snap", "1" } },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].fromState.joinIntoString (" "));
        // The index gives each round its own pair, a0.wav and b0.wav and so on, because an
        // existing output would be refused without --force.
        const auto a = folder.getChildFile ("a" + juce::String (i) + ".wav");
        const auto b = folder.getChildFile ("b" + juce::String (i) + ".wav");
        auto withState = cases[i].fromState;
        withState.addArray ({ path ("in.wav"), a.getFullPathName(), "--json" });
        auto withOptions = cases[i].explicitly;
        withOptions.addArray ({ path ("in.wav"), b.getFullPathName() });

        const auto run = runRenderer (withState);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_EQ (runRenderer (withOptions).exitCode, 0);

        const auto fromState = readWav (a), fromOptions = readWav (b);
        ASSERT_TRUE (fromState.has_value() && fromOptions.has_value());
        // A result of -1 means that no sample differs. The match is exact, with no tolerance.
        EXPECT_EQ (firstDifference (fromState->audio, fromOptions->audio), -1);
        // A single render prints one JSON object, so "settings" is read from it directly, where a
        // batch prints an array.
        EXPECT_TRUE (juce::JSON::parse (run.output)["settings"]["state"].toString().endsWith (".bin")) << run.output;
    }

    // A stored project's block: the settings the plug-in itself restores.
    const auto run = runRenderer ({ "--json", "--state", QUILLFERN_FIXTURES_DIR "/state-custom-1.0.1.bin",
                                    path ("in.wav"), path ("custom.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::MemoryBlock custom;
    ASSERT_TRUE (juce::File (QUILLFERN_FIXTURES_DIR "/state-custom-1.0.1.bin").loadFileAsData (custom));
    QuillfernAudioProcessor restored;
    // The expected values come from the processor restoring the same bytes, so the test holds no
    // copy of the stored settings.
    restored.setStateInformation (custom.getData(), static_cast<int> (custom.getSize()));
    const auto settings = juce::JSON::parse (run.output)["settings"];
    EXPECT_EQ (static_cast<bool> (settings["enable"]), restored.enableParam->get());
    // The tolerance covers the trip of a float through decimal text and back to a double.
    EXPECT_NEAR (static_cast<double> (settings["depth"]), restored.depthParam->get(), 1e-6);
    EXPECT_NEAR (static_cast<double> (settings["snap"]), restored.snapParam->get(), 1e-6);
}

// Killed outright (as by the out-of-memory killer), the renderer cannot clean
// up: the file it was writing must have had no name to leave behind.
TEST_F (RenderCommandLine, AKilledRenderLeavesNothingBehind)
{
    // Long enough to be still rendering when it is killed.
    writeWav (folder.getChildFile ("long.wav"), makeBursts (1, 48000 * 240, 48000.0), 48000.0, 16);
    const auto before = filesUnder (folder);

    RendererProcess process ({ "--force", path ("long.wav"), path ("out.wav") });
    // Killing the process before it has opened its output would prove nothing, so the test first
    // waits until an unnamed file is being written in the folder. If the render ends before that,
    // the test fails.
    ASSERT_TRUE (process.waitUntilItWritesUnnamedIn (folder, 60000)) << "finished before it was seen writing";
    process.sendSignal (SIGKILL); // no handler runs
    ASSERT_TRUE (process.waitForExit (10000));

    // out.wav is not in the earlier list, so it must not have appeared either.
    EXPECT_EQ (filesUnder (folder), before);
}

TEST_F (RenderFolder, AnInterruptedRenderLeavesNothingBehind)
{
    writeWav (folder.getChildFile ("in.wav"), makeBursts (2, 48000, 48000.0), 48000.0, 24);
    ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText ("the previous render"));
    const auto before = filesUnder (folder);

    // Stops once at the very first callback and once well into the file.
    for (const auto stopAfter : { 1, 50 })
    {
        SCOPED_TRACE ("stopped after " + juce::String (stopAfter) + " blocks");
        auto calls = 0;
        RenderJob job { folder.getChildFile ("in.wav"),
                        folder.getChildFile ("out.wav"),
                        folder.getChildFile ("p.png"),
                        true,
                        {},
                        nullptr,
                        {},
                        {} };
        RenderReport report;
        // Returning false asks the render to stop. With stopAfter = 50, calls 1 to 49 return true
        // and the 50th returns false.
        const auto result = renderFile (job, report, [&] (double) { return ++calls < stopAfter; });

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("out.wav")) << result.getErrorMessage();
        // Equality also shows that the callback is not called again after it has returned false.
        EXPECT_EQ (calls, stopAfter);
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the previous render");
        // Covers the plot as well: p.png must not appear for a render that did not finish.
        EXPECT_EQ (filesUnder (folder), before);
    }
}

} // namespace

TEST_F (RenderCommandLine, ParallelBatchReportsAsTheSerialOneDoes)
{
    // The longest file first, so that with several jobs later files finish
    // before it; the unreadable one sits in the middle.
    writeBursts ("1-long.wav", 2, 96000);
    writeBursts ("2-mono.wav", 1);
    ASSERT_TRUE (folder.getChildFile ("3-broken.wav").replaceWithText ("not audio"));
    writeBursts ("4-short.wav", 2, 4800);
    writeBursts ("5-short.wav", 1, 4800);
    // The two bad inputs sit between good ones, so a report in order of completion or one grouped
    // by outcome would differ from the serial one.
    const juce::StringArray inputs { path ("1-long.wav"),  path ("2-mono.wav"),  path ("3-broken.wav"),
                                     path ("missing.wav"), path ("4-short.wav"), path ("5-short.wav") };

    // What a run printed, without the timings and with its own folder's name
    // taken out.
    const auto reportOf = [this] (const auto& run, const char* outputDir)
    {
        juce::StringArray lines;

        // Each run has its own output folder, so its path becomes OUT before comparing. Lines with
        // "rendered in" carry timings and are dropped. The totals line is cut at " in ", leaving
        // "4 rendered, 2 failed, 0 skipped".
        for (const auto& line : linesOf (run.output.replace (path (outputDir), "OUT")))
            if (! line.contains ("rendered in"))
                lines.add (line.contains (" rendered, ") ? line.upToFirstOccurrenceOf (" in ", false, false) : line);

        return lines.joinIntoString ("\n");
    };

    const auto serial = [&]
    {
        auto arguments = juce::StringArray { "--jobs", "1", "--output-dir", path ("serial") };
        arguments.addArray (inputs);
        return runRenderer (arguments);
    }();
    // A code of 1 is right here, because two of the six inputs cannot be read.
    ASSERT_EQ (serial.exitCode, 1) << serial.output;
    const auto expected = reportOf (serial, "serial");
    // Makes sure the reference itself follows the order of the inputs before the parallel runs are
    // held to it.
    EXPECT_LT (expected.indexOf ("1-long"), expected.indexOf ("3-broken")) << expected;
    EXPECT_LT (expected.indexOf ("3-broken"), expected.indexOf ("5-short")) << expected;

    for (const auto* jobs : { "2", "4" })
    {
        SCOPED_TRACE (juce::String ("--jobs ") + jobs);
        // A new folder for each job count, so no output exists beforehand and --force is not
        // needed.
        const auto outputDir = juce::String ("jobs") + jobs;
        auto arguments = juce::StringArray { "--jobs", jobs, "--output-dir", path (outputDir.toRawUTF8()) };
        arguments.addArray (inputs);
        const auto parallel = runRenderer (arguments);

        EXPECT_EQ (parallel.exitCode, serial.exitCode);
        EXPECT_EQ (reportOf (parallel, outputDir.toRawUTF8()), expected);
        EXPECT_EQ (filesUnder (folder.getChildFile (outputDir)), filesUnder (folder.getChildFile ("serial")));

        for (const auto* name : { "1-long.wav", "2-mono.wav", "4-short.wav", "5-short.wav" })
        {
            // Whole files are compared, header included, so the number of jobs must not change a
            // single byte of an output.
            juce::MemoryBlock a, b;
            ASSERT_TRUE (folder.getChildFile ("serial").getChildFile (name).loadFileAsData (a));
            ASSERT_TRUE (folder.getChildFile (outputDir).getChildFile (name).loadFileAsData (b));
            EXPECT_TRUE (a == b) << name;
        }
    }
}
