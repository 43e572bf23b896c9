#pragma once

#include <windows.h>

#include <functional>

namespace quillfern::test
{

// Lets Windows deliver the messages that editor windows and timers need, as a
// host's message loop does, calling `idle` between rounds.
inline void pumpMessages (int milliseconds, const std::function<void()>& idle = {})
{
    const auto until = GetTickCount64() + static_cast<ULONGLONG> (milliseconds);
    while (GetTickCount64() < until)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        if (idle)
            idle();
        Sleep (5);
    }
}

} // namespace quillfern::test
