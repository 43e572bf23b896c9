/*
 * Turns the options of a run into a plan of what it reads and writes, or into the reason why there
 * is none. planRun() first tells the Planner about the inputs, then has it claim one target after
 * another; claim() compares each with the inputs and with the targets accepted before it. A run of
 * one render stops at the first problem. A batch notes a refused input or output and goes on with
 * the rest, though a bad plot, saved state or output folder still ends it.
 */
#include "render/plan/RunPlan.h"

#include <algorithm>

#include "render/plan/FileIdentity.h"
#include "render/FileMessages.h"
#include "render/write/OutputFormat.h"

namespace quillfern::render
{

namespace
{
    // Every extension of the formats the reader takes: recorders write .WAV
    // as often as .wav, so without regard to case.
    const juce::StringArray audioExtensions { "wav",  "wave", "bwf", "rf64", "w64",  "aif", "aiff",
                                              "aifc", "flac", "ogg", "oga",  "opus", "mp3" };

    constexpr auto demoInputName = "quillfern-demo-dry.wav";
    constexpr auto demoOutputStem = "quillfern-demo-processed";
    constexpr auto demoPlotName = "quillfern-demo.png";

    bool isAudioName (const juce::File& file)
    {
        // The list holds bare extensions, so the dot JUCE returns with the extension has to go
        // first.
        return audioExtensions.contains (file.getFileExtension().trimCharactersAtStart ("."), true);
    }

    // "a.txt, b.jpg and 3 more"
    juce::String someOf (const juce::StringArray& names)
    {
        constexpr int shown = 3;
        // Takes the names in the order given; scanFolder() sorts its lists beforehand, so the
        // three shown are the first by name.
        auto text = printable (juce::StringArray (names.begin(), std::min (shown, names.size())).joinIntoString (", "));

        if (names.size() > shown)
            text << " and " << (names.size() - shown) << " more";

        return text;
    }

    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + " " + (count == 1 ? one : many);
    }

    // A file the run writes, and what it is for.
    struct Target
    {
        juce::File file;
        juce::String action; // "cannot " + action + ": reason"
        juce::String role;   // what it is to the other targets
    };

    class Planner
    {
    public:
        explicit Planner (bool replace) : replaceExisting (replace) {}

        // Returns false for an audio input named before, by this name or
        // another path to it: it renders once.
        bool addInput (const juce::File& file, bool isAudio)
        {
            const auto identity = identify (file);

            if (isAudio)
            {
                // The file name has to match as well, because a batch names each output after its
                // input: x.wav and a link y.wav to it are two renders with two outputs, while
                // x.wav reached through two folders is one.
                if (const auto* earlier = audioInputs.find (identity);
                    earlier != nullptr && earlier->file.getFileName() == file.getFileName())
                    return false;

                audioInputs.add (file, identity);
            }

            // This set also holds the state file, and claim() checks targets against it. A
            // duplicate audio input has returned before this point, its file being in the set
            // already.
            inputs.add (file, identity);
            return true;
        }

        // Why a target may not be written, or empty when it may: a clash
        // with an input or another target (`isClash`, which --force never
        // overrides), or the state of the target itself.
        struct Verdict
        {
            juce::String problem;
            bool isClash = false;
        };

        // The inputs must all have been added before the first claim, or a target could take the
        // place of one not yet known. Clashes are tested before the state of the disk, so a target
        // that is both an input and an existing file is reported as a clash. folderWillBeMade
        // drops the demand that the parent folder exists.
        Verdict claim (const Target& target, bool folderWillBeMade)
        {
            const auto identity = identify (target.file);
            const auto refuse = [&] (const juce::String& reason, bool clash) {
                return Verdict { "cannot " + target.action + ": " + reason, clash };
            };

            if (const auto* input = inputs.find (identity))
                return refuse ((input->file == target.file
                                    ? juce::String ("it is an input of this run")
                                    : "it is the input " + quoted (input->file) + " under another name")
                                   + " (--force never replaces an input)",
                               true);

            // In a batch, a/take.wav and b/take.flac both become take.wav in the output folder
            // when no format is given; the second is refused here and the first keeps its place.
            if (const auto* other = targets.find (identity))
                return refuse ("it is also " + other->role, true);

            if (target.file.isDirectory())
                return refuse ("it is a folder", false);

            if (! folderWillBeMade && ! target.file.getParentDirectory().isDirectory())
                return refuse ("folder " + quoted (target.file.getParentDirectory()) + " does not exist", false);

            // exists() follows links and says no for a link whose target is gone; asking for the
            // link itself keeps that name from being taken without --force.
            if (! replaceExisting && (target.file.exists() || target.file.isSymbolicLink()))
                return refuse (existsReason(), false);

            // Recorded only once accepted, so a refused target does not stand in the way of a
            // later one.
            targets.add (target.file, identity, target.role);
            return {};
        }

