// Restoring a saved state as large as a hostile project file can make it: the
// root element padded with extra attributes up to the block's size. Hosts
// restore on their message thread, so the time must grow no faster than the
// size; the report gives the time per KB at each size.
#include "engine/QuillfernAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace quillfern::bench
{
namespace
{

    juce::MemoryBlock paddedStateBlock (size_t targetBytes)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbEnable=\"1\" "
                          "dbDepth=\"0.300000011920929\" dbRatio=\"0.6000000238418579\"";
        for (int i = 0; xml.size() + 32 < targetBytes; ++i)
            xml += " pad" + std::to_string (i) + "=\"0.25\"";
        xml += "/>";

        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (xml.size()));
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        return block;
    }

    void Restore_Padded (benchmark::State& state)
    {
        const auto block = paddedStateBlock (static_cast<size_t> (state.range (0)) * 1024);
        QuillfernAudioProcessor processor;

        for (auto _ : state)
        {
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            benchmark::ClobberMemory();
        }
        state.counters["kilobytes"] = static_cast<double> (block.getSize()) / 1024.0;
    }

    BENCHMARK (Restore_Padded)
        ->Name ("RestoreState/KB")
        ->Arg (1)
        ->Arg (1024)
        ->Arg (4096)
        ->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
