// The Windows module under Wine, against what the Linux module does with the
// same input and settings; and its update check, which goes through WinINet
// here, ending with the instance.
#include "support/LargestDifference.h"
#include "vst2/ReferenceRender.h"
#include "vst2/Vst2Fixture.h"
#include "vst2/Vst2Module.h"
#include "windows/MessagePump.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
using namespace quillfern::test;

TEST (WindowsModule, SoundsLikeTheLinuxModuleInBothPrecisions)
{
    const auto fromLinux = readReference (QUILLFERN_VST2_REFERENCE_FILE);
    ASSERT_TRUE (fromLinux.has_value()) << "no reference render from the Linux module at "
                                        << QUILLFERN_VST2_REFERENCE_FILE;

    const auto windows = renderThroughModule (modulePath(), fromLinux->input);
    ASSERT_EQ (windows.viaFloat.size(), fromLinux->viaFloat.size());
    ASSERT_EQ (windows.viaDouble.size(), fromLinux->viaDouble.size());
    ASSERT_EQ (windows.viaFloat[0].size(), fromLinux->viaFloat[0].size());

    const auto floatDifference = largestDifference (windows.viaFloat, fromLinux->viaFloat);
    const auto doubleDifference = largestDifference (windows.viaDouble, fromLinux->viaDouble);
    EXPECT_LE (floatDifference, 1e-6);
    EXPECT_LE (doubleDifference, 1e-6);
    EXPECT_GT (largestDifference (windows.viaDouble, windows.input), 0.01); // really processed
    std::printf ("largest difference from the Linux module: %.3g (32-bit), %.3g (64-bit)\n", floatDifference,
                 doubleDifference);
}

// Every instance starts a check for a newer version; closing the instance
// while the check is still under way must wait for it, but not for long.
TEST (WindowsModule, ClosingJoinsTheUpdateCheckPromptly)
{
    using Clock = std::chrono::steady_clock;
    double slowest = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        auto module = std::make_unique<Vst2Module> (QUILLFERN_VST2_MODULE);
        ASSERT_TRUE (module->loaded()) << module->error();
        if (i % 2 == 1)
            module->start (48000.0f, 512);

        const auto started = Clock::now();
        module.reset();
        slowest = std::max (slowest, std::chrono::duration<double> (Clock::now() - started).count());
    }
    EXPECT_LT (slowest, 5.0);
    std::printf ("slowest close: %.1f ms\n", slowest * 1000.0);
}

// Lets Windows deliver the messages the editor's window and timer need.
void pumpMessages (Vst2Module& module, int milliseconds)
{
    quillfern::test::pumpMessages (milliseconds, [&] { module.dispatch (effEditIdle); });
}

// A host opens the editor in a window of its own, lets it run, and closes it:
// the editor's window is the fixed size and goes away with the close.
// Wine draws windows only on a display (CTest's WindowsModuleEditor gives it one).
TEST (WindowsModule, OpensAndClosesItsEditorInAHostWindow)
{
    if (GetEnvironmentVariableA ("DISPLAY", nullptr, 0) == 0)
        GTEST_SKIP() << "no display";

    Vst2Module module (QUILLFERN_VST2_MODULE);
    ASSERT_TRUE (module.loaded()) << module.error();
    module.start (48000.0f, 512);
    ASSERT_NE (module.fx().flags & effFlagsHasEditor, 0);

    HWND host = CreateWindowExW (0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (host, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        ERect* size = nullptr;
        module.dispatch (effEditGetRect, 0, 0, &size);
        ASSERT_NE (size, nullptr);
        EXPECT_EQ (size->right - size->left, 643);
        EXPECT_EQ (size->bottom - size->top, 403);

        EXPECT_EQ (module.dispatch (effEditOpen, 0, 0, host), 1);
        pumpMessages (module, 200);

        HWND editor = GetWindow (host, GW_CHILD);
        ASSERT_NE (editor, nullptr);
        RECT client {};
        GetClientRect (editor, &client);
        EXPECT_EQ (client.right - client.left, 643);
        EXPECT_EQ (client.bottom - client.top, 403);

        module.dispatch (effEditClose);
        pumpMessages (module, 50);
        EXPECT_EQ (GetWindow (host, GW_CHILD), nullptr);
    }
    DestroyWindow (host);
}

} // namespace