    private:
        bool replaceExisting;
        // audioInputs serves only to drop repeated renders. Keeping it apart from inputs means the
        // state file is not mistaken for an earlier audio input.
        KnownFiles inputs, audioInputs, targets;
    };

    Target outputOf (const juce::File& input, const juce::File& output)
    {
        return { output, "render " + quoted (input) + " into " + quoted (output), "the output of " + quoted (input) };
    }

    // The flag separates a mistake in the command line, such as a misfit name or a clash between
    // files, from a condition found on disk, such as a missing folder or a file that is already
    // there.
    PlanOutcome failure (const juce::String& message, bool isUsageError)
    {
        return { std::nullopt, message, isUsageError };
    }

    // The extension of an output named after its input: the one of the
    // format asked for, or with --format same the input's own (so a .WAV
    // stays a .WAV); nothing for an input --format same cannot write.
    std::optional<juce::String> outputExtensionFor (const FormatRequest& request, const juce::File& input)
    {
        // A named container wins over --format same; with neither, the output is a WAV whatever
        // the input was.
        if (request.container.has_value())
            return "." + extensionOf (*request.container);

        if (! request.sameContainer)
            return juce::String (".wav");

        if (containerNamedBy (input).has_value())
            return input.getFileExtension();

        return std::nullopt;
    }

    // Why OUTPUT's name does not fit the format asked for, or empty.
    juce::String whyMisnamed (const FormatRequest& request, const juce::File& output)
    {
        const auto named = containerNamedBy (output);

        // A name without an extension takes the format asked for.
        if (! named.has_value() && ! output.getFileName().containsChar ('.')
            && (request.container.has_value() || request.sameContainer))
            return {};

        // Reached by a name with a dot that names no writable format, even if a format was asked
        // for, and by a name without a dot when none was.
        if (! named.has_value())
            return "cannot write " + quoted (output) + ": its name says no format the renderer writes (end it in "
                   + writableExtensionList() + ", or give --format)";

        if (request.container.has_value() && *request.container != *named)
            return "cannot write " + quoted (output) + " as " + containerName (*request.container) + ": its name says "
                   + containerName (*named) + " (end it in ." + extensionOf (*request.container)
                   + ", or leave --format out)";

        // The bit depth is tested against the container that will be written: the one asked for
        // or, without one, the one the name says.
        if (request.bits.has_value() && ! request.sameContainer)
            if (const auto why = whyCannotHold (request.container.value_or (*named), *request.bits); why.isNotEmpty())
                return "cannot write " + quoted (output) + ": " + why;

        return {};
    }

    // The audio files of a folder, and a note of what its scan left out.
    juce::Array<juce::File> scanFolder (const juce::File& folder, RunPlan& plan)
    {
        juce::Array<juce::File> files;
        juce::StringArray otherFiles, subfolders, appleDouble, hidden;
        // plan.skipped is shared by all folders of the run. Remembering where this folder starts
        // lets the sort below leave earlier ones alone: with 5 entries there already and 3 added,
        // only 5 to 7 are sorted. An index stays valid when push_back moves the vector, where an
        // iterator would not.
        const auto firstSkipped = static_cast<long> (plan.skipped.size());

        // macOS leaves "._name" beside every file it copies to a shared drive
        // (its metadata, no audio), and other hidden files are no one's takes.
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            const auto name = entry.getFileName();
            // Records an entry twice: by name for the summary line, and as a file with its reason
            // for the full list.
            const auto note = [&] (juce::StringArray& list, const char* reason)
            {
                list.add (name);
                plan.skipped.push_back ({ entry, reason });
            };

            // The order of these tests matters. Names starting with "._" also start with a dot, so
            // they come first; a hidden folder counts as hidden, not as a subfolder; and a folder
            // called x.wav is caught as a subfolder before its name can pass for audio.
            if (name.startsWith ("._"))
                note (appleDouble, "AppleDouble file (macOS metadata, no audio)");
            else if (name.startsWithChar ('.'))
                note (hidden, "hidden file");
            else if (entry.isDirectory())
                note (subfolders, "subfolder (name it to render its files)");
            else if (isAudioName (entry))
                files.add (entry);
            else
                note (otherFiles, "not named as audio");
        }

