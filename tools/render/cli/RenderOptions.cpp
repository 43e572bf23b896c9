/*
 * Turns the command line into one RenderOptions or one error message, and holds the help text. A
 * single pass over the arguments fills in options and collects file names, stopping at the first
 * mistake. Only after that pass is the command chosen, from whether an output folder was given and
 * how many files there are, so options and files may come in any order. Checks that depend on
 * several arguments also wait until then.
 */
#include "render/cli/RenderOptions.h"

#include <charconv>
#include <string>
#include <system_error>

namespace quillfern::render
{

namespace
{
    // More threads than this only share the same cores more finely.
    constexpr int maxJobs = 256;

    // An empty `options` is the mark of failure; each successful return sets it and leaves the
    // message empty.
    ParsedOptions failure (const juce::String& message)
    {
        return { std::nullopt, message };
    }

    // A whole number of files to render at once, 1 or more.
    std::optional<int> parseJobCount (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        const auto* const end = utf8.data() + utf8.size();
        int value = 0;
        const auto [last, error] = std::from_chars (utf8.data(), end, value);

        // Text must be used up to its end: "4x" stops early and is refused, as are an empty text,
        // "0", "257" and a number too large for an int.
        if (error != std::errc() || last != end || value < 1 || value > maxJobs)
            return std::nullopt;

        return value;
    }

    juce::String defaultNote (const std::optional<float>& value)
    {
        // Two decimals, so 0.5 reads " (default 0.50)"; an unset value adds nothing to the help
        // line.
        return value.has_value() ? " (default " + juce::String (*value, 2) + ")" : juce::String();
    }

    // Options that take a path.
    juce::String* pathOption (RenderOptions& options, const juce::String& name)
    {
        // The pointer leads into the caller's `options`, so the parser can both recognise a name
        // and store its value through one lookup. Null means the name is not a path option.
        return name == "--plot"         ? &options.plot
               : name == "--state"      ? &options.state
               : name == "--save-state" ? &options.saveState
               : name == "--output-dir" ? &options.outputDir
                                        : nullptr;
    }

    // Options that are switches.
    bool* switchOption (RenderOptions& options, const juce::String& name)
    {
        // Both spellings of quiet lead to the same flag.
        return name == "--bypass"        ? &options.settings.bypass
               : name == "--json"        ? &options.json
               : name == "--force"       ? &options.force
               : name == "--no-metadata" ? &options.noMetadata
               : name == "--quiet"       ? &options.quiet
               : name == "-q"            ? &options.quiet
                                         : nullptr;
    }
} // namespace

// from_chars ignores the locale and rejects trailing junk, so "0,5" and
// "0.5x" are refused rather than misread.
std::optional<float> parseKnobValue (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto* const end = utf8.data() + utf8.size();
    double value = 0.0;
    const auto [last, error] = std::from_chars (utf8.data(), end, value);

    // Written as a negated range test because from_chars also reads "nan", which fails both
    // comparisons and so is refused here; `value < 0.0 || value > 1.0` would let it through.
    if (error != std::errc() || last != end || ! (value >= 0.0 && value <= 1.0))
        return std::nullopt;

    return static_cast<float> (value);
}

ParsedOptions parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files;
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a file, and so does everything after "--": with "-- -take.wav
        // out.wav" the name that starts with a dash is an input.
        if (optionsEnded || argument == "-" || ! argument.startsWithChar ('-'))
        {
            files.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Help and version win over whatever follows, even a bad option, but a mistake earlier on
        // the line has already been returned as an error.
        if (argument == "--help" || argument == "-h")
        {
            options.command = RenderCommand::showHelp;
            return { options, {} };
        }

        if (argument == "--version")
        {
            options.command = RenderCommand::showVersion;
            return { options, {} };
        }

        // "--depth=0.5" gives the name "--depth"; without an "=" the name is the whole argument.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto hasInlineValue = argument.containsChar ('=');

        if (auto* const flag = switchOption (options, name))
        {
            // A switch can only be turned on, so "--force=0" is refused instead of being taken as
            // either on or off.
            if (hasInlineValue)
                return failure (name + " takes no value, got '" + argument + "'");

            *flag = true;
            continue;
        }

        // At most one of knob, path, isJobs, isFormat and isBits is set, and the branches below
        // rely on that.
        auto* const knob = name == "--depth"  ? &options.settings.depth
                           : name == "--snap" ? &options.settings.snap
                                              : nullptr;
        auto* const path = pathOption (options, name);
        const auto isJobs = name == "--jobs";
        const auto isFormat = name == "--format", isBits = name == "--bits";

        // Has to come before a value is fetched, so that an unknown option does not swallow the
        // argument after it.
        if (knob == nullptr && path == nullptr && ! isJobs && ! isFormat && ! isBits)
            return failure ("unknown option '" + argument + "' (see --help)");

        juce::String value;

        // The next argument is taken whatever it looks like, which lets "--save-state -" and
        // "--depth -1" reach their own checks; the second is then refused for its range. Stepping
        // i here keeps the loop from reading the value again as a file or an option. With nothing
        // left, the value stays empty and the branch for the option reports it.
        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];

