/*
 * Builds the list of input and output pairs, putting named files and files found in folders
 * through the same step, which refuses a second claim on an output path.
 */
#include "BatchPlan.h"

#include <map>

namespace quillfern::render
{

namespace
{
    // Matched without regard to case: recorders write .WAV as often as .wav.
    const char* const audioExtensions = "wav;wave;aif;aiff;aifc;flac";

    juce::String quotedPath (const juce::File& file)
    {
        return "'" + file.getFullPathName() + "'";
    }
} // namespace

BatchPlan planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputDir)
{
    BatchPlan plan;
    std::map<juce::String, juce::File> firstInputFor;

    const auto add = [&] (const juce::File& input)
    {
        const auto output = outputDir.getChildFile (input.getFileNameWithoutExtension() + ".wav");
        // emplace leaves an existing entry alone, so the first input keeps the output: after
        // a.wav, a.flac also leads to a.wav and becomes a problem line. The same input given twice
        // is dropped without one.
        const auto [earlier, isNew] = firstInputFor.emplace (output.getFullPathName(), input);

        if (isNew)
            plan.entries.push_back ({ input, output });
        else if (earlier->second != input)
            plan.problems.add ("skipped " + quotedPath (input) + ": its output " + quotedPath (output)
                               + " is already that of " + quotedPath (earlier->second));
    };

    for (const auto& input : inputs)
    {
        if (! input.isDirectory())
        {
            add (input);
            continue;
        }

        juce::Array<juce::File> files;

        for (const auto& file : input.findChildFiles (juce::File::findFiles, false))
            if (file.hasFileExtension (audioExtensions))
                files.add (file);

        // Sorted before adding, because the order decides which of two files with the same output
        // is kept.
        files.sort();

        if (files.isEmpty())
            plan.problems.add ("folder " + quotedPath (input) + " holds no WAV, AIFF or FLAC files");

        for (const auto& file : files)
            add (file);
    }

    return plan;
}

} // namespace quillfern::render
