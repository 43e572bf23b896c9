// Whatever a user types, no file they had changes unless they named it as an
// output and it is no input, and any name in any script can be rendered.
#include "RenderTestSupport.h"

#include "render/process/Renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <unistd.h>

using namespace quillfern::render::testing;

namespace
{

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Every entry under a folder: a file's bytes, a link's target, or a folder.
using Snapshot = std::map<juce::String, juce::MemoryBlock>;

Snapshot snapshotOf (const juce::File& folder)
{
    Snapshot snapshot;

    for (const auto& entry :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock contents;

        if (entry.isSymbolicLink())
        {
            const auto target = "link to " + entry.getLinkedTarget().getFullPathName();
            contents.append (target.toRawUTF8(), target.getNumBytesAsUTF8());
        }
        else if (entry.existsAsFile())
        {
            entry.loadFileAsData (contents);
        }
        else
        {
            contents.append ("folder", 6);
        }

        snapshot[entry.getRelativePathFrom (folder)] = contents;
    }

    return snapshot;
}

class RenderSafety : public RenderFolder
{
protected:
    // The files a careless command line could hurt: audio, a FLAC beside a
    // WAV of the same name, hard and symbolic links, a linked folder.
    void makeLayout (const juce::File& root)
    {
        ASSERT_TRUE (root.getChildFile ("d").createDirectory());
        ASSERT_TRUE (root.getChildFile ("e").createDirectory());
        ASSERT_TRUE (root.getChildFile ("y").createDirectory());
        const auto audio = makeBursts (2, 4800, 48000.0);

        for (const auto* name : { "in.wav", "d/a.wav", "d/b.wav", "e/a.wav", "y/x.wav", "old.wav", "st.wav" })
            writeWav (root.getChildFile (name), audio, 48000.0, 16);

        writeWav (root.getChildFile ("victim.png"), audio, 48000.0, 16); // audio, whatever its name
        juce::FlacAudioFormat flac;
        auto stream = root.getChildFile ("y/x.flac").createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
        writer.reset();

        const auto at = [&root] (const char* name) { return root.getChildFile (name).getFullPathName().toStdString(); };
        ASSERT_EQ (::link (at ("in.wav").c_str(), at ("link.wav").c_str()), 0);
        ASSERT_EQ (::link (at ("old.wav").c_str(), at ("hard.png").c_str()), 0);
        ASSERT_EQ (::symlink (at ("in.wav").c_str(), at ("sym.wav").c_str()), 0);
        ASSERT_EQ (::symlink (at ("d").c_str(), at ("dlink").c_str()), 0);
    }
};

TEST_F (RenderSafety, HostileCommandLinesChangeNoFileTheUserHad)
{
    struct Case
    {
        juce::StringArray arguments; // "@" stands for the case's folder
        int exitCode;
        juce::StringArray culprits; // in what it printed
        juce::StringArray created;  // files that appear
        juce::StringArray replaced; // files named as outputs, with --force
    };

    const std::vector<Case> cases {
        // Renders each file onto itself.
        { { "--force", "--output-dir", "@/d", "@/d" }, 1, { "d/a.wav", "d/b.wav", "input of this run" }, {}, {} },
        // x.flac's output is x.wav, itself an input.
        { { "--force", "--output-dir", "@/y", "@/y" }, 1, { "'@/y/x.flac' into '@/y/x.wav'", "0 rendered" }, {}, {} },
        { { "--force", "@/in.wav", "@/in.wav" }, 2, { "'@/in.wav' into '@/in.wav'", "input" }, {}, {} },
        { { "--force", "--plot", "@/victim.png", "@/victim.png", "@/out.wav" }, 2, { "plot", "@/victim.png" }, {}, {} },
        { { "--force", "--plot", "@/out.wav", "@/in.wav", "@/out.wav" }, 2, { "plot", ".png" }, {}, {} },
        { { "--plot", "@/out.wav", "@/in.wav", "@/out.wav" }, 2, { "plot", ".png" }, {}, {} },
        // The plot is the render's own output under another name.
        { { "--force", "--plot", "@/hard.png", "@/in.wav", "@/old.wav" },
          2,
          { "@/hard.png", "output of '@/in.wav'" },
          {},
          {} },
        { { "--force", "@/in.wav", "@/link.wav" }, 2, { "@/link.wav", "'@/in.wav' under another name" }, {}, {} },
        { { "--force", "@/in.wav", "@/sym.wav" }, 2, { "@/sym.wav", "input" }, {}, {} },
        { { "--force", "@/d/../in.wav", "@/in.wav" }, 2, { "@/in.wav", "input" }, {}, {} },
        { { "--force", "--output-dir", "@/dlink", "@/d" }, 1, { "@/dlink/a.wav", "@/d/b.wav" }, {}, {} },
        // Two new files, one through a linked folder.
        { { "--force", "--plot", "@/dlink/p.png", "--save-state", "@/d/p.png", "@/in.wav", "@/out.wav" },
          2,
          { "@/d/p.png", "also the plot" },
          {},
          {} },
        { { "--force", "--save-state", "@/in.wav", "@/in.wav", "@/out.wav" },
          2,
          { "save the state", "input" },
          {},
          {} },
        { { "--force", "--save-state", "@/out.wav", "@/in.wav", "@/out.wav" },
          2,
          { "save the state", "output" },
          {},
          {} },
        { { "--force", "--state", "@/st.wav", "@/in.wav", "@/st.wav" }, 2, { "@/st.wav", "input" }, {}, {} },
        { { "@/in.wav", "@/out.ogg" }, 2, { "@/out.ogg", "no format the renderer writes" }, {}, {} },
        { { "--plot", "@/p.png", "--output-dir", "@/o", "@/in.wav", "@/d/a.wav" }, 2, { "--plot" }, {}, {} },
        // A batch that renders nothing leaves no folder behind.
        { { "--output-dir", "@/new/o", "@/missing.wav" }, 1, { "missing.wav" }, {}, {} },
        // Two inputs with one output: the first renders, the second is refused.
        { { "--force", "--output-dir", "@/o", "@/d/a.wav", "@/e/a.wav" },
          1,
          { "'@/e/a.wav' into '@/o/a.wav'", "output of '@/d/a.wav'" },
          { "o", "o/a.wav" },
          {} },
        // What --force is for: replacing an output that is no input. The
        // hard link to the old file keeps the old file.
        { { "--force", "@/in.wav", "@/old.wav" }, 0, {}, {}, { "old.wav" } },
        { { "--force", "--output-dir", "@/d", "@/in.wav", "@/y/x.flac" }, 0, {}, { "d/in.wav", "d/x.wav" }, {} },
    };

    for (size_t index = 0; index < cases.size(); ++index)
    {
        const auto& c = cases[index];
        const auto root = folder.getChildFile ("case" + juce::String (index));
        ASSERT_TRUE (root.createDirectory());
        makeLayout (root);
        const auto before = snapshotOf (root);
        juce::StringArray arguments;

        for (const auto& argument : c.arguments)
            arguments.add (argument.replace ("@", root.getFullPathName()));

        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto run = runRenderer (arguments);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;

        for (const auto& culprit : c.culprits)
            EXPECT_TRUE (run.output.contains (culprit.replace ("@", root.getFullPathName()))) << culprit << "\n"
                                                                                              << run.output;

        if (c.exitCode == 2)
        {
            EXPECT_EQ (linesOf (run.output).size(), 1) << run.output;
        }

        const auto after = snapshotOf (root);

        for (const auto& [name, contents] : before)
        {
            const auto found = after.find (name);
            ASSERT_NE (found, after.end()) << name << " is gone";
            EXPECT_EQ (found->second == contents, ! c.replaced.contains (name)) << name;
        }

        juce::StringArray appeared;

        for (const auto& entry : after)
            if (before.count (entry.first) == 0)
                appeared.add (entry.first);

        EXPECT_EQ (appeared.joinIntoString (", "), c.created.joinIntoString (", "));
    }
}

// Names in Japanese, with accents, an emoji, spaces and a leading dash, as
// inputs, outputs, folders and every other path the renderer takes.
TEST_F (RenderSafety, NamesInAnyScriptRenderAndPrintAsTheyAre)
{
    const auto audio = makeBursts (2, 4800, 48000.0);

    for (const auto* name : { "ドラム.wav", "café.wav", "🥁 kick.wav", "-dash.wav", "dossier ドラム/naïve.wav" })
    {
        ASSERT_TRUE (folder.getChildFile (utf8 (name)).getParentDirectory().createDirectory());
        writeWav (folder.getChildFile (utf8 (name)), audio, 48000.0, 16);
    }

    const auto at = [this] (const char* name) { return folder.getChildFile (utf8 (name)).getFullPathName(); };

    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray written;          // relative to the folder
        juce::String workingDirectory = {}; // relative to the folder
    };