        if (path != nullptr)
        {
            if (value.isEmpty())
                return failure (name + " needs a file or folder name");

            *path = value;
            continue;
        }

        // The name is tested first, so this parser sees only the value given to --format; the next
        // check does the same for --bits.
        if (isFormat && ! parseContainerName (value, options.format))
            return failure ("--format needs wav, aiff, flac, w64, rf64 or same, got '" + value + "'");

        if (isBits && ! parseWordLengthName (value, options.format))
            return failure ("--bits needs 16, 24, 32, float or same, got '" + value + "'");

        // These two are finished, and `knob` is null for them, so they must not reach the
        // dereference at the end of the loop.
        if (isFormat || isBits)
            continue;

        if (isJobs)
        {
            const auto jobs = parseJobCount (value);

            if (! jobs.has_value())
                return failure ("--jobs needs a whole number from 1 to " + juce::String (maxJobs) + ", got '" + value
                                + "'");

            // Stays 0 when --jobs is absent; parseJobCount refuses 0, so the two cases cannot be
            // confused.
            options.jobs = *jobs;
            continue;
        }

        // Only a knob can get this far, so `knob` is not null. A repeated option overwrites the
        // earlier value: "--depth 0.2 --depth 0.7" gives 0.7.
        if (value.isEmpty())
            return failure (name + " needs a value from 0 to 1");

        *knob = parseKnobValue (value);

        if (! knob->has_value())
            return failure (name + " needs a number from 0 to 1, got '" + value + "'");
    }

    // Holds every file name for now; a single render cuts it down to the first one below.
    options.inputs = files;

    // Each name in this list must be one that pathOption knows, since its result is dereferenced
    // unchecked.
    for (const auto* name : { "--plot", "--state", "--output-dir" })
        if (*pathOption (options, name) == "-")
            return failure (juce::String (name)
                            + " takes a file name; '-' (standard input or output) is for INPUT, "
                              "OUTPUT and --save-state");

    // An empty folder name was refused in the loop, so an empty string here means the option was
    // not given. With a folder, all the files are inputs and any number from one up will do.
    if (options.outputDir.isNotEmpty())
    {
        if (files.isEmpty())
            return failure ("--output-dir needs at least one INPUT file or folder (see --help)");

        // Also catches a "-" that came after "--", because both end up in the same list.
        if (files.contains ("-"))
            return failure ("standard input ('-') is read as the one INPUT of a single render, not with --output-dir");

        options.command = RenderCommand::renderBatch;
        return { options, {} };
    }

    // With no files, --save-state decides: given, the run only writes the settings; absent, it
    // renders the demo.
    if (files.isEmpty())
    {
        options.command = options.saveState.isNotEmpty() ? RenderCommand::saveState : RenderCommand::renderDemo;
        return { options, {} };
    }

    // One file or three and more end here; zero files and batch runs have already returned.
    if (files.size() != 2)
        return failure ("expected INPUT and OUTPUT, got " + juce::String (files.size())
                        + (files.size() == 1 ? " file argument" : " file arguments")
                        + " (for several inputs use --output-dir; see --help)");

    options.command = RenderCommand::renderFile;
    // The list still holds both names, and the second is the output, which must not be read as an
    // input.
    options.inputs = { files[0] };
    options.output = files[1];

    // Standard output has no extension to tell the container from, so --format has to supply it,
    // by name or as "same". --bits alone is not enough.
    if (options.output == "-" && ! options.format.container.has_value() && ! options.format.sameContainer)
        return failure ("writing to standard output ('-') needs --format (wav, w64, flac, aiff, rf64 or same)");

    return { options, {} };
}

