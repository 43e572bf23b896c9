#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quillfern::render::testing
{

// What was written where, keeping everything but long runs of silence, so
// that a file past 4 GiB is written and read back without the disk.
struct SparseImage
{
    std::vector<std::pair<juce::int64, juce::MemoryBlock>> kept; // in the order written
    juce::int64 length = 0;

    // The bytes at `at`, with zeros where nothing was kept.
    void read (juce::int64 at, char* target, juce::int64 size) const;
    juce::MemoryBlock bytesAt (juce::int64 at, juce::int64 size) const;
    juce::uint64 le64At (juce::int64 at) const;
    juce::String idAt (juce::int64 at) const;
};

class SparseWriter final : public juce::OutputStream
{
public:
    explicit SparseWriter (SparseImage& i) : image (i) {}

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t size) override;

private:
    SparseImage& image;
    juce::int64 position = 0;
};

class SparseReader final : public juce::InputStream
{
public:
    explicit SparseReader (const SparseImage& i) : image (i) {}

    juce::int64 getTotalLength() override { return image.length; }
    bool isExhausted() override { return position >= image.length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* target, int maxBytes) override;

private:
    const SparseImage& image;
    juce::int64 position = 0;
};

} // namespace quillfern::render::testing
