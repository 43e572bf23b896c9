// The CLAP module in a host that runs with invalid operations, divisions by
// zero and overflows unmasked: no call the host makes may trap, whatever the
// audio, the settings and the automation inside a block (a trap ends this
// program, naming the case).
#include "clap/ClapFixture.h"
#include "support/UnmaskedTraps.h"

#include <clap/ext/params.h>

namespace
{
using namespace quillfern::test;

TEST (ClapUnmaskedTraps, ProcessesAutomatesSavesAndRestoresWithoutATrap)
{
    ASSERT_TRUE (clapModule().loaded()) << clapModule().error();
    ClapHost host;
    // Declared outside the inner block, so the traps stay unmasked while the instance is created,
    // used and destroyed.
    ScopedUnmaskedTraps traps ("creating a CLAP instance");
    {
        ClapPlugin plugin (clapModule(), host);
        ASSERT_TRUE (plugin.created());
        ASSERT_TRUE (plugin.activate (48000.0, 1, 512));
        const auto ids = plugin.parameterIds();
        // The code below indexes ids 0 to 2, so a different count has to end the test here.
        ASSERT_EQ (ids.size(), 3u);
        const auto* params = plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        ASSERT_NE (params, nullptr);

        for (const auto& setting : trapSettings())
            for (const auto& signal : trapSignals())
            {
                const std::vector<ParamChange> settings { { 0, ids[0], setting.enable },
                                                          { 0, ids[1], setting.depth },
                                                          { 0, ids[2], setting.snap } };
                // The label is set before the call it describes, because a trap ends the program
                // and leaves no later chance to name the case.
                traps.now (signal.name + ", CLAP, float");
                plugin.render<float> (signal.channels, 512, settings);
                traps.now (signal.name + ", CLAP, double");
                // The lengths repeat, so every 161 frames take three process calls, one of them
                // with no frames.
                plugin.render<double> (signal.channels, { 160, 0, 1 }, settings);

                // Both knobs swept sample by sample inside one block.
                traps.now (signal.name + ", CLAP, automated inside a block");
                std::vector<ParamChange> sweep;
                const auto& values = automationSweep();
                // Stopping at 512 keeps the whole sweep inside the first block, with the changes
                // in ascending frame order.
                for (uint32_t i = 0; i < values.size() && i < 512; ++i)
                {
                    sweep.push_back ({ i, ids[1], values[i] });
                    // Stepping by three gives the two knobs differing values on most frames, and
                    // the modulo keeps the index in range: with 10 values, frame 4 pairs values[4]
                    // with values[2].
                    sweep.push_back ({ i, ids[2], values[(i * 3) % values.size()] });
                }
                plugin.render<float> (signal.channels, 512, sweep);

                traps.now (signal.name + ", CLAP, parameter text");
                for (const auto id : ids)
                {
                    char text[64];
                    params->value_to_text (&plugin.get(), id, plugin.parameterValue (id), text, sizeof (text));
                    double value = 0;
                    // The parsed value is not compared; the round trip only has to finish without
                    // a trap.
                    params->text_to_value (&plugin.get(), id, text, &value);
                }
            }

        traps.now ("CLAP saved state");
        const auto saved = plugin.saveState();
        ASSERT_FALSE (saved.empty());
        EXPECT_TRUE (plugin.loadState (saved));
        std::string garbled (saved.begin(), saved.end());
        const auto at = garbled.find ("dbDepth=\"");
        ASSERT_NE (at, std::string::npos);
        // The nine characters of the search text are skipped, so the number's first three
        // characters become 1e999, beyond a double's range. Whether the block is then accepted is
        // left open.
        garbled.replace (at + 9, 3, "1e999");
        plugin.loadState ({ garbled.begin(), garbled.end() });

        traps.now ("CLAP deactivate and destroy");
    }
    // Checked after the instance is gone, so a call that masked the exceptions and left them so
    // would show here.
    EXPECT_TRUE (ScopedUnmaskedTraps::unmasked());
    EXPECT_EQ (host.misbehaviour(), std::vector<std::string>());
}

} // namespace