// The knob defaults come from the caller, so the help shows the values it is handed and no second
// copy of them is kept here.
juce::String usageText (const RenderSettings& defaults)
{
    // One long string, broken only where a default is inserted. Limits and accepted names are
    // spelled out by hand in it, so a change to an option above needs a matching change here.
    return "Usage: quillfern-render [options] INPUT OUTPUT\n"
           "  or:  quillfern-render [options] --output-dir DIR INPUT...\n"
           "  or:  quillfern-render [options]\n"
           "\n"
           "Runs INPUT (a mono or stereo WAV, AIFF or FLAC file) through the effect and\n"
           "writes OUTPUT at the same sample rate, by default as a 32-bit float WAV, then\n"
           "prints what it measured on both: peak, true peak, loudness, RMS and crest\n"
           "factor. With --output-dir, renders every INPUT (files, or folders of audio\n"
           "files) into DIR under the same name with the output format's extension; a\n"
           "file that fails is reported and the others still render, and a line of\n"
           "totals ends the run. With no files, writes a short drum pattern to the\n"
           "current folder, dry and processed, and a picture of it (quillfern-demo.png).\n"
           "Output appears only once complete; an existing file is never replaced\n"
           "without --force, and no file the run reads (INPUT, --state) is ever\n"
           "written, whatever the names: a clash is refused before anything renders.\n"
           "\n"
           "Options:\n"
           "  --depth X           Depth, from 0 to 1"
           + defaultNote (defaults.depth)
           + "\n"
             "  --snap X            Snap, from 0 to 1"
           + defaultNote (defaults.snap)
           + "\n"
             "  --bypass            Enable off: the audio passes through unchanged\n"
             "  --state FILE        Start from a saved state (the block a host stores in its\n"
             "                      project); --depth, --snap and --bypass then override it\n"
             "  --save-state FILE   Write the settings as such a block (alone: nothing renders)\n"
             "  --plot FILE.png     Draw input and output, the gain changes and the strongest\n"
             "                      attack (one render only)\n"
             "  --format F          Write wav, aiff (aif, aifc), flac, w64 or rf64, or 'same'\n"
             "                      as the input; without it OUTPUT's extension says (.wav,\n"
             "                      .aiff, .flac...), and must agree with F when both are given\n"
             "  --bits B            Write 16, 24 or 32-bit whole numbers, float, or 'same' as\n"
             "                      the input (default float; 24 for FLAC, which holds 16 or\n"
             "                      24 only). With 'same', 8-bit, A-law and u-law samples are\n"
             "                      written as 16-bit and 64-bit float as float, and the\n"
             "                      summary says so. At 16 and 24 bits a sample between two\n"
             "                      steps is dithered (TPDF, each file its own, the same every\n"
             "                      run); one on a step is kept, so unchanged audio passes bit\n"
             "                      for bit and silence stays silent. Samples clipped at full\n"
             "                      scale are counted\n"
             "  --no-metadata       Write the audio alone, without what the input carries\n"
             "                      beside it (see below)\n"
             "  --output-dir DIR    Render several inputs into DIR (created if missing)\n"
             "  --jobs N            With --output-dir, render N files at once (default: one\n"
             "                      per processor core); the summary keeps the input order\n"
             "  --json              Print the summary as JSON on standard output (an array\n"
             "                      with --output-dir: every input, each with its \"status\":\n"
             "                      rendered, failed, skipped or stopped, and the reason)\n"
             "  -q, --quiet         Print errors only (and the JSON asked for)\n"
             "  --force             Replace existing output files (never an input)\n"
             "  -h, --help          Show this help\n"
             "  --version           Show the version, and those of the libraries it uses\n"
             "\n"
             "'-' as INPUT reads a WAV, AIFF or FLAC file from standard input; '-' as\n"
             "OUTPUT (with --format) or as --save-state writes to standard output, once\n"
             "the file is complete and checked. The summary then goes to standard error.\n"
             "An OUTPUT named without an extension is written as --format says.\n"
             "\n"
             "What the input carries beside its audio travels with it. Between WAV, RF64\n"
             "and W64, and from AIFF to AIFF, every chunk goes across whole (broadcast\n"
             "info, cues and their names, loops, tags, iXML, XMP and any other) but those\n"
             "that describe the audio, and from FLAC to FLAC every block (tags, pictures);\n"
             "into another format, the broadcast time reference\n"
             "and description (WAV, RF64, W64), cue points, loop points and the root note\n"
             "(WAV, RF64, W64, AIFF), and tags (WAV, RF64, AIFF, FLAC). The written file is\n"
             "read back, and the summary says for each kind how much came through and why\n"
             "the rest did not.\n"
             "\n"
             "Examples:\n"
             "  quillfern-render --format flac --bits 24 in.wav out.flac\n"
             "  quillfern-render --format same --bits same --output-dir rendered/ library/\n"
             "      (a sample library into its own format)\n"
             "  quillfern-render --format same --bits same take.wav take-rendered.wav\n"
             "      (keep a take's timeline position)\n"
             "\n"
             "Exit status: 0 when everything rendered, 1 when a file failed or standard\n"
             "output or error could not be written, 2 for bad usage (a --state file whose\n"
             "values the options would refuse included). Ctrl-C (SIGINT), SIGTERM, SIGHUP\n"
             "and SIGQUIT stop a run within a second, leaving no partial file (files it\n"
             "completed are kept and reported); it then ends by that signal, which a shell\n"
             "shows as 130 for Ctrl-C and 143 for SIGTERM, and a loop over files stops.\n";
}

} // namespace quillfern::render
