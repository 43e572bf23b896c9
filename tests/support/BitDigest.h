#pragma once

// A 64-bit FNV-1a digest of values' exact bytes, so that a test can pin a
// long run of output bit for bit in one number: -0 and +0, or two NaNs with
// different payloads, digest differently.

#include <cstdint>
#include <cstring>

namespace quillfern::test
{

class BitDigest
{
public:
    template <typename Value>
    void add (Value v) noexcept
    {
        unsigned char bytes[sizeof (Value)];
        std::memcpy (bytes, &v, sizeof bytes);
        for (const auto b : bytes)
            value = (value ^ b) * 0x100000001b3u;
    }

    template <typename Value>
    void add (const Value* values, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            add (values[i]);
    }

    std::uint64_t value = 0xcbf29ce484222325u;
};

} // namespace quillfern::test
