/*
 * Runs the renderer with whole command lines and checks which container and sample format it
 * writes, or how it refuses. Each test fills a folder with short inputs, calls runRenderer with
 * full paths, then judges the exit code, the printed text and the file left behind. The first test
 * walks a table of single renders, and the second sends several inputs to an output folder and
 * checks the names they get. Exit code 0 means that everything was rendered, 1 that an input
 * failed and 2 that the command line itself was refused.
 */
#include "RenderTestSupport.h"
#include "SoundFileSupport.h"

#include "render/write/SampleQuantizer.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

constexpr int rate = 48000;

class RenderFormats : public RenderFolder
{
protected:
    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    // The command line with every name that is not an option taken as a file in the folder.
    juce::StringArray inFolder (const std::vector<const char*>& arguments) const
    {
        // The flag remembers that the previous argument was an option whose value follows. In
        // "--format flac in24.wav b.flac" the word flac stays as it is, while the last two become
        // paths. The form "--format=aiff" carries its own value and leaves the flag off. Another
        // option with a separate value has to be added to the test below, or its value would be
        // turned into a path.
        juce::StringArray resolved;
        auto isValue = false;

        for (const auto* argument : arguments)
        {
            const juce::String text (argument);
            resolved.add (isValue || text.startsWith ("-") ? text : path (text));
            isValue = text == "--format" || text == "--bits";
        }

        return resolved;
    }
};

