#pragma once

// Event lists as a host hands them to `process` and `params.flush`: parameter
// changes in, whatever the plug-in sends back counted out.

#include <clap/clap.h>

#include <cstdint>
#include <vector>

namespace quillfern::test
{

// A parameter change at a frame of the whole render (not of one block).
struct ParamChange
{
    uint32_t frame;
    clap_id id;
    double value;
};

class InputEvents
{
public:
    InputEvents();
    // The changes from `next` on (sorted by frame) that fall in the block
    // [start, start + length), timed within it; a block of no frames takes
    // those at `start`. Moves `next` past them.
    InputEvents (const std::vector<ParamChange>& changes, size_t& next, uint32_t start, uint32_t length);
    InputEvents (const InputEvents&) = delete;
    InputEvents& operator= (const InputEvents&) = delete;

    const clap_input_events_t* get() const noexcept { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {};
};

class OutputEvents
{
public:
    OutputEvents();
    OutputEvents (const OutputEvents&) = delete;
    OutputEvents& operator= (const OutputEvents&) = delete;

    const clap_output_events_t* get() const noexcept { return &list; }
    int count() const noexcept { return pushed; }

private:
    clap_output_events_t list {};
    int pushed = 0;
};

} // namespace quillfern::test
