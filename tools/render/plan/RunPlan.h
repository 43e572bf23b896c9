#pragma once

#include "render/cli/RenderOptions.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillfern::render
{

// One render of a run: the file it reads and the files it writes.
struct PlannedRender
{
    juce::File input, output;
    std::optional<juce::File> plot;
};

// Every file a run reads and writes, worked out and checked before anything
// is written. No file written is an input of the run, or another file the
// run writes, whatever the paths look like: they are compared after
// resolving symbolic links, and by device and inode where the file exists.
struct RunPlan
{
    std::vector<PlannedRender> renders;
    std::optional<juce::File> state;        // --state, read before anything else
    std::optional<juce::File> saveState;    // --save-state, written before the renders
    std::optional<juce::File> demoInput;    // the demo's dry pattern, written, then rendered
    std::optional<juce::File> outputFolder; // --output-dir, made if missing
    bool replaceExisting = false;           // --force: an existing file that is no input may be replaced

    // With --output-dir: each input that will not render, one line naming
    // it; the others still render. Counted as failed.
    juce::StringArray refusals;
    juce::StringArray refusedInputs; // the inputs those lines name

    // With --output-dir: for each folder, the files its scan left out and
    // why, one line a folder and one entry a file. Not failures.
    juce::StringArray scanNotes;
    struct Skipped
    {
        juce::File file;
        juce::String reason; // "not named as audio", "hidden file"...
    };
    std::vector<Skipped> skipped;
};

struct PlanOutcome
{
    std::optional<RunPlan> plan;
    juce::String error;        // one line, when there is no plan
    bool isUsageError = false; // the command line asks for what can never be done
};

// Plans the run the options describe, paths relative to `workingDirectory`.
// Touches no file. A folder given with --output-dir contributes the files
// whose names end in an extension the reader takes (not those of its
// subfolders), in name order. A file that does not exist stays in the plan:
// rendering it reports it.
PlanOutcome planRun (const RenderOptions& options, const juce::File& workingDirectory);

// The names a folder's scan takes, without regard to case, for --help.
juce::String audioExtensionList();

} // namespace quillfern::render