// The output format a command line asks for, by the names scripts use.
TEST_F (RenderFormats, CommandLinesChooseTheFormatOrAreRefusedUpFront)
{
    const auto audio = makeBursts (2, rate / 5, rate);
    // The four inputs hold 24 bits, 16 bits, float and 32 bits, so the rows with "--bits same"
    // expect a different width from each and no fixed default could satisfy them all.
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("in24.wav"), audio, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("in16.flac"), audio, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("inf.aiff"), audio, rate, SF_FORMAT_AIFF | SF_FORMAT_FLOAT));
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("in32.rf64"), audio, rate, SF_FORMAT_RF64 | SF_FORMAT_PCM_32));
    // Named as Ogg: --format same cannot write it, whatever it holds.
    ASSERT_TRUE (folder.getChildFile ("in24.wav").copyFileTo (folder.getChildFile ("take.ogg")));

    struct Case
    {
        std::vector<const char*> arguments;
        int exitCode;
        const char* output; // written, or for a failure: not written
        // Container and sample format combined, as libsndfile reports them, so one comparison
        // checks both. Rows that fail carry 0 here, which is never compared.
        int format;         // of the output, when written
        const char* message = "";
    };

    // All rows share the same inputs, so a render must leave them unchanged. Several refused rows
    // also share an output name such as m.flac, which works only because a refusal writes nothing
    // that the next row could find.
    const Case cases[] = {
        // Unchanged: a 32-bit float WAV (in the extensible format, as RF64
        // that stayed under 4 GiB).
        { { "in24.wav", "a.wav" }, 0, "a.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        { { "--format", "flac", "in24.wav", "b.flac" }, 0, "b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        // The name alone says the container; FLAC's word length then defaults to 24 bits.
        { { "in24.wav", "c.flac" }, 0, "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        { { "--bits", "16", "in24.wav", "d.WAV" }, 0, "d.WAV", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16 },
        { { "--format=aiff", "--bits=24", "in24.wav", "e.aif" }, 0, "e.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
        { { "--format", "w64", "--bits", "32", "in24.wav", "f.w64" }, 0, "f.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32 },
        { { "--format", "rf64", "in16.flac", "g.rf64" }, 0, "g.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT },
        { { "--format", "same", "--bits", "same", "in24.wav", "h.wav" },
          0,
          "h.wav",
          SF_FORMAT_WAVEX | SF_FORMAT_PCM_24 },
        { { "--format", "same", "--bits", "same", "in16.flac", "i.flac" },
          0,
          "i.flac",
          SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
        { { "--format", "same", "--bits", "same", "inf.aiff", "j.aiff" },
          0,
          "j.aiff",
          SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
        { { "--format", "same", "--bits", "same", "in32.rf64", "k.rf64" },
          0,
          "k.rf64",
          SF_FORMAT_RF64 | SF_FORMAT_PCM_32 },
        { { "--bits", "same", "in16.flac", "l.w64" }, 0, "l.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16 },
        // Refused before anything is read: usage errors.
        { { "--format", "flac", "--bits", "float", "in24.wav", "m.flac" }, 2, "m.flac", 0, "FLAC holds 16 or 24 bits" },
        { { "--format", "flac", "--bits", "32", "in24.wav", "m.flac" }, 2, "m.flac", 0, "FLAC holds 16 or 24 bits" },
        { { "--bits", "float", "in24.wav", "m.flac" }, 2, "m.flac", 0, "FLAC holds 16 or 24 bits" },
        { { "--format", "wav", "in24.wav", "m.flac" }, 2, "m.flac", 0, "its name says FLAC" },
        { { "--format", "rf64", "in24.wav", "m.wav" }, 2, "m.wav", 0, "its name says WAV" },
        { { "in24.wav", "m.mp3" }, 2, "m.mp3", 0, "its name says no format" },
        { { "--format", "ogg", "in24.wav", "m.ogg" }, 2, "m.ogg", 0, "--format needs wav, aiff, flac, w64, rf64" },
        { { "--bits", "8", "in24.wav", "m.wav" }, 2, "m.wav", 0, "--bits needs 16, 24, 32, float or same" },
        // Known only once the input is read: that file fails.
        { { "--format", "flac", "--bits", "same", "inf.aiff", "n.flac" }, 1, "n.flac", 0, "FLAC holds 16 or 24 bits" },
        { { "--format", "same", "in24.wav", "n.aiff" }, 1, "n.aiff", 0, "it is WAV, but the output is named as AIFF" },
    };

    for (const auto& c : cases)
    {
        const auto arguments = inFolder (c.arguments);
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto run = runRenderer (arguments);
        const auto output = folder.getChildFile (c.output);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;

        if (c.exitCode != 0)
        {
            // A refusal has to explain itself in exactly one line, with no summary or usage text
            // around it, and must not leave an empty or partial output.
            EXPECT_EQ (linesOf (run.output).size(), 1) << run.output;
            EXPECT_FALSE (output.exists());
            continue;
        }

        const auto written = readSoundFile (output);
        // Stops the whole test when an output is unreadable, since the checks below look inside
        // it. The exit code and message above use EXPECT, so they are reported first.
        ASSERT_TRUE (written.has_value());
        EXPECT_EQ (written->format, c.format);
        EXPECT_EQ (written->audio.getNumSamples(), audio.getNumSamples());
        output.deleteFile();
    }
}

TEST_F (RenderFormats, OutputFolderNamesFollowTheFormat)
{
    const auto audio = makeBursts (1, rate / 10, rate);
    ASSERT_TRUE (folder.getChildFile ("in").createDirectory());
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("in/a.WAV"), audio, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    ASSERT_TRUE (writeSoundFile (folder.getChildFile ("in/b.flac"), audio, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // The copy still holds WAV data under an Ogg name, so the refusal expected below has to come
    // from the name and not from the content.
    ASSERT_TRUE (folder.getChildFile ("in/a.WAV").copyFileTo (folder.getChildFile ("in/c.ogg")));

    const auto flac =
        runRenderer ({ "--format", "flac", "--output-dir", path ("flac"), path ("in/a.WAV"), path ("in/b.flac") });
    EXPECT_EQ (flac.exitCode, 0) << flac.output;
    EXPECT_EQ (readSoundFile (folder.getChildFile ("flac/a.flac"))->format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // This input has 16 bits, yet 24 are expected: without --bits, a FLAC output takes its default
    // width and not that of the input.
    EXPECT_EQ (readSoundFile (folder.getChildFile ("flac/b.flac"))->format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);

    // Each file in its own format, under its own name; an Ogg file cannot be kept as it is.
    const auto same =
        runRenderer ({ "--format", "same", "--bits", "same", "--output-dir", path ("same"), path ("in") });
    // One bad input turns the exit code to 1 but does not stop the others. The folder is given as
    // a single argument, and a.WAV and b.flac are still rendered from it.
    EXPECT_EQ (same.exitCode, 1) << same.output;
    EXPECT_TRUE (same.output.contains ("cannot render '" + path ("in/c.ogg") + "' with --format same")) << same.output;
    // The upper-case extension survives because "same" keeps the input's name, whereas the FLAC
    // run above replaced it and gave a.flac.
    EXPECT_EQ (readSoundFile (folder.getChildFile ("same/a.WAV"))->format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
    EXPECT_EQ (readSoundFile (folder.getChildFile ("same/b.flac"))->format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_FALSE (folder.getChildFile ("same/c.ogg").exists());
}

} // namespace
