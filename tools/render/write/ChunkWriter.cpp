#include "render/write/ChunkWriter.h"

namespace quillfern::render
{

namespace
{
    void writeNumber (juce::MemoryOutputStream& out, juce::uint64 value, int width, bool bigEndian)
    {
        for (int i = 0; i < width; ++i)
            out.writeByte (static_cast<char> ((value >> (8 * (bigEndian ? width - 1 - i : i))) & 0xff));
    }

    juce::int64 alignUp (juce::int64 at, int alignment)
    {
        return (at + alignment - 1) / alignment * alignment;
    }

    void frame (juce::MemoryOutputStream& out, const ChunkLayout& layout, const void* id, const juce::MemoryBlock& body)
    {
        const auto size = static_cast<juce::uint64> (body.getSize());
        out.write (id, static_cast<size_t> (layout.idWidth));
        writeNumber (out, layout.sizeCountsHeader ? size + static_cast<juce::uint64> (layout.headerSize()) : size,
                     layout.sizeWidth, layout.bigEndian);
        out.write (body.getData(), body.getSize());
        const auto end = static_cast<juce::int64> (body.getSize());
        out.writeRepeatedByte (0, static_cast<size_t> (alignUp (end, layout.alignment) - end));
    }
} // namespace

void writeChunk (juce::MemoryOutputStream& out, ChunkFamily family, const char* id, const juce::MemoryBlock& body)
{
    if (layoutOf (family).idWidth == 16)
        writeChunk (out, family, w64IdOf (id), body);
    else
        frame (out, layoutOf (family), id, body);
}

void writeChunk (juce::MemoryOutputStream& out, ChunkFamily family, const std::array<unsigned char, 16>& rawId,
                 const juce::MemoryBlock& body)
{
    frame (out, layoutOf (family), rawId.data(), body);
}

bool setFileSize (juce::OutputStream& stream, ChunkFamily family, juce::int64 fileLength)
{
    const auto& layout = layoutOf (family);
    const auto size = fileLength - layout.fileSizeLeavesOut;

    if (size < 0 || (layout.fileSizeWidth == 4 && size > 0xffffffffLL))
        return false;

    juce::MemoryOutputStream bytes;
    writeNumber (bytes, static_cast<juce::uint64> (size), layout.fileSizeWidth, layout.bigEndian);
    return stream.setPosition (layout.fileSizeAt) && stream.write (bytes.getData(), bytes.getDataSize());
}

bool appendChunks (juce::OutputStream& stream, ChunkFamily family, juce::int64 length, const juce::MemoryBlock& chunks)
{
    const auto& layout = layoutOf (family);
    const auto start = alignUp (length, layout.alignment);
    const auto end = start + static_cast<juce::int64> (chunks.getSize());

    if (length < layout.firstChunkAt || (layout.fileSizeWidth == 4 && end - layout.fileSizeLeavesOut > 0xffffffffLL))
        return false;

    juce::MemoryOutputStream padding;
    padding.writeRepeatedByte (0, static_cast<size_t> (start - length));

    return stream.setPosition (length) && stream.write (padding.getData(), padding.getDataSize())
           && stream.write (chunks.getData(), chunks.getSize()) && setFileSize (stream, family, end);
}

bool placeChunks (juce::OutputStream& stream, ChunkFamily family, juce::int64 at, juce::int64 fileLength,
                  const juce::MemoryBlock& chunks)
{
    return at >= layoutOf (family).firstChunkAt && stream.setPosition (at)
           && stream.write (chunks.getData(), chunks.getSize()) && setFileSize (stream, family, fileLength);
}

} // namespace quillfern::render
