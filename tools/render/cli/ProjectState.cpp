/*
 * Reads, vets and writes the plug-in's saved-state block. Reading ends in a trial on two throwaway
 * processors, which passes as soon as one setting is taken, so a block with one good value and one
 * bad one gets through. The separate check of the attribute texts is there to catch the bad one.
 * Neither touches the processor that will render.
 */
#include "render/cli/ProjectState.h"

#include "render/FileMessages.h"
#include "render/read/InputFile.h"
#include "render/write/OutputFile.h"
#include "render/cli/RenderOptions.h"

#include "engine/SavedStateReader.h"

#include "render/process/OfflineProcessor.h"

#include <array>

namespace quillfern::render
{

namespace
{
    // A saved state is a few hundred bytes; a file far larger is not one.
    constexpr juce::int64 largestStateFile = 1 << 20;

    using Values = std::array<float, 3>;

    Values valuesOf (const QuillfernAudioProcessor& processor)
    {
        // Enable becomes 1 or 0 so that all three settings compare as floats, by index.
        return { processor.enableParam->get() ? 1.0f : 0.0f, processor.depthParam->get(), processor.snapParam->get() };
    }

    // The restore path reports nothing: a block it ignores and one that
    // holds the current values look alike. Restoring onto two processors
    // set to opposite ends tells them apart: a value the block sets comes
    // out the same on both.
    int settingsTakenFrom (const juce::MemoryBlock& state)
    {
        OfflineProcessor low, high;
        *low.enableParam = false;
        *low.depthParam = 0.0f;
        *low.snapParam = 0.0f;
        *high.enableParam = true;
        *high.depthParam = 1.0f;
        *high.snapParam = 1.0f;

        auto taken = 0;

        // The opposite values must be in place before this. The size fits an int because the
        // caller has already refused anything above 1 << 20 bytes.
        for (auto* processor : { &low, &high })
            processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        const auto a = valuesOf (low), b = valuesOf (high);

        // If the block sets only Depth, to 0.3, low ends as {0, 0.3, 0} and high as {1, 0.3, 1}:
        // one match, so one setting taken. Exact comparison is right here, as both sides come from
        // the same bytes.
        for (size_t i = 0; i < a.size(); ++i)
            taken += a[i] == b[i] ? 1 : 0;

        return taken;
    }
} // namespace

juce::Result readProjectState (const juce::File& file, juce::MemoryBlock& state)
{
    const auto fail = [&file] (const juce::String& reason)
    { return juce::Result::fail ("cannot use saved state " + quoted (file) + ": " + reason); };

    juce::String whyNot;
    auto stream = openInputFile (file, whyNot);

    if (stream == nullptr)
        return fail (whyNot);

    if (stream->getTotalLength() > largestStateFile)
        return fail ("it is " + juce::String (stream->getTotalLength()) + " bytes, far too large for a saved state");

    // The read appends to the block, so old contents would end up in front of the file's bytes.
    state.reset();

    // A short read counts as a failure. From here on, a failed result can leave the rejected bytes
    // in `state`.
    if (stream->readIntoMemoryBlock (state) != static_cast<size_t> (stream->getTotalLength()))
        return fail ("cannot read it");

    if (settingsTakenFrom (state) == 0)
        return fail ("it is not a Quillfern saved state (the plug-in takes no setting from it)");

    return juce::Result::ok();
}

juce::String whyStateValuesRefused (const juce::File& file, const juce::MemoryBlock& state)
{
    const auto reading = readSavedState (state.getData(), static_cast<int> (state.getSize()));
    const auto refuse = [&file] (const char* attribute, const juce::String& value, const char* wanted)
    {
        return "cannot use saved state " + quoted (file) + ": " + attribute + "=\"" + printable (value) + "\" is not "
               + wanted;
    };

    // An absent attribute is no error. Enable is compared as text, so "true" or "1.0" is refused,
    // and the first bad attribute is the one reported.
    if (const auto& enable = reading.attributes.enable; enable && *enable != "0" && *enable != "1")
        return refuse (stateNames::enable, *enable, "0 or 1");

    // The parser that --depth and --snap use, so file and command line accept the same spellings.
    if (const auto& depth = reading.attributes.depth; depth && ! parseKnobValue (*depth))
        return refuse (stateNames::depth, *depth, "a number from 0 to 1");

    if (const auto& snap = reading.attributes.snap; snap && ! parseKnobValue (*snap))
        return refuse (stateNames::snap, *snap, "a number from 0 to 1");

    return {};
}

juce::Result writeProjectState (QuillfernAudioProcessor& processor, const juce::File& file, bool replaceExisting)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return writeFileAtomically (file, state, replaceExisting);
}

} // namespace quillfern::render