        // The system lists a folder in no particular order. Sorting fixes the order of the
        // renders, and with it which of two clashing outputs is accepted.
        files.sort();
        std::sort (plan.skipped.begin() + firstSkipped, plan.skipped.end(),
                   [] (const auto& a, const auto& b) { return a.file.getFileName() < b.file.getFileName(); });
        otherFiles.sort (true);
        subfolders.sort (true);
        appleDouble.sort (true);
        hidden.sort (true);
        juce::StringArray leftOut;

        if (! appleDouble.isEmpty())
            leftOut.add (counted (appleDouble.size(), "AppleDouble file", "AppleDouble files")
                         + " (macOS metadata, no audio: " + someOf (appleDouble) + ")");

        if (! hidden.isEmpty())
            leftOut.add (counted (hidden.size(), "hidden file", "hidden files") + " (" + someOf (hidden) + ")");

        if (! otherFiles.isEmpty())
            leftOut.add (counted (otherFiles.size(), "file", "files") + " not named as audio (" + someOf (otherFiles)
                         + ")");

        if (! subfolders.isEmpty())
            leftOut.add (counted (subfolders.size(), "subfolder", "subfolders") + " (" + someOf (subfolders)
                         + "; name each to render it)");

        // One note covers the whole folder, with a part for each kind that was left out; a folder
        // with nothing left out gets none.
        if (! leftOut.isEmpty())
            plan.scanNotes.add ("folder " + quoted (folder) + ": left out " + leftOut.joinIntoString (" and "));

        return files;
    }
} // namespace

juce::String audioExtensionList()
{
    // The separator carries the dot of the name after it, so only the first needs one of its own.
    return "." + audioExtensions.joinIntoString (", .");
}

