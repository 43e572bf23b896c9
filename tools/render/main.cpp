/*
 * Carries a command line through to finished audio files, reports and an exit status. main checks
 * and parses the arguments, run makes a plan and reads the optional state, then saveState and
 * render carry the plan out. Inside render, worker threads fill vectors that share one index per
 * file, while a separate delivery step prints each result and counts it. Messages about failures
 * go to standard error, so that standard output holds results, and the number returned at each
 * step becomes the status of the process.
 */
#include "DemoPattern.h"
#include "FileMessages.h"
#include "JobPool.h"
#include "OutputFolder.h"
#include "ProgressBar.h"
#include "ProjectState.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "RunPlan.h"
#include "StopSignals.h"
#include "Summary.h"

#include "OfflineProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iostream>
#include <limits>

namespace
{
using namespace quillfern::render;

// For a command line that cannot be parsed or a plan refused as a usage error; a failed read,
// write or render gives 1 instead.
constexpr int exitUsageError = 2;
constexpr int exitRenderError = 1;

void reportError (const juce::String& message)
{
    std::cerr << "quillfern-render: " << message << std::endl;
}

juce::var failureJson (const juce::String& input, const juce::String& error)
{
    auto failed = std::make_unique<juce::DynamicObject>();
    failed->setProperty ("input", input);
    failed->setProperty ("error", error);
    // The var shares ownership of this reference-counted object, so the unique_ptr has to let go
    // of it or it would be deleted twice.
    return failed.release();
}

// The command line as UTF-8, whatever the locale: names come as the bytes the
// file system holds. An argument that is not UTF-8 is refused by number (it
// cannot be shown).
std::optional<juce::StringArray> argumentsOf (int argc, char* argv[])
{
    juce::StringArray arguments;

    // Starts past the program's name, so the number in the message counts the arguments as typed:
    // the first is 1.
    for (int i = 1; i < argc; ++i)
    {
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            reportError ("argument " + juce::String (i)
                         + " is not UTF-8 text; name the file in UTF-8 (or rename it) and try again");
            return std::nullopt;
        }

        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    return arguments;
}

// A null state means that only the settings are applied. Returning 0 lets run go on to the render.
int saveState (const RunPlan& plan, const RenderOptions& options, const juce::MemoryBlock* state)
{
    OfflineProcessor processor;
    applySettings (processor, state, options.settings);

    if (auto written = writeProjectState (processor, *plan.saveState, plan.replaceExisting); written.failed())
    {
        reportError (written.getErrorMessage());
        return exitRenderError;
    }

    // With JSON asked for, this line would mix plain text into standard output.
    if (! options.json)
        std::cout << "saved state: " << plan.saveState->getFullPathName() << std::endl;

    return 0;
}

// Refused inputs count as failures, so the status can be nonzero although every planned file
// rendered. A stop request takes precedence over both outcomes.
int render (const RunPlan& plan, const RenderOptions& options, const juce::MemoryBlock* state)
{
    const auto started = juce::Time::getHighResolutionTicks();
    const auto isBatch = options.command == RenderCommand::renderBatch;
    juce::Array<juce::var> results;
    juce::StringArray failed;

    for (const auto& note : plan.scanNotes)
        reportError (note);

    // refusals and refusedInputs run in parallel: entry i of one explains entry i of the other.
    for (int i = 0; i < plan.refusals.size(); ++i)
    {
        reportError (plan.refusals[i]);
        results.add (failureJson (plan.refusedInputs[i], plan.refusals[i]));
        failed.add (plan.refusedInputs[i]);
    }

    // Written before any job starts, so that a render which takes this file as its input finds it
    // there.
    if (plan.demoInput.has_value())
    {
        if (auto written =
                writeFloatWav (makeDemoPattern (demoSampleRate), demoSampleRate, *plan.demoInput, plan.replaceExisting);
            written.failed())
        {
            reportError (written.getErrorMessage());
            return exitRenderError;
        }
    }

    // Made only when there is something to put in it, and taken away again
    // if it is left empty.
    std::optional<OutputFolder> folder;

    if (plan.outputFolder.has_value() && ! plan.renders.empty())
    {
        folder.emplace (*plan.outputFolder);

        if (auto made = folder->make(); made.failed())
        {
            reportError (made.getErrorMessage());
            return exitRenderError;
        }
    }

    // The jobs are handed the state pointer as it is; the block behind it belongs to run, which
    // outlasts this call.
    std::vector<RenderJob> jobs;

    for (const auto& planned : plan.renders)
        jobs.push_back ({ planned.input, planned.output, planned.plot, plan.replaceExisting, options.settings, state,
                          plan.state.has_value() ? plan.state->getFileName() : juce::String(), options.format,
                          ! options.noMetadata });

    ProgressBar bar (std::cerr, standardErrorIsTerminal());
    const auto numJobs = static_cast<int> (jobs.size());
    // A job count of zero or less means one thread per processor.
    const auto numThreads = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();

    // Filled in by the render threads; read here only once a job is delivered.
    std::vector<RenderReport> reports (static_cast<size_t> (numJobs));
    // Result has no public default constructor, hence the explicit starting value. Each thread
    // writes only the elements at its own index.
    std::vector<juce::Result> outcomes (static_cast<size_t> (numJobs), juce::Result::ok());
    // Atomic because the progress display reads a fraction while its render is still writing it.
    // Atomics cannot be moved, so the vector gets its full size here.
    std::vector<std::atomic<double>> fractions (static_cast<size_t> (numJobs));
    int shownOnBar = -1, nextToDeliver = 0, rendered = 0;

    const auto renderOne = [&] (int index)
    {
        const auto i = static_cast<size_t> (index);
        outcomes[i] = renderFile (jobs[i], reports[i],
                                  [&fraction = fractions[i]] (double done)
                                  {
                                      fraction = done;
                                      // The answer tells the render whether to carry on, so a stop
                                      // request also reaches files that are half done.
                                      return ! StopSignals::requested();
                                  });
    };

    // The bar follows the earliest file not yet finished, as in a batch
    // rendered one file after another.
    const auto showProgress = [&]
    {
        // Once the last file is delivered, the index would point past the end of jobs and
        // fractions.
        if (nextToDeliver >= numJobs)
            return;

        // Starts the bar once per file, not at every update. With five jobs and nextToDeliver at
        // 1, the label begins "[2/5] ".
        if (shownOnBar != nextToDeliver)
        {
            shownOnBar = nextToDeliver;
            bar.start ((numJobs > 1 ? "[" + juce::String (nextToDeliver + 1) + "/" + juce::String (numJobs) + "] "
                                    : juce::String())
                       + jobs[static_cast<size_t> (nextToDeliver)].input.getFileName());
        }

        bar.update (fractions[static_cast<size_t> (nextToDeliver)], juce::Time::getMillisecondCounterHiRes());
    };

    const auto deliver = [&] (int index)
    {
        // The bar is ended first, so that the text printed below does not land in its line on a
        // shared terminal.
        bar.finish();
        // Counts on indices arriving in ascending order. After index 2 of five jobs this is 3,
        // which leaves 2 to be reported as not done.
        nextToDeliver = index + 1;
        const auto i = static_cast<size_t> (index);

        if (outcomes[i].failed())
        {
            reportError (outcomes[i].getErrorMessage());
            results.add (failureJson (jobs[i].input.getFullPathName(), outcomes[i].getErrorMessage()));
            failed.add (jobs[i].input.getFullPathName());
            return;
        }

        ++rendered;
        results.add (summaryJson (reports[i]));

        if (! options.json)
            std::cout << summaryText (reports[i]) << std::flush;
    };

    runInOrder (numJobs, numThreads, renderOne, deliver, showProgress, [] { return ! StopSignals::requested(); });
    // After a stop, the bar may have been started for a file that was never delivered, and nothing
    // else would end it.
    bar.finish();

    if (folder.has_value())
        folder->removeIfLeftEmpty();

    if (options.json)
    {
        // One file outside a batch prints as a bare object. A batch prints an array even for one
        // file, so its readers meet one shape.
        const auto single = ! isBatch && results.size() == 1;
        std::cout << juce::JSON::toString (single ? results.getReference (0) : juce::var (results)) << std::endl;
    }
    else if (options.command == RenderCommand::renderDemo && failed.isEmpty() && rendered == 1)
    {
        std::cout << "Listen for: the kick and snare hits punch up in the processed file while the"
                     " quieter hats and decays stay put; a higher --depth lifts more of each hit."
                  << std::endl;
    }

    const BatchTotals totals { rendered, failed, plan.numSkipped, numJobs - nextToDeliver,
                               juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()
                                                                         - started) };

