#pragma once

// A small VST 2 host for tests: loads a built module (dlopen, or LoadLibrary
// on Windows), creates the effect through VSTPluginMain and talks to it
// through the FST headers, with the opcode numbers that real hosts send.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <string>
#include <vector>

namespace quillfern::test
{

class Vst2Module
{
public:
    explicit Vst2Module (const std::string& path);
    ~Vst2Module();

    Vst2Module (const Vst2Module&) = delete;
    Vst2Module& operator= (const Vst2Module&) = delete;

    bool loaded() const noexcept { return effect != nullptr; }
    const std::string& error() const noexcept { return loadError; }
    AEffect& fx() noexcept { return *effect; }

    t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string stringQuery (int opcode, int index = 0);

    // Opens the effect and starts it, as a host does before processing.
    void start (float sampleRate, int blockSize);
    void stop();

    // Processes planar channels in place, in blocks of `blockSize`.
    void process (std::vector<std::vector<float>>& channels, int blockSize);
    void process (std::vector<std::vector<double>>& channels, int blockSize);

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
    std::string loadError;
    bool running = false;
};

} // namespace quillfern::test
