/*
 * Runs the command-line renderer from its arguments to its exit status. runCommandLine parses the
 * arguments and hands them to run, which puts real files in place of "-", has the run planned,
 * reads a state file if there is one, and then saves a state, renders, or does both. In render,
 * worker threads fill one slot per job, and the results are delivered one by one into the
 * summaries. Messages go to standard error, and so do summaries when standard output carries a
 * render or a state. Failures travel back as return values, so that destructors remove temporary
 * files before main ends the process.
 */
#include "render/cli/DemoPattern.h"
#include "render/FileMessages.h"
#include "render/process/JobPool.h"
#include "render/plan/OutputFolder.h"
#include "render/cli/ProgressBar.h"
#include "render/cli/ProjectState.h"
#include "render/cli/RenderOptions.h"
#include "render/process/Renderer.h"
#include "render/plan/RunPlan.h"
#include "render/cli/StandardStreams.h"
#include "render/cli/StopSignals.h"
#include "render/cli/Summary.h"

#include "render/process/OfflineProcessor.h"

#include <ebur128.h>
#include <juce_events/juce_events.h>
#include <sndfile.h>

#include <atomic>
#include <iostream>
#include <limits>

namespace
{
using namespace quillfern::render;

// For what the user has to change in the call: bad arguments, "-" on a terminal, refused state
// values. Failures while reading, rendering or writing give 1.
constexpr int exitUsageError = 2;
constexpr int exitRenderError = 1;

void reportError (const juce::String& message)
{
    std::cerr << "quillfern-render: " << message << std::endl;
}

// JSON with plain line ends, whatever the framework writes.
juce::String jsonText (const juce::var& value)
{
    return juce::JSON::toString (value).replace ("\r\n", "\n");
}

// An input of the run that did not render, with why.
juce::var unrenderedJson (const juce::String& input, const char* status, const juce::String& reason)
{
    // Uses the same "input" and "status" fields as a rendered file's summary, so a reader can tell
    // the entries of one list apart by "status".
    auto entry = std::make_unique<juce::DynamicObject>();
    entry->setProperty ("input", input);
    entry->setProperty ("status", status);
    entry->setProperty ("reason", reason);
    return entry.release();
}

// The command line as UTF-8, whatever the locale: names come as the bytes the
// file system holds. An argument that is not UTF-8 is refused by number (it
// cannot be shown).
std::optional<juce::StringArray> argumentsOf (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        // The check stops at the terminating zero, so the huge limit only says that there is no
        // shorter bound.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            // The number counts from 1 after the program's name, as a user would count.
            reportError ("argument " + juce::String (i)
                         + " is not UTF-8 text; name the file in UTF-8 (or rename it) and try again");
            return std::nullopt;
        }

        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    return arguments;
}

juce::String versionText()
{
    // libebur128 gives its version as three numbers, while the other two libraries return a text
    // that already holds their name.
    int major = 0, minor = 0, patch = 0;
    ebur128_get_version (&major, &minor, &patch);
    return juce::String ("quillfern-render ") + QUILLFERN_VERSION + " (" + QUILLFERN_PRODUCT + " by "
           + QUILLFERN_MANUFACTURER + ")\n" + "  " + sf_version_string() + "\n" + "  libebur128 " + juce::String (major)
           + "." + juce::String (minor) + "." + juce::String (patch) + "\n" + "  " + juce::SystemStats::getJUCEVersion()
           + "\n";
}

// Where the run's standard streams stand in for files ("-").
struct Pipes
{
    // Null where the stream is not used. Both own temporary storage that the planned paths point
    // into, so they have to live until the render has been delivered.
    std::unique_ptr<StandardInputCopy> input;
    std::unique_ptr<StandardOutputStage> output;
    bool stateToOutput = false;

    // Whether the summaries must keep off standard output.
    bool outputTaken() const { return output != nullptr || stateToOutput; }
};

// Needs either pipes.stateToOutput or plan.saveState: the second is dereferenced without a test
// once the first is ruled out. A null `state` means that no state file was given. Returns the exit
// status, 0 when the state was written.
int saveState (const RunPlan& plan, const RenderOptions& options, const juce::MemoryBlock* state, const Pipes& pipes)
{
    OfflineProcessor processor;
    applySettings (processor, state, options.settings);

    // The raw state is all that goes to standard output here, with no "saved state" line, which
    // would end up among its bytes.
    if (pipes.stateToOutput)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        if (auto written = StandardStreams::writeToStandardOutput (block); written.failed())
        {
            reportError (written.getErrorMessage());
            return exitRenderError;
        }

        return 0;
    }

    if (auto written = writeProjectState (processor, *plan.saveState, plan.replaceExisting); written.failed())
    {
        reportError (written.getErrorMessage());
        return exitRenderError;
    }

    if (! options.json && ! options.quiet)
        (pipes.outputTaken() ? std::cerr : std::cout)
            << "saved state: " << printable (plan.saveState->getFullPathName()) << std::endl;

    return 0;
}

