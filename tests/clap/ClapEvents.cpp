/*
 * Backs the C event lists a plug-in reads and pushes to with C++ objects. The list callbacks carry
 * no captures and find their object through `ctx`, which holds its own address. An object
 * therefore has to stay in place, and alive, for as long as a plug-in may use its list.
 */
#include "clap/ClapEvents.h"

namespace quillfern::test
{

InputEvents::InputEvents()
{
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l)
    { return static_cast<uint32_t> (static_cast<const InputEvents*> (l->ctx)->events.size()); };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& stored = static_cast<const InputEvents*> (l->ctx)->events;
        return index < stored.size() ? &stored[index].header : nullptr;
    };
}

InputEvents::InputEvents (const std::vector<ParamChange>& changes, size_t& next, uint32_t start, uint32_t length)
    : InputEvents()
{
    // The loop tests `frame >= start` first, so the subtraction cannot wrap, and `start + length`
    // is never formed, so it cannot overflow. With start 64 and length 32, frame 95 gives 31 and
    // is taken; frame 96 gives 32 and waits for the next block.
    const auto inBlock = [&] (const ParamChange& c)
    { return length == 0 ? c.frame == start : c.frame - start < length; };
    for (; next < changes.size() && changes[next].frame >= start && inBlock (changes[next]); ++next)
    {
        const auto& change = changes[next];
        clap_event_param_value_t event {};
        event.header = { sizeof (event), change.frame - start, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = change.id;
        event.cookie = nullptr; // hosts may leave it out
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = change.value;
        events.push_back (event);
    }
}

OutputEvents::OutputEvents()
{
    list.ctx = this;
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t*)
    {
        ++static_cast<OutputEvents*> (l->ctx)->pushed;
        return true;
    };
}

} // namespace quillfern::test
