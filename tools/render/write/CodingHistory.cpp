#include "render/write/CodingHistory.h"

namespace quillfern::render
{

namespace
{
    // Everything before the coding history.
    constexpr size_t bextFixedSize = 602;
} // namespace

juce::String codingHistoryLine (const OutputEncoding& encoding, double sampleRate, int numChannels)
{
    // Float samples have no algorithm of their own in the history's
    // vocabulary: PCM of 32 bits, and the text says which.
    const auto isFloat = encoding.bits == WordLength::float32;
    return "A=PCM,F=" + juce::String (juce::roundToInt (sampleRate))
           + ",W=" + juce::String (8 * bytesPerSample (encoding.bits)) + ",M=" + (numChannels == 1 ? "mono" : "stereo")
           + ",T=Quillfern render" + (isFloat ? " (32-bit float)" : "") + "\r\n";
}

juce::MemoryBlock withCodingHistoryLine (const juce::MemoryBlock& bext, const juce::String& line)
{
    if (bext.getSize() < bextFixedSize)
        return bext;

    auto end = bext.getSize();

    while (end > bextFixedSize && bext[end - 1] == 0)
        --end;

    juce::MemoryBlock result (bext.getData(), end);

    if (end > bextFixedSize && (end < bextFixedSize + 2 || bext[end - 2] != '\r' || bext[end - 1] != '\n'))
        result.append ("\r\n", 2);

    result.append (line.toRawUTF8(), line.getNumBytesAsUTF8());
    return result;
}

} // namespace quillfern::render