// Reports what the plan left out, runs the jobs and sums up. Skipped and refused inputs enter
// `results` first, then the jobs in the order of their delivery. Returns 0 only if no input failed
// and no signal came.
int render (const RunPlan& plan, const RenderOptions& options, const juce::MemoryBlock* state, const Pipes& pipes)
{
    const auto started = juce::Time::getHighResolutionTicks();
    const auto isBatch = options.command == RenderCommand::renderBatch;
    auto& out = pipes.outputTaken() ? std::cerr : std::cout;
    juce::Array<juce::var> results;
    juce::StringArray failed;

    if (! options.quiet)
        for (const auto& note : plan.scanNotes)
            reportError (note);

    // Skipped inputs are listed in the JSON and counted in the totals, but do not make the run
    // fail.
    for (const auto& skipped : plan.skipped)
        results.add (unrenderedJson (skipped.file.getFullPathName(), "skipped", skipped.reason));

    // refusals and refusedInputs run in parallel: the same index gives the reason and its input. A
    // refusal counts as a failure, yet the other files are still rendered.
    for (int i = 0; i < plan.refusals.size(); ++i)
    {
        reportError (plan.refusals[i]);
        results.add (unrenderedJson (plan.refusedInputs[i], "failed", plan.refusals[i]));
        failed.add (plan.refusedInputs[i]);
    }

    if (plan.demoInput.has_value())
    {
        // Written before any job starts; if it fails, the run ends before an output folder is
        // made.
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

    std::vector<RenderJob> jobs;

    // The jobs share one set of options and one state. An empty state name stands for no state
    // file.
    for (const auto& planned : plan.renders)
        jobs.push_back ({ planned.input, planned.output, planned.plot, plan.replaceExisting, options.settings, state,
                          plan.state.has_value() ? plan.state->getFileName() : juce::String(), options.format,
                          ! options.noMetadata });

    ProgressBar bar (std::cerr, standardErrorIsTerminal() && ! options.quiet);
    const auto numJobs = static_cast<int> (jobs.size());
    // With no positive number of jobs asked for, one thread per processor is used.
    const auto numThreads = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();

    // Filled in by the render threads; read here only once a job is delivered.
    std::vector<RenderReport> reports (static_cast<size_t> (numJobs));
    // These lists get their full size before the threads start and never grow, so each thread can
    // hold on to its own slot. The atomics could not be moved to new storage anyway.
    std::vector<juce::Result> outcomes (static_cast<size_t> (numJobs), juce::Result::ok());
    std::vector<std::atomic<double>> fractions (static_cast<size_t> (numJobs));
    // -1 matches no job, so the first call of showProgress starts the bar for job 0.
    int shownOnBar = -1, nextToDeliver = 0, rendered = 0, stopped = 0;

    // Summaries name a file given as "-" as the standard stream it was.
    const auto shownInput = [&pipes] (const juce::File& input)
    { return pipes.input != nullptr && input == pipes.input->getFile() ? juce::File (standardInputName) : input; };

    const auto renderOne = [&] (int index)
    {
        const auto i = static_cast<size_t> (index);
        // Runs on a render thread and touches only the slots of its own index. The callback stores
        // the progress for the bar, and by returning false it asks the render to stop once a
        // signal has come.
        outcomes[i] = renderFile (jobs[i], reports[i],
                                  [&fraction = fractions[i]] (double done)
                                  {
                                      fraction = done;
                                      return ! StopSignals::requested();
                                  });
    };

    // The bar follows the earliest file not yet finished, as in a batch
    // rendered one file after another.
    const auto showProgress = [&]
    {
        // After the last delivery there is no file left to show, and the index would lie past the
        // end of `jobs`.
        if (nextToDeliver >= numJobs)
            return;

        // Starts the bar once per file, not at every update. The second of five files is labelled
        // "[2/5]" and its name; a single file gets no number.
        if (shownOnBar != nextToDeliver)
        {
            shownOnBar = nextToDeliver;
            bar.start ((numJobs > 1 ? "[" + juce::String (nextToDeliver + 1) + "/" + juce::String (numJobs) + "] "
                                    : juce::String())
                       + printable (shownInput (jobs[static_cast<size_t> (nextToDeliver)].input).getFileName()));
        }

        bar.update (fractions[static_cast<size_t> (nextToDeliver)], juce::Time::getMillisecondCounterHiRes());
    };

    // Settles one job: stopped, failed or rendered, with one entry in `results` in each case.
    // nextToDeliver moves on before the early returns, because the loop after the run counts the
    // jobs from there on as not started.
    const auto deliver = [&] (int index)
    {
        // The bar is cleared first, since messages and summaries may go to the same terminal.
        bar.finish();
        nextToDeliver = index + 1;
        const auto i = static_cast<size_t> (index);
        const auto input = shownInput (jobs[i].input).getFullPathName();

        // Once a signal has come, a failed job counts as stopped and not as failed, and no error
        // is printed for it. A job that finished in time goes on below and is kept.
        if (outcomes[i].failed() && StopSignals::requested())
        {
            ++stopped;
            results.add (unrenderedJson (input, "stopped", "stopped by " + StopSignals::signalName()));
            return;
        }

        // The staged file is copied out only after its render succeeded, so a failed render sends
        // no bytes down the pipe. A failed copy replaces the outcome, and the test below then
        // reports it like any other failure.
        if (outcomes[i].wasOk() && pipes.output != nullptr)
            outcomes[i] = StandardStreams::copyToStandardOutput (jobs[i].output);

        if (outcomes[i].failed())
        {
            reportError (outcomes[i].getErrorMessage());
            results.add (unrenderedJson (input, "failed", outcomes[i].getErrorMessage()));
            failed.add (input);
            return;
        }

        ++rendered;
        // The names are swapped before both summaries are built, so neither shows the temporary
        // path.
        reports[i].input = shownInput (reports[i].input);
        if (pipes.output != nullptr)
            reports[i].output = juce::File (standardOutputName);

        auto summary = summaryJson (reports[i]);
        summary.getDynamicObject()->setProperty ("status", "rendered");
        results.add (summary);

        if (! options.json && ! options.quiet)
            out << summaryText (reports[i]) << std::flush;
    };

    // Delivery has to follow the index without gaps, since nextToDeliver is both the file on the
    // bar and the start of the loop below. The last argument keeps further jobs from starting
    // after a signal.
    runInOrder (numJobs, numThreads, renderOne, deliver, showProgress, [] { return ! StopSignals::requested(); });
    bar.finish();

    // Of five jobs with three delivered, indexes 3 and 4 end up here, so every job has an entry in
    // `results`.
    for (auto i = nextToDeliver; i < numJobs; ++i)
    {
        ++stopped;
        results.add (unrenderedJson (jobs[static_cast<size_t> (i)].input.getFullPathName(), "stopped",
                                     "not started: stopped by " + StopSignals::signalName()));
    }

    if (folder.has_value())
        folder->removeIfLeftEmpty();

    if (options.json)
    {
        // One input gives a bare object, while a batch gives a list even if it holds a single
        // entry. Several results outside a batch also give a list.
        const auto single = ! isBatch && results.size() == 1;
        out << jsonText (single ? results.getReference (0) : juce::var (results)) << std::endl;
    }
    else if (options.command == RenderCommand::renderDemo && failed.isEmpty() && rendered == 1 && ! options.quiet)
    {
        out << "Listen for: the kick and snare hits punch up in the processed file while the"
               " quieter hats and decays stay put; a higher --depth lifts more of each hit."
            << std::endl;
    }

    const BatchTotals totals { rendered, failed, static_cast<int> (plan.skipped.size()), stopped,
                               juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()
                                                                         - started) };

    // With JSON on `out`, the totals go to standard error so that the output stays parseable.
    if (isBatch && ! options.quiet)
        (options.json ? std::cerr : out) << totalsText (totals) << std::endl;

    if (StopSignals::requested())
    {
        // An output is named only when there was exactly one job; otherwise the message gives
        // counts.
        reportError (stoppedText (StopSignals::signalName(), totals, jobs.size() == 1 ? &jobs[0].output : nullptr));
        return exitRenderError; // the process then ends by the signal itself
    }

    return failed.isEmpty() ? 0 : exitRenderError;
}