    const std::vector<Case> cases {
        { { at ("ドラム.wav"), at ("出力 ✓.wav") }, { utf8 ("出力 ✓.wav") } },
        { { "--plot", at ("図.png"), "--save-state", at ("état.bin"), at ("café.wav"), at ("naïve.wav") },
          { utf8 ("図.png"), utf8 ("état.bin"), utf8 ("naïve.wav") } },
        { { "--state", at ("état.bin"), at ("🥁 kick.wav"), at ("🥁 out.wav") }, { utf8 ("🥁 out.wav") } },
        // Relative names, the first after "--" as it starts with a dash.
        { { "--", "-dash.wav", "-sortie.wav" }, { "-sortie.wav" } },
        { { "--output-dir", utf8 ("sortie_é"), utf8 ("dossier ドラム"), utf8 ("ドラム.wav") },
          { utf8 ("sortie_é/naïve.wav"), utf8 ("sortie_é/ドラム.wav") } },
        // Run from a folder whose own name is not ASCII.
        { { utf8 ("naïve.wav"), utf8 ("../sortie ü.wav") }, { utf8 ("sortie ü.wav") }, utf8 ("dossier ドラム") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments, 120000, folder.getChildFile (c.workingDirectory));
        EXPECT_EQ (run.exitCode, 0) << run.output;

        for (const auto& name : c.written)
        {
            const auto file = folder.getChildFile (name);
            EXPECT_TRUE (file.existsAsFile()) << name << "\n" << filesUnder (folder);

            if (file.hasFileExtension ("wav"))
            {
                EXPECT_TRUE (run.output.contains (file.getFullPathName())) << run.output;
            }
        }
    }

