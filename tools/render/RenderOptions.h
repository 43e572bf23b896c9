#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern::render
{

// The knobs for one render. An unset knob keeps the processor's own default.
struct RenderSettings
{
    std::optional<float> depth;
    std::optional<float> snap;
    bool bypass = false;
};

enum class RenderCommand
{
    renderFile,
    renderDemo,
    showHelp
};

struct RenderOptions
{
    RenderCommand command = RenderCommand::renderDemo;
    RenderSettings settings;
    juce::String inputPath;
    juce::String outputPath;
};

// Either usable options or a one-line reason why the arguments are not.
struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error;
};

// Reads the arguments after the program name. Touches no files.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments);

// The --help text; `defaults` supplies the knob values shown as defaults.
juce::String usageText (const RenderSettings& defaults);

} // namespace quillfern::render