// Standard input read into a file, and a private place for what goes to
// standard output, where the command line names them "-".
std::optional<int> preparePipes (RenderOptions& options, Pipes& pipes)
{
    // Returns an exit status if the run cannot go on, and nothing if it can. Each "-" in `options`
    // is replaced by a path or cleared, so the planning that follows meets only ordinary names.
    juce::String error;

    if (options.inputs.contains ("-"))
    {
        // Checked before reading, which would otherwise sit waiting for someone to type audio.
        if (StandardStreams::inputIsTerminal())
        {
            reportError ("standard input ('-') is a terminal; pipe or redirect an audio file into it");
            return exitUsageError;
        }

        pipes.input = StandardInputCopy::take (error);

        if (pipes.input == nullptr)
        {
            reportError (error);
            return exitRenderError;
        }

        options.inputs.set (options.inputs.indexOf ("-"), pipes.input->getFile().getFullPathName());
    }

    if (options.output == "-" || options.saveState == "-")
    {
        if (StandardStreams::outputIsTerminal())
        {
            reportError ("standard output ('-') is a terminal; pipe or redirect it into a file or a program");
            return exitUsageError;
        }
    }

    if (options.saveState == "-")
    {
        // Both would be written to one stream, and a reader could not tell where one ends and the
        // other begins.
        if (options.output == "-")
        {
            reportError ("standard output ('-') can take the render or the saved state, not both");
            return exitUsageError;
        }

        pipes.stateToOutput = true;
        // Cleared so that "-" is not planned as a file name; stateToOutput carries the request
        // from here.
        options.saveState = {};
    }

    if (options.output == "-")
    {
        // The format asked for decides; without one, the first input's extension does, so
        // "take.flac" gives "flac". Input from a pipe has become a path under /proc/self/fd
        // without an extension, and the stage falls back to "wav".
        const auto extension = options.format.container.has_value()
                                   ? extensionOf (*options.format.container)
                                   : juce::File (options.inputs[0]).getFileExtension().trimCharactersAtStart (".");
        pipes.output = StandardOutputStage::make (extension.isEmpty() ? "wav" : extension, error);

        if (pipes.output == nullptr)
        {
            reportError (error);
            return exitRenderError;
        }

        options.output = pipes.output->getFile().getFullPathName();
    }

    return std::nullopt;
}

