/*
 * Loads one installed LV2 plug-in through lilv and runs it on buffers owned by the host. create()
 * finds the plug-in, checks its required features and ports, then instantiates it, connects the
 * ports and activates it; a failure on the way returns null with a message, and Impl's destructor
 * releases what exists so far. After that the caller fills input(), calls run() and reads
 * output(). The plug-in holds raw pointers into Impl, so its buffers are sized before they are
 * connected and are not resized afterwards.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace quillfern::bench
{
namespace
{

    // Plug-ins may map URIs from any thread; a deque keeps unmapped strings in place.
    class UridMap
    {
    public:
        // URIDs are positions in the deque plus one, because LV2 reserves 0 for no value. The
        // first URI gets 1, the second 2, and a repeated URI gets its earlier number back. The
        // search is linear.
        LV2_URID map (const char* uri)
        {
            const std::scoped_lock lock (mutex);
            const auto found = std::find (uris.begin(), uris.end(), uri);
            if (found != uris.end())
                return static_cast<LV2_URID> (found - uris.begin()) + 1;
            uris.emplace_back (uri);
            return static_cast<LV2_URID> (uris.size());
        }

        // Zero and numbers not handed out yet give null. The returned pointer outlives the lock
        // because entries are neither removed nor changed.
        const char* unmap (LV2_URID urid)
        {
            const std::scoped_lock lock (mutex);
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        // The C callbacks get this object back through the handle, so the map must stay at one
        // address for as long as a plug-in may call it.
        LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri)
                                      { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid)
                                          { return static_cast<UridMap*> (h)->unmap (urid); } };

    private:
        std::mutex mutex;
        std::deque<std::string> uris;
    };

    constexpr size_t atomBufferBytes = 8192;

    // 64-bit words keep the sequence's events aligned.
    struct AtomBuffer
    {
        // 8192 bytes make 1024 words, all zero at first. The storage is on the heap, so its
        // address does not depend on where the AtomBuffer itself sits.
        std::vector<uint64_t> words = std::vector<uint64_t> (atomBufferBytes / sizeof (uint64_t));
        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
    };

} // namespace

// Everything the plug-in can point at, kept in one heap object. Handing over the unique_ptr moves
// only the pointer, so the addresses inside the options, features and connected ports stay valid.
struct Lv2Host::Impl
{
    UridMap urids;
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;
    int maxBlockSize = 0;

    // One slot per port of any kind, indexed by port number; slots of ports that are not controls
    // stay unused.
    std::vector<float> controlValues;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<AtomBuffer> atomInputs, atomOutputs;
    LV2_URID sequenceType = 0, chunkType = 0;

    // The options array points at these three values, so they are members rather than locals of
    // setUpFeatures().
    float sampleRateOption = 0.0f;
    int32_t minBlockOption = 1, maxBlockOption = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    ~Impl()
    {
        // The order matters: deactivate only what was activated, free the instance, then the world
        // its plug-in data came from. Members are destroyed after this body, so buffers, features
        // and the URID map still exist while the plug-in cleans up.
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        if (world != nullptr)
            lilv_world_free (world);
    }

    // Needs maxBlockSize to be set already, and must run before instantiation, which reads the
    // features array, and before resetAtomBuffers(), which uses the two atom types mapped here.
    void setUpFeatures (double sampleRate)
    {
        sampleRateOption = static_cast<float> (sampleRate);
        maxBlockOption = maxBlockSize;
        const auto intType = urids.map (LV2_ATOM__Int);
        // Each entry gives key, value size, value type and address. The nominal length shares the
        // maximum's value, and the entry with a zero key and null value ends the list.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float),
              urids.map (LV2_ATOM__Float), &sampleRateOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
              &minBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
              &maxBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
              &maxBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        mapFeature = { LV2_URID__map, &urids.mapFeatureData };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // The list has no count, so the null pointer marks its end.
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        sequenceType = urids.map (LV2_ATOM__Sequence);
        chunkType = urids.map (LV2_ATOM__Chunk);
    }

    // Collects all unsupported features in one message instead of stopping at the first, for
    // example "needs features this host lacks: A, B". It appends to error, which create() has
    // cleared beforehand.
    bool missingRequiredFeature (const LilvPlugin* plugin, std::string& error) const
    {
        // Properties of the plug-in rather than services it needs from us.
        const std::set<std::string> provided { LV2_URID__map,           LV2_URID__unmap,
                                               LV2_OPTIONS__options,    LV2_BUF_SIZE__boundedBlockLength,
                                               LV2_CORE__hardRTCapable, LV2_CORE__inPlaceBroken,
                                               LV2_CORE__isLive };
        auto* required = lilv_plugin_get_required_features (plugin);
        bool missing = false;
        LILV_FOREACH (nodes, i, required)
        {
            const std::string uri = lilv_node_as_uri (lilv_nodes_get (required, i));
            if (provided.count (uri) == 0)
            {
                error += (missing ? ", " : "needs features this host lacks: ") + uri;
                missing = true;
            }
        }
        lilv_nodes_free (required);
        return missing;
    }

    // Has to run before every lilv_instance_run, because the plug-in overwrites the header of its
    // output sequences, and with it the capacity given here.
    void resetAtomBuffers()
    {
        for (auto& buffer : atomInputs)
        {
            auto* sequence = buffer.sequence();
            // An empty sequence still counts its 8-byte body header; events would add to this
            // size.
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->atom.type = sequenceType;
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        // An output sequence arrives as an empty chunk saying how much room it has.
        for (auto& buffer : atomOutputs)
        {
            auto* sequence = buffer.sequence();
            // The size of an atom leaves out its own 8-byte header, so 8184 of the 8192 bytes are
            // offered.
            sequence->atom.size = static_cast<uint32_t> (atomBufferBytes - sizeof (LV2_Atom));
            sequence->atom.type = chunkType;
        }
    }
};

Lv2Host::Lv2Host (std::unique_ptr<Impl> i) : impl (std::move (i))
{
}
Lv2Host::~Lv2Host() = default;

std::unique_ptr<Lv2Host> Lv2Host::create (const std::string& pluginUri, double sampleRate, int maxBlockSize,
                                          const std::map<std::string, float>& controlsBySymbol, std::string& error)
{
    error.clear();
    auto impl = std::make_unique<Impl>();
    impl->maxBlockSize = maxBlockSize;
    impl->world = lilv_world_new();
    lilv_world_load_all (impl->world);

    // The node is only a search key and can be freed at once; the plug-in found belongs to the
    // world, which Impl keeps alive.
    auto* uriNode = lilv_new_uri (impl->world, pluginUri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (impl->world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        error = "LV2 plug-in not installed: " + pluginUri;
        return nullptr;
    }

    impl->setUpFeatures (sampleRate);
    if (impl->missingRequiredFeature (plugin, error))
        return nullptr;

    auto* inputClass = lilv_new_uri (impl->world, LV2_CORE__InputPort);
    auto* audioClass = lilv_new_uri (impl->world, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (impl->world, LV2_CORE__ControlPort);
    auto* atomClass = lilv_new_uri (impl->world, LV2_ATOM__AtomPort);
    auto* optionalProperty = lilv_new_uri (impl->world, LV2_CORE__connectionOptional);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    // Lilv reports a missing range or default as NaN, which the port loop checks for.
    lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());

    // Sized up front: ports are connected to these addresses.
    impl->controlValues.assign (numPorts, 0.0f);
    std::vector<uint32_t> audioIns, audioOuts, atomIns, atomOuts;
    std::vector<bool> controlPorts (numPorts, false);
    // Starts with every requested name and loses each one that matches a control input; what
    // remains was misspelt or names some other kind of port.
    std::set<std::string> unusedSymbols;
    for (const auto& control : controlsBySymbol)
        unusedSymbols.insert (control.first);

    // Stops at the first unusable port but does not return from inside the loop, so the class
    // nodes are freed in one place below.
    for (uint32_t index = 0; index < numPorts && error.empty(); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        const auto isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, controlClass))
        {
            // Falls back from the default to the minimum and then to 0: no default with a minimum
            // of 0.5 starts at 0.5.
            auto value = std::isnan (defaults[index]) ? (std::isnan (minimums[index]) ? 0.0f : minimums[index])
                                                      : defaults[index];
            const auto overridden = controlsBySymbol.find (symbol);
            // Only inputs can be overridden. The symbol of a control output stays in unusedSymbols
            // and makes create() fail.
            if (isInput && overridden != controlsBySymbol.end())
            {
                value = overridden->second;
                unusedSymbols.erase (symbol);
            }
            impl->controlValues[index] = value;
            controlPorts[index] = true;
        }
        else if (lilv_port_is_a (plugin, port, audioClass))
            (isInput ? audioIns : audioOuts).push_back (index);
        else if (lilv_port_is_a (plugin, port, atomClass))
            (isInput ? atomIns : atomOuts).push_back (index);
        else if (! lilv_port_has_property (plugin, port, optionalProperty))
            error = "port '" + symbol + "' is of a type this host cannot connect";
    }

    lilv_node_free (inputClass);
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (optionalProperty);

    if (! error.empty())
        return nullptr;
    // Failing here keeps a mistyped control name from quietly timing the plug-in at its default.
    // The set is sorted, so the first name in alphabetical order is reported.
    if (! unusedSymbols.empty())
    {
        error = "no control input named '" + *unusedSymbols.begin() + "'";
        return nullptr;
    }
    // The rest of the class assumes exactly two channels each way, and the connection loop below
    // indexes both lists up to 1.
    if (audioIns.size() != 2 || audioOuts.size() != 2)
    {
        error = "expected a stereo in, stereo out plug-in";
        return nullptr;
    }

    impl->instance = lilv_plugin_instantiate (plugin, sampleRate, impl->features.data());
    if (impl->instance == nullptr)
    {
        error = "instantiation failed";
        return nullptr;
    }

    // All buffers get their final size before any port is connected; a later resize could move the
    // storage and leave the plug-in with stale pointers.
    impl->inputs.assign (2, std::vector<float> (static_cast<size_t> (maxBlockSize), 0.0f));
    impl->outputs.assign (2, std::vector<float> (static_cast<size_t> (maxBlockSize), 0.0f));
    impl->atomInputs.resize (atomIns.size());
    impl->atomOutputs.resize (atomOuts.size());
    impl->resetAtomBuffers();

    // Control outputs land in the same scratch array; optional ports of other
    // kinds stay unconnected.
    for (uint32_t index = 0; index < numPorts; ++index)
        if (controlPorts[index])
            lilv_instance_connect_port (impl->instance, index, &impl->controlValues[index]);

    for (size_t c = 0; c < 2; ++c)
    {
        lilv_instance_connect_port (impl->instance, audioIns[c], impl->inputs[c].data());
        lilv_instance_connect_port (impl->instance, audioOuts[c], impl->outputs[c].data());
    }
    for (size_t i = 0; i < atomIns.size(); ++i)
        lilv_instance_connect_port (impl->instance, atomIns[i], impl->atomInputs[i].sequence());
    for (size_t i = 0; i < atomOuts.size(); ++i)
        lilv_instance_connect_port (impl->instance, atomOuts[i], impl->atomOutputs[i].sequence());

    // The flag is set only after activation, so the destructor deactivates exactly when this call
    // was made.
    lilv_instance_activate (impl->instance);
    impl->active = true;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Lv2Host> (new Lv2Host (std::move (impl)));
}

// Points at the connected port buffer itself, so samples written here reach the plug-in without
// another copy. The channel must be 0 or 1; it is not checked.
float* Lv2Host::input (int channel)
{
    return impl->inputs[static_cast<size_t> (channel)].data();
}
const float* Lv2Host::output (int channel) const
{
    return impl->outputs[static_cast<size_t> (channel)].data();
}

// The frame count is held within the block lengths announced in the options: with a maximum of
// 256, a request for 0 runs 1 frame and one for 300 runs 256.
void Lv2Host::run (int numFrames)
{
    impl->resetAtomBuffers();
    lilv_instance_run (impl->instance, static_cast<uint32_t> (std::clamp (numFrames, 1, impl->maxBlockSize)));
}

} // namespace quillfern::bench
