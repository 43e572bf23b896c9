#pragma once

#include "render/write/OutputFormat.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern::render
{

// The knobs for one render. An unset knob keeps the value of the saved state
// given with --state, or else the processor's own default.
struct RenderSettings
{
    std::optional<float> depth;
    std::optional<float> snap;
    bool bypass = false; // Enable off; otherwise Enable as the state or default has it
};

enum class RenderCommand
{
    renderDemo,  // no files: the built-in drum pattern
    renderFile,  // INPUT OUTPUT
    renderBatch, // INPUT... with --output-dir
    saveState,   // only --save-state, no files
    showHelp,
    showVersion
};

struct RenderOptions
{
    RenderCommand command = RenderCommand::renderDemo;
    RenderSettings settings;
    FormatRequest format;     // --format and --bits
    juce::StringArray inputs; // files, or folders with --output-dir
    juce::String output;      // with renderFile
    juce::String outputDir;   // with renderBatch
    juce::String plot, state, saveState;
    bool json = false;
    bool force = false;
    bool noMetadata = false; // write the audio alone
    bool quiet = false;      // errors only (and the JSON asked for)
    int jobs = 0;            // files rendered at once; 0 for one per processor core
};

// Either usable options or a one-line reason why the arguments are not.
struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error;
};

// Reads the arguments after the program name. Touches no files. "-" as
// INPUT is standard input, as OUTPUT or --save-state standard output.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments);

// A plain decimal from 0 to 1, as --depth and --snap take it.
std::optional<float> parseKnobValue (const juce::String& text);

// The --help text; `defaults` supplies the knob values shown as defaults.
juce::String usageText (const RenderSettings& defaults);

} // namespace quillfern::render