// Takes the options by value because preparePipes rewrites them. `pipes` and `state` are locals
// here, so they outlive the save and the render that use them.
int run (RenderOptions options)
{
    Pipes pipes;

    if (const auto failed = preparePipes (options, pipes))
        return *failed;

    const auto stateOnly = pipes.stateToOutput && options.command == RenderCommand::saveState;
    // Has to follow preparePipes, which may have changed the input, output and state paths.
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

        // Values the command line would refuse are refused here the same way.
        if (const auto refused = whyStateValuesRefused (*plan.state, state); refused.isNotEmpty())
        {
            reportError (refused);
            return exitUsageError;
        }
    }

    // Null tells "no state file" apart from a file whose block happens to be empty.
    const auto* const stateBlock = plan.state.has_value() ? &state : nullptr;

    // The state is saved before the render, and a failed save ends the run without rendering.
    // After a good save, the run goes on unless saving was the whole command.
    if (plan.saveState.has_value() || pipes.stateToOutput)
        if (const auto saved = saveState (plan, options, stateBlock, pipes);
            saved != 0 || options.command == RenderCommand::saveState || stateOnly)
            return saved;

    return render (plan, options, stateBlock, pipes);
}

int runCommandLine (int argc, char* argv[])
{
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

    // Help and version are answered before run, so neither reads standard input nor plans
    // anything.
    if (options.command == RenderCommand::showHelp)
    {
        std::cout << usageText (processorDefaults());
        return 0;
    }

    if (options.command == RenderCommand::showVersion)
    {
        std::cout << versionText();
        return 0;
    }

    return run (options);
}
} // namespace

// The order matters. Descriptors are held before anything opens a file, and the signal watch is
// told of the end only once the work has returned. Output is flushed and checked before
// endBySignal, because a process ended by a signal neither flushes its streams nor runs
// destructors. Without a signal, endBySignal returns and the checked status is used.
int main (int argc, char* argv[])
{
    StandardStreams::holdClosedDescriptors();
    StopSignals::install();
    const auto status = runCommandLine (argc, argv);
    StopSignals::runEnded();
    const auto checked = StandardStreams::checkedStatus (status);
    StopSignals::endBySignal();
    return checked;
}