    // In JSON mode the totals move to standard error, which keeps standard output parseable.
    if (isBatch)
        (options.json ? std::cerr : std::cout) << totalsText (totals) << std::endl;

    // Tested after the results and totals are out, so that a stopped run still accounts for the
    // files it finished.
    if (StopSignals::requested())
    {
        reportError (stoppedText (StopSignals::signalName(), totals, jobs.size() == 1 ? &jobs[0].output : nullptr));
        return StopSignals::exitCode();
    }

    return failed.isEmpty() ? 0 : exitRenderError;
}

int run (const RenderOptions& options)
{
    const auto outcome = planRun (options, juce::File::getCurrentWorkingDirectory());

    if (! outcome.plan.has_value())
    {
        reportError (outcome.error);
        return outcome.isUsageError ? exitUsageError : exitRenderError;
    }

    const auto& plan = *outcome.plan;
    juce::MemoryBlock state;

    if (plan.state.has_value())
    {
        if (auto read = readProjectState (*plan.state, state); read.failed())
        {
            reportError (read.getErrorMessage());
            return exitRenderError;
        }
    }

    // Null stands for "no state given", as opposed to a state that was read but is empty.
    const auto* const stateBlock = plan.state.has_value() ? &state : nullptr;

    // A failed save ends the run before anything is rendered. A successful one ends it only when
    // saving was the whole command.
    if (plan.saveState.has_value())
        if (const auto saved = saveState (plan, options, stateBlock);
            saved != 0 || options.command == RenderCommand::saveState)
            return saved;

    return render (plan, options, stateBlock);
}
} // namespace

int main (int argc, char* argv[])
{
    // Installed before any other work, so that a signal during parsing or planning is noticed too.
    StopSignals::install();
    const auto arguments = argumentsOf (argc, argv);

    if (! arguments.has_value())
        return exitUsageError;

    const auto parsed = parseRenderOptions (*arguments);

    if (! parsed.options.has_value())
    {
        reportError (parsed.error);
        return exitUsageError;
    }

    // The processor's parameters and URL streams expect a message thread.
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const auto& options = *parsed.options;

    if (options.command == RenderCommand::showHelp)
    {
        std::cout << usageText (processorDefaults());
        return 0;
    }

    const auto status = run (options);
    StopSignals::runEnded();
    return status;
}
