#include "DemoPattern.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    using namespace quillfern::render;

    constexpr int exitUsageError = 2;
    constexpr int exitRenderError = 1;

    int reportError (const juce::String& message, int exitCode)
    {
        std::cerr << "quillfern-render: " << message << std::endl;
        return exitCode;
    }

    juce::File fileFromArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    int renderDemo (const RenderSettings& settings)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory();
        const auto dryFile = folder.getChildFile ("quillfern-demo-dry.wav");
        const auto processedFile = folder.getChildFile ("quillfern-demo-processed.wav");

        const auto dry = makeDemoPattern (demoSampleRate);
        auto processed = dry;

        auto result = writeFloatWav (dry, demoSampleRate, dryFile);

        if (result.wasOk())
            result = processAudio (processed, demoSampleRate, settings);

        if (result.wasOk())
            result = writeFloatWav (processed, demoSampleRate, processedFile);

        if (result.failed())
            return reportError (result.getErrorMessage(), exitRenderError);

        std::cout << dryFile.getFullPathName() << '\n'
                  << processedFile.getFullPathName() << '\n'
                  << "Listen for: the kick and snare hits punch up in the processed file while the"
                     " quieter hats and decays stay put; a higher --depth lifts more of each hit."
                  << std::endl;
        return 0;
    }
} // namespace

int main (int argc, char* argv[])
{
    const auto parsed = parseRenderOptions (juce::StringArray (argv + 1, argc - 1));

    if (! parsed.options.has_value())
        return reportError (parsed.error, exitUsageError);

    // The processor's parameters and URL streams expect a message thread.
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const auto& options = *parsed.options;

    switch (options.command)
    {
        case RenderCommand::showHelp:
            std::cout << usageText (processorDefaults());
            return 0;

        case RenderCommand::renderDemo:
            return renderDemo (options.settings);

        case RenderCommand::renderFile:
            break;
    }

    const auto result = renderFile (fileFromArgument (options.inputPath), fileFromArgument (options.outputPath),
                                    options.settings);

    if (result.failed())
        return reportError (result.getErrorMessage(), exitRenderError);

    return 0;
}
