#pragma once

#include <map>
#include <memory>
#include <string>

namespace quillfern::bench
{

// Just enough of an LV2 host to time another stereo effect on our own buffers:
// one instance, control inputs at their defaults unless overridden, every
// other port given scratch memory so the plug-in never writes through null.
class Lv2Host
{
public:
    // Null, with `error` filled in, when the plug-in is missing or asks for
    // something this host does not provide.
    static std::unique_ptr<Lv2Host> create (const std::string& pluginUri, double sampleRate, int maxBlockSize,
                                            const std::map<std::string, float>& controlsBySymbol, std::string& error);
    ~Lv2Host();

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    // Two channels of maxBlockSize frames each, read by run().
    float* input (int channel);

    // Two channels, written by run().
    const float* output (int channel) const;

    // Processes the first numFrames (1 to maxBlockSize) of the inputs.
    void run (int numFrames);

private:
    struct Impl;
    explicit Lv2Host (std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;
};

} // namespace quillfern::bench
