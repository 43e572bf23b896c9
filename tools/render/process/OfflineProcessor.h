#pragma once

#include "engine/QuillfernAudioProcessor.h"
#include "update/UpdateCheck.h"

namespace quillfern::render
{

namespace detail
{
    struct UpdateChecksOff
    {
        UpdateChecksOff() { update::turnOffChecksInThisProgram(); }
    };
} // namespace detail

// The effect exactly as a host runs it, for the renderer. It never asks the
// maker's server for a newer version: nobody would see the answer, and a
// batch would make one request per file, each render waiting for it (up to
// the time-out when the server does not answer). The check is turned off
// before the processor underneath starts it, hence the order of the bases.
class OfflineProcessor : private detail::UpdateChecksOff, public QuillfernAudioProcessor
{
};

} // namespace quillfern::render
