// The format's call order and threads, as a CLAP validator checks them: the
// plug-in calls its host's main-thread functions on the main thread only
// (every test's tear-down checks that), reports a host that calls it on the
// wrong thread or out of order through the host's log, refuses what cannot
// be done and stays safe; and an instance destroyed once processing has
// stopped leaves the module as good as new.
#include "clap/ClapAudioThread.h"
#include "clap/ClapFixture.h"
#include "support/TestSignal.h"

#include <functional>
#include <thread>

namespace
{
using namespace quillfern::test;

using ClapCallOrderTest = ClapFixture;

// The last calls were reported, the first report naming `text` (a call may
// make others of the same kind on its way), or a failure naming what came.
testing::AssertionResult reported (ClapHost& host, const std::string& text)
{
    const auto reports = host.takeMisbehaviour();
    if (! reports.empty() && reports[0].find (text) != std::string::npos)
        return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "expected a report containing \"" << text << "\", got";
    for (const auto& r : reports)
        failure << " \"" << r << "\"";
    return failure;
}

TEST_F (ClapCallOrderTest, MainThreadCallsFromTheAudioThreadAreReported)
{
    ASSERT_TRUE (plugin->activate (48000.0, 1, 512));
    const auto& p = plugin->get();
    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto* ports = plugin->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* latency = plugin->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (params != nullptr && ports != nullptr && latency != nullptr && gui != nullptr);
    const auto id = plugin->parameterIds().at (1);

    const std::pair<const char*, std::function<void()>> calls[] = {
        { "clap_plugin_params.count", [&] { params->count (&p); } },
        { "clap_plugin_params.info",
          [&]
          {
              clap_param_info_t info {};
              params->get_info (&p, 0, &info);
          } },
        { "clap_plugin_params.value",
          [&]
          {
              double v = 0;
              params->get_value (&p, id, &v);
          } },
        { "clap_plugin_params.value_to_text",
          [&]
          {
              char t[32];
              params->value_to_text (&p, id, 0.5, t, 32);
          } },
        { "clap_plugin_state.save", [&] { plugin->saveState(); } },
        { "clap_plugin_audio_ports.count", [&] { ports->count (&p, true); } },
        { "clap_plugin_latency.get", [&] { latency->get (&p); } },
        { "clap_plugin_gui.is_api_supported", [&] { gui->is_api_supported (&p, CLAP_WINDOW_API_X11, false); } },
    };
    for (const auto& [name, call] : calls)
    {
        ClapHost::onAudioThread (call);
        EXPECT_TRUE (reported (host, std::string (name) + "() on wrong thread"));
    }
}

TEST_F (ClapCallOrderTest, AudioThreadCallsFromTheMainThreadAreReported)
{
    ASSERT_TRUE (plugin->activate (48000.0, 1, 512));
    const auto& p = plugin->get();
    EXPECT_TRUE (p.start_processing (&p));
    EXPECT_TRUE (reported (host, "start_processing() on wrong thread"));
    p.stop_processing (&p);
    EXPECT_TRUE (reported (host, "stop_processing() on wrong thread"));
}

// What a host must not do gets a refusal where the format has one, a report
// always, and never a crash.
TEST_F (ClapCallOrderTest, CallsOutOfOrderAreRefusedAndReported)
{
    const auto& p = plugin->get();
    clap_process_t empty {};
    const InputEvents in;
    OutputEvents out;
    empty.in_events = in.get();
    empty.out_events = out.get();

    ClapHost::onAudioThread ([&] { EXPECT_EQ (p.process (&p, &empty), CLAP_PROCESS_ERROR); });
    EXPECT_TRUE (reported (host, "process() on a deactivated plugin"));
    ClapHost::onAudioThread ([&] { EXPECT_FALSE (p.start_processing (&p)); });
    EXPECT_TRUE (reported (host, "start_processing() on a deactivated plugin"));
    p.deactivate (&p);
    EXPECT_TRUE (reported (host, "deactivated twice"));
    EXPECT_FALSE (p.activate (&p, 0.0, 1, 512));
    EXPECT_TRUE (reported (host, "invalid sample rate"));
    EXPECT_FALSE (p.activate (&p, 48000.0, 512, 1));
    EXPECT_TRUE (reported (host, "min > max"));

    ASSERT_TRUE (plugin->activate (48000.0, 1, 512));
    ClapHost::onAudioThread ([&] { EXPECT_EQ (p.process (&p, &empty), CLAP_PROCESS_ERROR); });
    EXPECT_TRUE (reported (host, "without calling clap_plugin.start_processing()"));

    // Destroyed while still active: the plug-in deactivates itself first.
    const auto& factory = clapModule().plugins();
    const auto* forgotten = factory.create_plugin (&factory, host.get(), QUILLFERN_CLAP_ID);
    ASSERT_NE (forgotten, nullptr);
    ASSERT_TRUE (forgotten->init (forgotten));
    ASSERT_TRUE (forgotten->activate (forgotten, 48000.0, 1, 512));
    forgotten->destroy (forgotten);
    EXPECT_TRUE (reported (host, "forgot to deactivate"));
}

// Destroyed once processing has stopped and the instance is deactivated: the
// module's next instance sounds exactly as the first did.
TEST_F (ClapCallOrderTest, AnInstanceDestroyedAfterProcessingLeavesTheModuleAsNew)
{
    const auto signal = testSignal (2, 3000, 17);
    ASSERT_TRUE (plugin->activate (44100.0, 1, 256));
    const auto first = plugin->render<float> (signal, 256);
    plugin.reset();
    for (int i = 0; i < 3; ++i)
    {
        ClapPlugin next (clapModule(), host);
        ASSERT_TRUE (next.activate (44100.0, 1, 256));
        EXPECT_EQ (next.render<float> (signal, 256), first);
    }
}

// Our host's own check, without which the tear-down's empty list would say
// nothing: each host function the format allows on the main thread only,
// called from the audio thread, is reported by name; the same calls on the
// main thread are not, nor request_flush anywhere but the audio thread.
TEST (ClapHostChecks, MainThreadFunctionsCalledFromTheAudioThreadAreReported)
{
    ClapHost host;
    const auto* h = host.get();
    const auto extension = [h] (const char* id) { return h->get_extension (h, id); };
    const auto* params = static_cast<const clap_host_params_t*> (extension (CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_host_state_t*> (extension (CLAP_EXT_STATE));
    const auto* latency = static_cast<const clap_host_latency_t*> (extension (CLAP_EXT_LATENCY));
    const auto* gui = static_cast<const clap_host_gui_t*> (extension (CLAP_EXT_GUI));
    const auto* timers = static_cast<const clap_host_timer_support_t*> (extension (CLAP_EXT_TIMER_SUPPORT));
    ASSERT_TRUE (params != nullptr && state != nullptr && latency != nullptr && gui != nullptr && timers != nullptr);
    const auto mainThreadOnly = [&]
    {
        params->rescan (h, CLAP_PARAM_RESCAN_VALUES);
        state->mark_dirty (h);
        latency->changed (h);
        gui->resize_hints_changed (h);
        clap_id timer = CLAP_INVALID_ID;
        timers->register_timer (h, 20, &timer);
        timers->unregister_timer (h, timer);
    };
    mainThreadOnly();
    params->request_flush (h);
    EXPECT_EQ (host.wrongThreadCalls(), std::vector<std::string>());

    ClapHost::onAudioThread (mainThreadOnly);
    ClapHost::onAudioThread ([&] { params->request_flush (h); });
    std::thread ([&] { params->request_flush (h); }).join(); // another thread of the plug-in's: allowed
    EXPECT_EQ (
        host.wrongThreadCalls(),
        (std::vector<std::string> { "params.rescan", "state.mark_dirty", "latency.changed", "gui.resize_hints_changed",
                                    "timer_support.register_timer", "timer_support.unregister_timer",
                                    "params.request_flush (on the audio thread)" }));
}

// An instance taken out of a running host: the audio thread processes it
// block after block, with parameter changes, while the main thread does what
// hosts do meanwhile (the plug-in's timer, values, saving the state); then
// the host lets go in the format's order (processing stopped on the audio
// thread, which runs on; deactivated and destroyed on the main thread).
// Nothing is reported on either side, and what was heard up to the stop is
// exactly what an undisturbed instance renders.
TEST_F (ClapCallOrderTest, AnInstanceTakenOutWhileTheAudioThreadRunsOn)
{
    const auto ids = plugin->parameterIds();
    const auto signal = testSignal (2, 256 * 400, 5);
    std::vector<ParamChange> changes;
    for (uint32_t frame = 0; frame < 256 * 400; frame += 1733)
        changes.push_back ({ frame, ids[1 + (frame / 1733) % 2], (frame % 997) / 997.0 });

    for (const int blocks : { 1, 12, 90 })
    {
        SCOPED_TRACE (blocks);
        auto instance = makePlugin();
        ASSERT_TRUE (instance->activate (48000.0, 1, 256));
        std::vector<std::vector<float>> heard;
        {
            ClapAudioThread audio (instance->get(), signal, changes, 256);
            while (audio.blocksDone() < blocks)
            {
                host.runTimers (instance->get());
                for (const auto id : ids)
                    EXPECT_GE (instance->parameterValue (id), 0.0);
                EXPECT_FALSE (instance->saveState().empty());
            }
            audio.letGo();
            instance->deactivate();
            instance.reset(); // destroyed while the audio thread runs on
            EXPECT_TRUE (audio.started());
            EXPECT_TRUE (audio.allContinued());
            heard = audio.rendered();
        }
        ASSERT_GE (heard[0].size(), 256u * static_cast<size_t> (blocks));

        ClapPlugin undisturbed (clapModule(), host);
        ASSERT_TRUE (undisturbed.activate (48000.0, 1, 256));
        std::vector<std::vector<float>> input;
        for (const auto& channel : signal)
            input.emplace_back (channel.begin(), channel.begin() + static_cast<long> (heard[0].size()));
        EXPECT_EQ (undisturbed.render<float> (input, 256, changes), heard);
    }
}

} // namespace
