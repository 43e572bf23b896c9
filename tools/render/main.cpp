#include "BatchPlan.h"
#include "DemoPattern.h"
#include "JobPool.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "ProjectState.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "Summary.h"

#include "OfflineProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
using namespace quillfern::render;

constexpr int exitUsageError = 2;
constexpr int exitRenderError = 1;
constexpr int exitInterrupted = 130;

// Set by Ctrl-C or a termination request: the renders in progress stop,
// leaving no partial output, and no further file is started. Read by the
// render threads, so an atomic (lock-free, as a signal handler needs).
std::atomic<int> stopRequested { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void requestStop (int)
{
    stopRequested = 1;
}

void reportError (const juce::String& message)
{
    std::cerr << "quillfern-render: " << message << std::endl;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::optional<juce::File> plotFile (const RenderOptions& options, const juce::String& fallback = {})
{
    const auto path = options.plot.isNotEmpty() ? options.plot : fallback;
    return path.isNotEmpty() ? std::optional (fileFromArgument (path)) : std::nullopt;
}

// What to render, worked out from the options; problems are reported
// here and counted as failed files.
struct Work
{
    std::vector<RenderJob> jobs;
    int failures = 0;
    juce::Array<juce::var> failedJson;
};

std::optional<Work> planWork (const RenderOptions& options, const juce::MemoryBlock* state)
{
    Work work;
    RenderJob job;
    job.replaceExisting = options.force;
    job.settings = options.settings;
    job.state = state;
    job.stateName = options.state.isNotEmpty() ? fileFromArgument (options.state).getFileName() : juce::String();

    if (options.command == RenderCommand::renderDemo)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory();
        job.input = folder.getChildFile ("quillfern-demo-dry.wav");
        job.output = folder.getChildFile ("quillfern-demo-processed.wav");
        job.plot = plotFile (options, "quillfern-demo.png");

        if (auto written = writeFloatWav (makeDemoPattern (demoSampleRate), demoSampleRate, job.input, options.force);
            written.failed())
        {
            reportError (written.getErrorMessage());
            return std::nullopt;
        }

        work.jobs.push_back (job);
        return work;
    }

    if (options.command == RenderCommand::renderFile)
    {
        job.input = fileFromArgument (options.inputs[0]);
        job.output = fileFromArgument (options.output);
        job.plot = plotFile (options);
        work.jobs.push_back (job);
        return work;
    }

    const auto outputDir = fileFromArgument (options.outputDir);

    if (outputDir.existsAsFile() || ! outputDir.createDirectory() || ! outputDir.hasWriteAccess())
    {
        reportError ("cannot write to output folder " + quoted (outputDir)
                     + (outputDir.existsAsFile() ? ": it is a file" : ": cannot create it or write in it"));
        return std::nullopt;
    }

    juce::Array<juce::File> inputs;

    for (const auto& input : options.inputs)
        inputs.add (fileFromArgument (input));

    const auto plan = planBatch (inputs, outputDir);

    if (options.plot.isNotEmpty() && plan.entries.size() != 1)
    {
        reportError ("--plot draws one render, but there are " + juce::String (plan.entries.size())
                     + " inputs (leave it out, or render that file alone)");
        return std::nullopt;
    }

    for (const auto& problem : plan.problems)
    {
        reportError (problem);
        ++work.failures;
        auto failed = std::make_unique<juce::DynamicObject>();
        failed->setProperty ("error", problem);
        work.failedJson.add (failed.release());
    }

    for (const auto& entry : plan.entries)
    {
        job.input = entry.input;
        job.output = entry.output;
        job.plot = plotFile (options);
        work.jobs.push_back (job);
    }

    return work;
}

int saveState (const RenderOptions& options, const juce::MemoryBlock* state)
{
    OfflineProcessor processor;
    applySettings (processor, state, options.settings);
    const auto file = fileFromArgument (options.saveState);

    if (auto written = writeProjectState (processor, file, options.force); written.failed())
    {
        reportError (written.getErrorMessage());
        return exitRenderError;
    }

    if (! options.json)
        std::cout << "saved state: " << file.getFullPathName() << std::endl;

    return 0;
}

int render (const RenderOptions& options, const juce::MemoryBlock* state)
{
    auto work = planWork (options, state);

    if (! work.has_value())
        return exitRenderError;

    ProgressBar bar (std::cerr, standardErrorIsTerminal());
    juce::Array<juce::var> results (work->failedJson);
    auto failures = work->failures;
    const auto numJobs = static_cast<int> (work->jobs.size());
    const auto numThreads = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();

    // Filled in by the render threads; read here only once a job is delivered.
    std::vector<RenderReport> reports (static_cast<size_t> (numJobs));
    std::vector<juce::Result> outcomes (static_cast<size_t> (numJobs), juce::Result::ok());
    std::vector<std::atomic<double>> fractions (static_cast<size_t> (numJobs));
    int shownOnBar = -1, nextToDeliver = 0;

    const auto render = [&] (int index)
    {
        const auto i = static_cast<size_t> (index);
        outcomes[i] = renderFile (work->jobs[i], reports[i],
                                  [&fraction = fractions[i]] (double done)
                                  {
                                      fraction = done;
                                      return stopRequested == 0;
                                  });
    };

    // The bar follows the earliest file not yet finished, as in a batch
    // rendered one file after another.
    const auto showProgress = [&]
    {
        if (nextToDeliver >= numJobs)
            return;

        if (shownOnBar != nextToDeliver)
        {
            shownOnBar = nextToDeliver;
            bar.start ((numJobs > 1 ? "[" + juce::String (nextToDeliver + 1) + "/" + juce::String (numJobs) + "] "
                                    : juce::String())
                       + work->jobs[static_cast<size_t> (nextToDeliver)].input.getFileName());
        }

        bar.update (fractions[static_cast<size_t> (nextToDeliver)], juce::Time::getMillisecondCounterHiRes());
    };

    const auto deliver = [&] (int index)
    {
        bar.finish();
        nextToDeliver = index + 1;
        const auto i = static_cast<size_t> (index);
        const auto& job = work->jobs[i];

        if (outcomes[i].failed())
        {
            reportError (outcomes[i].getErrorMessage());
            ++failures;
            auto failed = std::make_unique<juce::DynamicObject>();
            failed->setProperty ("input", job.input.getFullPathName());
            failed->setProperty ("error", outcomes[i].getErrorMessage());
            results.add (failed.release());
            return;
        }

        results.add (summaryJson (reports[i]));

        if (! options.json)
            std::cout << summaryText (reports[i]) << std::flush;
    };

    runInOrder (numJobs, numThreads, render, deliver, showProgress, [] { return stopRequested == 0; });
    bar.finish();

    if (options.json)
    {
        const auto single = options.command != RenderCommand::renderBatch && results.size() == 1;
        std::cout << juce::JSON::toString (single ? results.getReference (0) : juce::var (results)) << std::endl;
    }
    else if (options.command == RenderCommand::renderDemo && failures == 0)
    {
        std::cout << "Listen for: the kick and snare hits punch up in the processed file while the"
                     " quieter hats and decays stay put; a higher --depth lifts more of each hit."
                  << std::endl;
    }

    if (stopRequested != 0)
        return exitInterrupted;

    return failures == 0 ? 0 : exitRenderError;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto parsed = parseRenderOptions (juce::StringArray (argv + 1, argc - 1));

    if (! parsed.options.has_value())
    {
        reportError (parsed.error);
        return exitUsageError;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    // The processor's parameters and URL streams expect a message thread.
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const auto& options = *parsed.options;

    if (options.command == RenderCommand::showHelp)
    {
        std::cout << usageText (processorDefaults());
        return 0;
    }

    juce::MemoryBlock state;

    if (options.state.isNotEmpty())
    {
        if (auto read = readProjectState (fileFromArgument (options.state), state); read.failed())
        {
            reportError (read.getErrorMessage());
            return exitRenderError;
        }
    }

    const auto* const stateBlock = options.state.isNotEmpty() ? &state : nullptr;

    if (options.saveState.isNotEmpty())
        if (const auto saved = saveState (options, stateBlock);
            saved != 0 || options.command == RenderCommand::saveState)
            return saved;

    return render (options, stateBlock);
}
