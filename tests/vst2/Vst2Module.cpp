/*
 * Loads a plug-in library, creates one effect through its entry point and drives it as a host
 * would. Callers check loaded() first, because dispatch, start and process use the effect pointer
 * directly. Then come start, the process calls and stop, which the destructor also runs. Audio
 * goes through scratch buffers, so the effect gets separate input and output while the caller sees
 * its channels changed in place.
 */
#include "vst2/Vst2Module.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>

namespace quillfern::test
{

namespace
{
    // Reports VST 2.4 as 2400 and answers other requests with 0. The effect pointer is ignored, as
    // a plug-in may call this from inside VSTPluginMain, before an effect exists.
    t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        switch (opcode)
        {
        case audioMasterVersion:
            return 2400;
        default:
            return 0;
        }
    }

    using PluginMain = AEffect* (*) (AEffectDispatcherProc);

    // Needs at least one channel, equal lengths and a positive blockSize, or the loop would not
    // advance. The last block may be short: 600 samples in blocks of 256 run as 256, 256 and 88.
    template <typename Sample, typename Process>
    void processInBlocks (AEffect* effect, std::vector<std::vector<Sample>>& channels, int blockSize, Process process)
    {
        const auto total = static_cast<int> (channels.front().size());
        std::vector<Sample*> in (channels.size()), out (channels.size());
        std::vector<std::vector<Sample>> scratch (channels.size(), std::vector<Sample> ((size_t) blockSize));

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            for (size_t c = 0; c < channels.size(); ++c)
            {
                in[c] = channels[c].data() + start;
                out[c] = scratch[c].data();
            }
            process (effect, in.data(), out.data(), n);
            for (size_t c = 0; c < channels.size(); ++c)
                std::copy_n (scratch[c].data(), n, channels[c].data() + start);
        }
    }
} // namespace

Vst2Module::Vst2Module (const std::string& path)
{
#ifdef _WIN32
    library = reinterpret_cast<void*> (LoadLibraryA (path.c_str()));
    if (library == nullptr)
    {
        loadError = "LoadLibrary failed with error " + std::to_string (GetLastError());
        return;
    }
    auto main = reinterpret_cast<PluginMain> (
        reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), "VSTPluginMain")));
#else
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at its first use;
    // RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        loadError = dlerror();
        return;
    }
    auto main = reinterpret_cast<PluginMain> (dlsym (library, "VSTPluginMain"));
#endif

    if (main == nullptr)
    {
        loadError = "no VSTPluginMain";
        return;
    }

    effect = main (hostCallback);
    if (effect == nullptr)
        loadError = "VSTPluginMain returned no effect";
}

Vst2Module::~Vst2Module()
{
    if (effect != nullptr)
    {
        stop();
        // Last call on the effect, since a VST 2 effect may free itself on effClose.
        dispatch (effClose);
    }
    // The module stays loaded: the framework inside it keeps threads and
    // singletons that are only torn down at process exit.
}

t_fstPtrInt Vst2Module::dispatch (int opcode, int index, t_fstPtrInt value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string Vst2Module::stringQuery (int opcode, int index)
{
    // Zeroed, so an effect that writes nothing gives an empty string.
    char text[256] = {};
    dispatch (opcode, index, 0, text);
    return text;
}

void Vst2Module::start (float sampleRate, int blockSize)
{
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    // Rate and block size are set before this switches processing on, so the effect can prepare
    // for them.
    dispatch (effMainsChanged, 0, 1);
    running = true;
}

void Vst2Module::stop()
{
    // The flag lets a test call stop itself without the destructor sending a second switch-off.
    if (running)
        dispatch (effMainsChanged, 0, 0);
    running = false;
}

void Vst2Module::process (std::vector<std::vector<float>>& channels, int blockSize)
{
    processInBlocks (effect, channels, blockSize, effect->processReplacing);
}

void Vst2Module::process (std::vector<std::vector<double>>& channels, int blockSize)
{
    processInBlocks (effect, channels, blockSize, effect->processDoubleReplacing);
}

} // namespace quillfern::test