    // JSON names them as they are, for a script to read back.
    const auto run = runRenderer ({ "--json", "--force", at ("café.wav"), at ("出力 ✓.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    EXPECT_EQ (json["input"].toString(), at ("café.wav"));
    EXPECT_EQ (json["output"].toString(), at ("出力 ✓.wav"));
}

} // namespace

namespace
{
// An AIFF whose header gives `rate` (an 80-bit extended number) as its
// sample rate, whatever libsndfile would make of it.
void writeAiffWithRate (const juce::File& file, const std::array<unsigned char, 10>& rate)
{
    juce::MemoryOutputStream aiff;
    const auto samples = makeBursts (1, 4800, 48000.0);
    const auto bigEndian32 = [&aiff] (juce::uint32 v) { aiff.writeIntBigEndian (static_cast<int> (v)); };
    aiff.write ("FORM", 4);
    bigEndian32 (4 + 8 + 18 + 8 + 8 + 2 * 4800);
    aiff.write ("AIFFCOMM", 8);
    bigEndian32 (18);
    aiff.writeShortBigEndian (1);
    bigEndian32 (4800);
    aiff.writeShortBigEndian (16);
    aiff.write (rate.data(), rate.size());
    aiff.write ("SSND", 4);
    bigEndian32 (8 + 2 * 4800);
    bigEndian32 (0);
    bigEndian32 (0);
    for (int i = 0; i < 4800; ++i)
        aiff.writeShortBigEndian (static_cast<short> (samples.getSample (0, i) * 32000.0f));
    ASSERT_TRUE (file.replaceWithData (aiff.getData(), aiff.getDataSize()));
}
} // namespace

// What a script and a person see: the status, what is on standard output and
// standard error, and which files appear; no file the user had changes.
TEST_F (RenderSafety, CommandLinesTellWhatHappenedInStatusAndStreams)
{
    struct Case
    {
        juce::StringArray arguments; // "@" stands for the case's folder
        const char* standardInput;   // a file of the folder, or nullptr
        StandardOutput output;
        int exitCode;
        const char* out;       // what standard output holds (its start), or "" for nothing
        juce::StringArray err; // in standard error
        juce::StringArray created;
    };

    const std::vector<Case> cases {
        // Summaries that cannot be written are failures, as in coreutils.
        { { "--json", "@/in.wav", "@/o.wav" },
          nullptr,
          StandardOutput::closed,
          1,
          "",
          { "cannot write to standard output: it is closed" },
          { "o.wav" } },
        { { "--json", "@/in.wav", "@/o.wav" },
          nullptr,
          StandardOutput::diskFull,
          1,
          "",
          { "cannot write to standard output: No space left on device" },
          { "o.wav" } },
        { { "--help" }, nullptr, StandardOutput::diskFull, 1, "", { "standard output" }, {} },
        { { "--version" }, nullptr, StandardOutput::captured, 0, "quillfern-render 1.0.1", {}, {} },
        { { "--quiet", "@/in.wav", "@/o.wav" }, nullptr, StandardOutput::captured, 0, "", {}, { "o.wav" } },
        // Pipes: "-" is standard input and output; the summary goes to standard error.
        { { "--format", "wav", "-", "-" },
          "in.wav",
          StandardOutput::captured,
          0,
          "RIFF",
          { "/dev/stdin -> /dev/stdout" },
          {} },
        { { "--format", "flac", "--bits", "16", "-", "@/p.flac" },
          "in.wav",
          StandardOutput::captured,
          0,
          "/dev/stdin -> @/p.flac",
          {},
          { "p.flac" } },
        { { "@/in.wav", "-" }, nullptr, StandardOutput::captured, 2, "", { "needs --format" }, {} },
        { { "--save-state", "-", "--depth", "0.2" }, nullptr, StandardOutput::captured, 0, "VC2!", {}, {} },
        // A saved state holding what the options would refuse is refused alike.
        { { "--state", "@/typo.state", "@/in.wav", "@/o.wav" },
          nullptr,
          StandardOutput::captured,
          2,
          "",
          { "dbDepth=\"abc\"" },
          {} },
        { { "--state", "@/yes.state", "@/in.wav", "@/o.wav" },
          nullptr,
          StandardOutput::captured,
          2,
          "",
          { "dbEnable=\"yes\"" },
          {} },
        // The names people give AIFF, and a name without an extension.
        { { "--format", "aifc", "@/in.wav", "@/o.aifc" },
          nullptr,
          StandardOutput::captured,
          0,
          "@/in.wav",
          {},
          { "o.aifc" } },
        { { "--format", "aif", "@/in.wav", "@/o.aif" },
          nullptr,
          StandardOutput::captured,
          0,
          "@/in.wav",
          {},
          { "o.aif" } },
        { { "--format", "flac", "@/in.wav", "@/bare" },
          nullptr,
          StandardOutput::captured,
          0,
          "@/in.wav",
          {},
          { "bare" } },
        // macOS's AppleDouble files and hidden files are skipped, with a word.
        { { "--json", "--output-dir", "@/r", "@/mac" },
          nullptr,
          StandardOutput::captured,
          0,
          "[",
          { "1 AppleDouble file", "1 hidden file", "1 rendered, 0 failed, 2 skipped" },
          { "r", "r/take.wav" } },
        // A name that would steer the terminal is shown escaped.
        { { "@/in.wav", "@/\x1b[31mred\n.wav" },
          nullptr,
          StandardOutput::captured,
          0,
          "@/in.wav -> @/\\x1b[31mred\\n.wav",
          {},
          { "\x1b[31mred\n.wav" } },
        // Sample rates no reader takes are a corrupt header, not a render at another rate.
        { { "@/rate0.aiff", "@/o.wav" },
          nullptr,
          StandardOutput::captured,
          1,
          "",
          { "corrupt", "sample rate of 0" },
          {} },
        { { "@/rateNaN.aiff", "@/o.wav" }, nullptr, StandardOutput::captured, 1, "", { "corrupt" }, {} },
        { { "@/rate1e10.aiff", "@/o.wav" }, nullptr, StandardOutput::captured, 1, "", { "corrupt" }, {} },
    };

    const auto stateWith = [] (const char* attributes)
    {
        const juce::String xml =
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS ") + attributes + "/>";
        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        block.writeInt (static_cast<int> (xml.getNumBytesAsUTF8() + 1));
        block.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
        return block.getMemoryBlock();
    };

    for (size_t index = 0; index < cases.size(); ++index)
    {
        const auto& c = cases[index];
        const auto root = folder.getChildFile ("streams" + juce::String (index));
        ASSERT_TRUE (root.getChildFile ("mac").createDirectory());
        writeWav (root.getChildFile ("in.wav"), makeBursts (2, 4800, 48000.0), 48000.0, 16);
        writeWav (root.getChildFile ("mac/take.wav"), makeBursts (2, 4800, 48000.0), 48000.0, 16);
        ASSERT_TRUE (root.getChildFile ("mac/._take.wav").replaceWithText ("Mac OS X        \x05\x16\x07"));
        ASSERT_TRUE (root.getChildFile ("mac/.hidden.wav").replaceWithText ("not audio"));
        const auto typo = stateWith ("dbEnable=\"1\" dbDepth=\"abc\" dbRatio=\"0.5\"");
        ASSERT_TRUE (root.getChildFile ("typo.state").replaceWithData (typo.getData(), typo.getSize()));
        const auto yes = stateWith ("dbEnable=\"yes\" dbDepth=\"0.5\" dbRatio=\"0.5\"");
        ASSERT_TRUE (root.getChildFile ("yes.state").replaceWithData (yes.getData(), yes.getSize()));
        writeAiffWithRate (root.getChildFile ("rate0.aiff"), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
        writeAiffWithRate (root.getChildFile ("rateNaN.aiff"), { 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 });
        writeAiffWithRate (root.getChildFile ("rate1e10.aiff"), { 0x40, 0x20, 0x95, 0x02, 0xf9, 0x00, 0, 0, 0, 0 });
        const auto before = snapshotOf (root);

        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
            arguments.add (argument.replace ("@", root.getFullPathName()));
        SCOPED_TRACE (arguments.joinIntoString (" "));

        const auto input = c.standardInput != nullptr ? root.getChildFile (c.standardInput) : juce::File();
        const auto run = runWithStreams (arguments, input, c.output, root);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
        const auto expectedOut = juce::String (c.out).replace ("@", root.getFullPathName()).toStdString();
        if (expectedOut.empty())
            EXPECT_TRUE (run.out.empty()) << run.out;
        else
            EXPECT_EQ (run.out.substr (0, expectedOut.size()), expectedOut);
        for (const auto& said : c.err)
            EXPECT_TRUE (run.err.contains (said.replace ("@", root.getFullPathName()))) << said << "\n" << run.err;
        EXPECT_FALSE (juce::String (run.out).containsChar (0x1b) || run.err.containsChar (0x1b)) << run.err;

        const auto after = snapshotOf (root);
        for (const auto& [name, contents] : before)
        {
            const auto found = after.find (name);
            ASSERT_NE (found, after.end()) << name << " is gone";
            EXPECT_TRUE (found->second == contents) << name;
        }
        juce::StringArray appeared;
        for (const auto& entry : after)
            if (before.count (entry.first) == 0)
                appeared.add (entry.first);
        EXPECT_EQ (appeared.joinIntoString (", "), c.created.joinIntoString (", "));
    }
}