// The order of the steps is part of the result. Inputs come before targets, and the targets are
// claimed as the demo's dry pattern, the outputs, the plot and the saved state, so in a clash
// between two targets the later in that order is refused.
PlanOutcome planRun (const RenderOptions& options, const juce::File& workingDirectory)
{
    // getChildFile returns an absolute path as it is, so only relative ones are taken from the
    // working directory.
    const auto fileOf = [&workingDirectory] (const juce::String& path) { return workingDirectory.getChildFile (path); };
    const auto isBatch = options.command == RenderCommand::renderBatch;
    RunPlan plan;
    plan.replaceExisting = options.force;
    Planner planner (options.force);

    if (options.state.isNotEmpty())
    {
        plan.state = fileOf (options.state);
        // Counting the state as an input keeps the outputs, the plot and the saved state from
        // replacing it, even with --force.
        planner.addInput (*plan.state, false);
    }

    if (options.saveState.isNotEmpty())
        plan.saveState = fileOf (options.saveState);

    const auto& format = options.format;

    // Needs no file name, so it can fail before any input is looked at. When only the bit depth is
    // given, whyMisnamed() tests it for a single file against the container its output name says.
    if (format.container.has_value() && format.bits.has_value())
        if (const auto why = whyCannotHold (*format.container, *format.bits); why.isNotEmpty())
            return failure ("cannot write " + encodingName ({ *format.container, *format.bits }) + ": " + why, true);

    // The renders, each input known before any target is looked at.
    std::vector<PlannedRender> renders;

    if (options.command == RenderCommand::renderDemo)
    {
        // The run writes this file before reading it, so it is claimed as a target further down
        // and not added as an input, which would make that claim a clash.
        plan.demoInput = workingDirectory.getChildFile (demoInputName);
        // The dry pattern is a float WAV, which is what "same" keeps.
        renders.push_back (
            { *plan.demoInput,
              workingDirectory.getChildFile (demoOutputStem + outputExtensionFor (format, *plan.demoInput).value()),
              {} });
    }
    else if (options.command == RenderCommand::renderFile)
    {
        const auto output = fileOf (options.output);

        if (const auto why = whyMisnamed (format, output); why.isNotEmpty())
            return failure (why, true);

        // Relies on renderFile coming with at least one input. Adding it to the planner is what
        // makes an output that is the input itself fail below.
        renders.push_back ({ fileOf (options.inputs[0]), output, {} });
        planner.addInput (renders.back().input, true);
    }
    else if (isBatch)
    {
        const auto folder = fileOf (options.outputDir);

        // Only a file in the way ends the run here; a folder that does not exist yet is accepted.
        if (folder.existsAsFile())
            return failure ("cannot write to output folder " + quoted (folder) + ": it is a file", false);

        plan.outputFolder = folder;

        for (const auto& argument : options.inputs)
        {
            const auto input = fileOf (argument);
            juce::Array<juce::File> files;

            if (input.isDirectory())
            {
                files = scanFolder (input, plan);

                if (files.isEmpty())
                {
                    // An empty folder costs the batch only this argument. The message goes into
                    // refusals and the path into refusedInputs.
                    plan.refusals.add ("folder " + quoted (input) + " holds no audio files (named "
                                       + audioExtensionList() + ")");
                    plan.refusedInputs.add (input.getFullPathName());
                }
            }
            else
            {
                // A file named outright is taken whatever its extension, unlike one found by
                // scanning a folder, and whether it exists is not asked here.
                files.add (input);
            }

            // The same file named twice renders once.
            for (const auto& file : files)
            {
                // This also covers a file named beside the folder that holds it.
                if (! planner.addInput (file, true))
                    continue;

                if (const auto extension = outputExtensionFor (format, file))
                {
                    // Only the file name carries over: in/take.flac becomes take.wav in the output
                    // folder by default, and its own folder is dropped.
                    renders.push_back (
                        { file, folder.getChildFile (file.getFileNameWithoutExtension() + *extension), {} });
                }
                else
                {
                    // The file has already been added to the planner, so even though it is not
                    // rendered, no target of this run may replace it.
                    plan.refusals.add ("cannot render " + quoted (file)
                                       + " with --format same: the renderer writes WAV, AIFF, FLAC, W64 and RF64"
                                         " files only (choose one with --format)");
                    plan.refusedInputs.add (file.getFullPathName());
                }
            }
        }
    }

    // The plot, of the one render there is.
    std::optional<juce::File> plot;

    if (options.plot.isNotEmpty())
        plot = fileOf (options.plot);
    else if (options.command == RenderCommand::renderDemo)
        plot = workingDirectory.getChildFile (demoPlotName);

    if (plot.has_value())
    {
        if (! plot->hasFileExtension ("png"))
            return failure ("cannot draw the plot into " + quoted (*plot)
                                + ": it is drawn as a PNG picture (give --plot a name ending in .png)",
                            true);

        // Counted after duplicates and unwritable formats have dropped out, but before the outputs
        // are claimed. A batch passes if it comes down to a single file.
        if (renders.size() != 1)
            return failure ("--plot draws one render, but there are " + juce::String (renders.size())
                                + " inputs (leave it out, or render that file alone)",
                            true);
    }

    // Every target claimed in turn: the files of the renders first, in the
    // order of the inputs, so that a clash names the file that was there first.
    if (plan.demoInput.has_value())
        if (const auto verdict =
                planner.claim ({ *plan.demoInput, "write the demo's dry pattern into " + quoted (*plan.demoInput),
                                 "the demo's dry pattern" },
                               false);
            verdict.problem.isNotEmpty())
            return failure (verdict.problem, verdict.isClash);

    for (const auto& render : renders)
    {
        // For a batch the output folder may still be missing at this point, so its absence is no
        // reason to refuse; a single render needs its folder to be there.
        const auto verdict = planner.claim (outputOf (render.input, render.output), isBatch);

        if (verdict.problem.isEmpty())
        {
            plan.renders.push_back (render);
            continue;
        }

        if (! isBatch)
            return failure (verdict.problem, verdict.isClash);

        // The refused output is listed under its input, and the remaining renders are still
        // claimed.
        plan.refusals.add (verdict.problem);
        plan.refusedInputs.add (render.input.getFullPathName());
    }

    if (plot.has_value())
    {
        if (const auto verdict = planner.claim ({ *plot, "draw the plot into " + quoted (*plot), "the plot" }, false);
            verdict.problem.isNotEmpty())
            return failure (verdict.problem, verdict.isClash);

        // plan.renders holds one render here, or none if a batch had its only output refused; the
        // plot is then claimed but attached to nothing.
        for (auto& render : plan.renders)
            render.plot = plot;
    }

    if (plan.saveState.has_value())
        if (const auto verdict = planner.claim (
                { *plan.saveState, "save the state into " + quoted (*plan.saveState), "where the state is saved" },
                false);
            verdict.problem.isNotEmpty())
            return failure (verdict.problem, verdict.isClash);

    // A batch can get here with refusals and no renders at all, so a plan being present does not
    // mean there is something to render.
    return { plan, {}, false };
}

} // namespace quillfern::render
