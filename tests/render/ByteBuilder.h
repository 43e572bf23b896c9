/*
 * Appends bytes to one growing block, where each appending call returns the same object, so a test
 * spells a file as one chain in the order its bytes lie. Sizes and pad bytes are not worked out or
 * checked: the caller writes them, which lets a test spell headers that contradict what follows.
 */
#pragma once

#include "render/read/ChunkLayout.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace quillfern::render::testing
{

// A file spelled out byte by byte.
class Bytes
{
public:
    Bytes& text (const char* characters)
    {
        data.append (characters, std::strlen (characters));
        return *this;
    }

    Bytes& id (const char* four)
    {
        // Takes exactly four bytes and no terminator, so a shorter identifier must be padded with
        // spaces, as in "fmt ".
        data.append (four, 4);
        return *this;
    }

    Bytes& w64 (const char* four)
    {
        data.append (w64IdOf (four).data(), 16);
        return *this;
    }

    // A W64's own header: its riff GUID (not of the chunks' form) and size, then its wave GUID.
    Bytes& w64Header()
    {
        const unsigned char riff[16] = { 'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                         0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
        data.append (riff, sizeof (riff));
        // The size is written as 0. The header takes 16 + 8 + 16 = 40 bytes, so the first chunk
        // starts at 40.
        return le64 (0).w64 ("wave");
    }

    Bytes& be16 (int value) { return number (static_cast<juce::uint64> (value), 2, true); }
    Bytes& le16 (int value) { return number (static_cast<juce::uint64> (value), 2, false); }
    Bytes& le32 (juce::uint32 value) { return number (value, 4, false); }
    Bytes& be32 (juce::uint32 value) { return number (value, 4, true); }
    Bytes& le64 (juce::uint64 value) { return number (value, 8, false); }

    Bytes& fill (size_t count, char value = 0x11)
    {
        const std::string run (count, value);
        data.append (run.data(), count);
        return *this;
    }

    // A 16-bit stereo PCM format chunk at 48 kHz.
    Bytes& fmt() { return id ("fmt ").le32 (16).le16 (1).le16 (2).le32 (48000).le32 (192000).le16 (4).le16 (16); }

    Bytes& bytes (const juce::MemoryBlock& block)
    {
        data.append (block.getData(), block.getSize());
        return *this;
    }

    size_t size() const { return data.getSize(); }

    // A copy, so it outlives a builder that was only a temporary.
    juce::MemoryBlock block() const { return data; }

private:
    Bytes& number (juce::uint64 value, int width, bool bigEndian)
    {
        for (int i = 0; i < width; ++i)
        {
            // Big-endian starts from the top byte: 0x0102 at width 2 shifts by 8, then 0, and
            // gives 01 02; little-endian gives 02 01.
            const auto byte = static_cast<char> ((value >> (8 * (bigEndian ? width - 1 - i : i))) & 0xff);
            data.append (&byte, 1);
        }

        return *this;
    }

    juce::MemoryBlock data;
};

} // namespace quillfern::render::testing
