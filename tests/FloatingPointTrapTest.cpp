// The built VST 2 and VST3 modules in a host that runs with invalid
// operations, divisions by zero and overflows unmasked: no call the host
// makes may trap, whatever the audio and the settings (a trap ends this
// program, naming the case).
#include "support/UnmaskedTraps.h"
#include "vst2/Vst2Module.h"
#include "vst3/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillfern::test;

// These positions index both the VST 2 parameter calls and the list the VST3 plug-in returns, so
// they must follow the order in which the processor adds its parameters: Enable, Depth, Snap.
// After a reordering the cases would quietly set other knobs than their labels say.
constexpr int enableIndex = 0, depthIndex = 1, snapIndex = 2;

// The Windows build names the modules as Wine's drive Z: sees them.
#ifdef QUILLFERN_VST2_MODULE_FILE
const char* const vst2Module = QUILLFERN_VST2_MODULE_FILE;
#else
const char* const vst2Module = QUILLFERN_VST2_MODULE;
#endif

// The text has to be handed to the trap guard before the calls it describes, because a trap ends
// the program and leaves no later chance to name the case. Numbers come out with six decimals, so
// a depth of 0.3 reads "depth 0.300000".
std::string describe (const TrapSignal& signal, const TrapSetting& s, const char* path)
{
    return signal.name + ", depth " + std::to_string (s.depth) + ", snap " + std::to_string (s.snap) + ", enable "
           + std::to_string (s.enable) + ", " + path;
}

template <typename Sample>
std::vector<std::vector<Sample>> copyOf (const std::vector<std::vector<float>>& channels)
{
    std::vector<std::vector<Sample>> out;
    for (const auto& c : channels)
        out.emplace_back (c.begin(), c.end());
    return out;
}

TEST (UnmaskedTraps, Vst2ModuleProcessesSavesAndRestoresWithoutATrap)
{
    // Declared before the module and therefore destroyed after it, so the module's destructor
    // still runs with the traps unmasked.
    ScopedUnmaskedTraps traps ("loading the VST 2 module");
    Vst2Module module (vst2Module);
    ASSERT_TRUE (module.loaded()) << module.error();
    auto& fx = module.fx();
    module.start (48000.0f, 512);

    // The module is started once for all combinations, so what one case leaves in the engine is
    // the starting state of the next.
    for (const auto& setting : trapSettings())
        for (const auto& signal : trapSignals())
        {
            traps.now (describe (signal, setting, "VST 2, float"));
            fx.setParameter (&fx, enableIndex, setting.enable);
            fx.setParameter (&fx, depthIndex, setting.depth);
            fx.setParameter (&fx, snapIndex, setting.snap);
            auto single = copyOf<float> (signal.channels);
            module.process (single, 512);
            module.process (single, 77);

            traps.now (describe (signal, setting, "VST 2, double"));
            // The value 1 asks for double precision and 0 for single. It must be set before the
            // double block and set back afterwards, because the automated part and the next case
            // send floats.
            module.dispatch (effSetProcessPrecision, 0, 1);
            auto wide = copyOf<double> (signal.channels);
            module.process (wide, 512);
            module.dispatch (effSetProcessPrecision, 0, 0);

            // Automation sweeping both knobs between short blocks.
            traps.now (describe (signal, setting, "VST 2, automated"));
            auto automated = copyOf<float> (signal.channels);
            int step = 0;
            for (const auto value : automationSweep())
            {
                fx.setParameter (&fx, depthIndex, value);
                // Snap walks the same sweep in steps of three, so the knobs move apart: on the
                // third pass Depth takes entry 2 and Snap entry 6, wrapped to the length of the
                // sweep.
                fx.setParameter (&fx, snapIndex, automationSweep()[(size_t) (step++ * 3) % automationSweep().size()]);
                // Each step copies the same first 32 samples again, so only the knobs differ
                // between steps. A signal therefore needs two channels of at least 32 samples.
                std::vector<std::vector<float>> piece { { automated[0].begin(), automated[0].begin() + 32 },
                                                        { automated[1].begin(), automated[1].begin() + 32 } };
                module.process (piece, 32);
                module.stringQuery (effGetParamDisplay, depthIndex);
                module.stringQuery (effGetParamDisplay, snapIndex);
            }
        }

    traps.now ("VST 2 saved state");
    void* chunk = nullptr;
    const auto size = module.dispatch (effGetChunk, 0, 0, &chunk);
    ASSERT_GT (size, 0);
    // The chunk belongs to the plug-in, so it is copied by its length before the module is called
    // again.
    const std::string saved (static_cast<const char*> (chunk), (size_t) size);
    module.dispatch (effSetChunk, 0, size, const_cast<char*> (saved.data()));
    std::string garbled = saved;
    // Nine is the length of the text dbDepth=" and leads to the first digit of the value.
    // Replacing three characters turns 0.45 into 1e9995, far above the largest double (about
    // 1.8e308), so reading it back has to cope with an overflow. This relies on the attribute
    // standing in the chunk as plain text.
    garbled.replace (garbled.find ("dbDepth=\"") + 9, 3, "1e999");
    module.dispatch (effSetChunk, 0, (t_fstPtrInt) garbled.size(), garbled.data());

    traps.now ("VST 2 stop and close");
    module.stop();
}

TEST (UnmaskedTraps, Vst3ModuleProcessesSavesAndRestoresWithoutATrap)
{
    ScopedUnmaskedTraps traps ("loading the VST3 module");
    juce::String error;
    auto plugin = loadVst3 (QUILLFERN_VST3_BUNDLE, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& parameters = plugin->getParameters();

    for (const auto& setting : trapSettings())
        for (const auto& signal : trapSignals())
        {
            traps.now (describe (signal, setting, "VST3"));
            parameters[enableIndex]->setValue (setting.enable);
            parameters[depthIndex]->setValue (setting.depth);
            parameters[snapIndex]->setValue (setting.snap);
            renderThroughVst3<float> (*plugin, signal.channels, 48000.0, 512);
            renderThroughVst3<double> (*plugin, signal.channels, 48000.0, 160);
            for (auto* parameter : parameters)
                parameter->getText (parameter->getValue(), 32);
        }

    traps.now ("VST3 automated");
    for (const auto value : automationSweep())
    {
        // Only Depth moves here; Enable and Snap keep what the last setting above gave them.
        parameters[depthIndex]->setValue (value);
        renderThroughVst3<float> (*plugin, trapSignals().front().channels, 44100.0, 64);
    }

    traps.now ("VST3 saved state");
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    traps.now ("VST3 close");
    // Closing explicitly puts the destruction under its own label while the traps are still
    // unmasked. The parameters reference points into the plug-in, so nothing may use it after
    // this.
    plugin.reset();
}

} // namespace
