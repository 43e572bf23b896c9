#pragma once

// A render of a test signal through a built VST 2 module, in both precisions,
// kept in a file so that a module built for another platform can be compared
// with it: the Linux test build writes it, the Windows test host reads it.

#include <optional>
#include <string>
#include <vector>

namespace quillfern::test
{

struct ReferenceRender
{
    static constexpr float sampleRate = 44100.0f;
    static constexpr int blockSize = 256;
    static constexpr float depth = 0.8f, snap = 0.35f;

    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> viaFloat;   // a fresh instance, 32-bit processing
    std::vector<std::vector<double>> viaDouble; // another fresh instance, 64-bit processing
};

// Renders `input` (planar stereo) through the module at `modulePath`.
ReferenceRender renderThroughModule (const std::string& modulePath, std::vector<std::vector<float>> input);

bool writeReference (const ReferenceRender& render, const std::string& path);
std::optional<ReferenceRender> readReference (const std::string& path);

} // namespace quillfern::test
