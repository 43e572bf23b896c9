// Whatever a user types, no file they had changes unless they named it as an
// output and it is no input, and any name in any script can be rendered.
#include "RenderTestSupport.h"

#include "render/Renderer.h"

#include <gtest/gtest.h>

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
