/*
 * Turns the command line into a RenderOptions or a one-line error, and builds the help text.
 * parseRenderOptions() walks the arguments once, collecting file names and filling in settings,
 * and picks the command from the number of files at the end. A knob that is not given stays unset.
 */
#include "RenderOptions.h"

#include <charconv>
#include <string>
#include <system_error>

namespace quillfern::render
{

namespace
{
    // Empty options mark a failure; callers tell the two outcomes apart by that.
    ParsedOptions failure (const juce::String& message)
    {
        return { std::nullopt, message };
    }

    // A plain decimal from 0 to 1. from_chars ignores the locale and rejects
    // trailing junk, so "0,5" and "0.5x" are refused rather than misread.
    std::optional<float> parseKnobValue (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        const auto* const end = utf8.data() + utf8.size();
        double value = 0.0;
        const auto [last, error] = std::from_chars (utf8.data(), end, value);

        // Written as a negated range test so that "nan", which from_chars accepts, is refused:
        // every comparison with it is false. An empty text fails with an error code.
        if (error != std::errc() || last != end || ! (value >= 0.0 && value <= 1.0))
            return std::nullopt;

        return static_cast<float> (value);
    }

    juce::String defaultNote (const std::optional<float>& value)
    {
        // An unset default adds nothing to the help line; 0.5 adds " (default 0.50)".
        return value.has_value() ? " (default " + juce::String (*value, 2) + ")" : juce::String();
    }
} // namespace

ParsedOptions parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files;
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a file name, and after "--" so does everything else, which lets a
        // name such as "-take.wav" through.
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

        if (argument == "--help" || argument == "-h")
        {
            // Returns at once, so later arguments are not checked, but a mistake before --help is
            // still reported.
            options.command = RenderCommand::showHelp;
            return { options, {} };
        }

        // "--depth=0.5" gives the name "--depth"; without "=", the name is the whole argument.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto hasInlineValue = argument.containsChar ('=');

        if (name == "--bypass")
        {
            if (hasInlineValue)
                return failure ("--bypass takes no value, got '" + argument + "'");

            options.settings.bypass = true;
            continue;
        }

        // Points at the setting to fill, so both knobs share the code below. A repeated knob
        // overwrites the earlier value: "--snap 0.2 --snap=0.7" leaves 0.7.
        auto* const knob = name == "--depth" ? &options.settings.depth
                         : name == "--snap"  ? &options.settings.snap
                                             : nullptr;
        if (knob == nullptr)
            return failure ("unknown option '" + argument + "' (see --help)");

        juce::String value;

        // The separate form takes the next argument whatever it looks like and steps past it, so
        // "--depth --bypass" fails with '--bypass' as the bad value.
        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return failure (name + " needs a value from 0 to 1");

        *knob = parseKnobValue (value);

        if (! knob->has_value())
            return failure (name + " needs a number from 0 to 1, got '" + value + "'");
    }

    // The settings go along with the demo too, so knobs work without files.
    if (files.isEmpty())
    {
        options.command = RenderCommand::renderDemo;
        return { options, {} };
    }

    if (files.size() != 2)
        return failure ("expected INPUT and OUTPUT, got " + juce::String (files.size())
                        + (files.size() == 1 ? " file argument" : " file arguments") + " (see --help)");

    options.command = RenderCommand::renderFile;
    options.inputPath = files[0];
    options.outputPath = files[1];
    return { options, {} };
}

juce::String usageText (const RenderSettings& defaults)
{
    return "Usage: quillfern-render [options] INPUT OUTPUT\n"
           "       quillfern-render [options]\n"
           "\n"
           "Runs INPUT (a mono or stereo WAV, AIFF or FLAC file) through the effect and\n"
           "writes OUTPUT as a 32-bit float WAV at the same sample rate. With no files,\n"
           "writes a short drum pattern to the current folder, dry and processed.\n"
           "\n"
           "Options:\n"
           "  --depth X   Depth, from 0 to 1" + defaultNote (defaults.depth) + "\n"
           "  --snap X    Snap, from 0 to 1" + defaultNote (defaults.snap) + "\n"
           "  --bypass    Enable off: the audio passes through unchanged\n"
           "  -h, --help  Show this help\n";
}

} // namespace quillfern::render
