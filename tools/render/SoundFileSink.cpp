#include "SoundFileSink.h"

#include "ChunkWriter.h"
#include "LargeWaveChunks.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace quillfern::render
{

// The stream as libsndfile sees it: it writes, seeks back to fill in
// headers, and asks for the length written so far.
struct SoundFileSink::Io
{
    explicit Io (juce::OutputStream& s) : stream (s) {}

    ~Io() { close(); }

    // Finishes the headers; false if libsndfile could not.
    bool close()
    {
        if (file == nullptr)
            return true;

        const auto code = sf_close (file);
        file = nullptr;
        return code == SF_ERR_NO_ERROR;
    }

    static Io& of (void* user) { return *static_cast<Io*> (user); }

    // Counts what will be appended after closing, so that libsndfile sizes
    // the file (and chooses between RIFF and RF64) with it.
    static sf_count_t length (void* user) { return of (user).end + of (user).appended; }
    static sf_count_t tell (void* user) { return of (user).position; }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& io = of (user);
        const auto base = whence == SEEK_CUR ? io.position : whence == SEEK_END ? io.end : 0;
        io.position = std::max<juce::int64> (0, base + offset);
        io.stream.setPosition (io.physical (io.position));
        return io.position;
    }

    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto& io = of (user);

        if (count <= 0)
            return 0;

        // A write across the room left for chunks goes on after that room.
        const auto* bytes = static_cast<const char*> (data);
        const auto before = io.position < io.roomAt ? std::min<juce::int64> (count, io.roomAt - io.position) : 0;

        if (io.position < headKept)
            io.head.copyFrom (bytes, static_cast<size_t> (io.position),
                              static_cast<size_t> (std::min<juce::int64> (count, headKept - io.position)));

        if ((before > 0 && ! io.stream.write (bytes, static_cast<size_t> (before)))
            || (before < count
                && ! (io.stream.setPosition (io.physical (io.position + before))
                      && io.stream.write (bytes + before, static_cast<size_t> (count - before)))))
            return 0;

        io.position += count;
        io.end = std::max (io.end, io.position);
        return count;
    }

    // Leaves `size` bytes free at `at` (where libsndfile has written nothing
    // yet but the header that it rewrites on closing): what libsndfile
    // writes from there on lands after them.
    void leaveRoom (juce::int64 at, juce::int64 size)
    {
        roomAt = at;
        roomSize = size;
    }

    juce::int64 physical (juce::int64 logical) const { return logical >= roomAt ? logical + roomSize : logical; }

    // The first bytes libsndfile wrote, to find where its header ends.
    static constexpr juce::int64 headKept = 256;
    juce::MemoryBlock head { static_cast<size_t> (headKept) };
    juce::int64 position = 0, end = 0, appended = 0;
    juce::int64 roomAt = std::numeric_limits<juce::int64>::max(), roomSize = 0;

    juce::OutputStream& stream;
    SF_VIRTUAL_IO callbacks { length, seek, read, write, tell };
    SNDFILE* file = nullptr;
};

SoundFileSink::SoundFileSink (std::unique_ptr<juce::OutputStream> s) : stream (std::move (s))
{
}

SoundFileSink::~SoundFileSink() = default;

sf_private_tag* SoundFileSink::getHandle() const noexcept
{
    return io != nullptr ? io->file : nullptr;
}

juce::String SoundFileSink::open (double sampleRate, int channels, const OutputEncoding& wanted,
                                  juce::uint64 ditherSeed)
{
    io = std::make_unique<Io> (*stream);
    encoding = wanted;
    numChannels = channels;
    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = channels;
    info.format = soundFileFormatOf (encoding);

    // A WAV starts as RF64, which libsndfile writes as a plain WAV if it ends
    // under 4 GiB, with a JUNK chunk where the RF64 sizes would go.
    if (encoding.container == Container::wav)
        info.format = SF_FORMAT_RF64 | (info.format & SF_FORMAT_SUBMASK);

    {
        // As with reading: a failed open is told through one process-wide value.
        static std::mutex openingFile;
        const std::lock_guard lock (openingFile);
        io->file = sf_open_virtual (&io->callbacks, SFM_WRITE, &info, io.get());
    }

    if (io->file == nullptr)
        return "cannot write " + juce::String (channels) + " channels at " + juce::String (sampleRate) + " Hz as "
               + encodingName (encoding);

    if (encoding.container == Container::wav)
        sf_command (io->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    // The peak chunk carries the time of writing: without it, the same
    // render writes the same bytes.
    sf_command (io->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    if (encoding.bits != WordLength::float32)
        quantizer.emplace (8 * bytesPerSample (encoding.bits), channels, ditherSeed);

    return {};
}

bool SoundFileSink::write (juce::AudioBuffer<float>& block)
{
    const auto numFrames = block.getNumSamples();

    if (const auto most = mostFramesIn (encoding, numChannels); most.has_value() && framesWritten + numFrames > *most)
    {
        overLimit = sizeLimitText (encoding, numChannels);
        return false;
    }

    const auto needed = static_cast<size_t> (numChannels) * static_cast<size_t> (numFrames);
    sf_count_t written = 0;

    if (quantizer.has_value())
    {
        integers.resize (std::max (integers.size(), needed));
        quantizer->process (block, numFrames, integers.data());
        written = sf_writef_int (io->file, integers.data(), numFrames);
    }
    else
    {
        floats.resize (std::max (floats.size(), needed));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            for (int i = 0; i < numFrames; ++i)
                floats[static_cast<size_t> (i * numChannels + channel)] = samples[i];
        }

        written = sf_writef_float (io->file, floats.data(), numFrames);
    }

    framesWritten += std::max<sf_count_t> (0, written);
    return written == numFrames;
}

void SoundFileSink::setMetadataChunks (juce::MemoryBlock chunks)
{
    if (io == nullptr || chunks.isEmpty())
        return;

    // libsndfile takes whatever follows a W64's audio for more audio, so a
    // W64's chunks go before it, in room left where its header ends.
    if (encoding.container == Container::w64)
    {
        const auto dataChunk = io->end - 24;

        if (io->end > Io::headKept || ! isW64DataChunkAt (io->head, dataChunk))
            return;

        io->leaveRoom (dataChunk, static_cast<juce::int64> (chunks.getSize()));
    }
    else if (encoding.container != Container::aiff)
    {
        io->appended = static_cast<juce::int64> (chunks.getSize());
    }

    metadataChunks = std::move (chunks);
}

ChunkFamily SoundFileSink::familyWritten() const
{
    if (encoding.container == Container::aiff)
        return ChunkFamily::aiff;

    if (encoding.container == Container::w64)
        return ChunkFamily::w64;

    return io != nullptr && std::memcmp (io->head.getData(), "RF64", 4) == 0 ? ChunkFamily::rf64 : ChunkFamily::riff;
}

bool SoundFileSink::grewToRf64() const noexcept
{
    return io != nullptr && encoding.container == Container::wav && std::memcmp (io->head.getData(), "RF64", 4) == 0;
}

bool SoundFileSink::close()
{
    if (io == nullptr || io->file == nullptr)
        return true;

    // Closing writes the headers, so a full disk shows up here.
    auto closed = io->close();

    if (closed && ! metadataChunks.isEmpty())
        closed = encoding.container == Container::w64
                     ? placeChunks (*stream, ChunkFamily::w64, io->roomAt, io->end + io->roomSize, metadataChunks)
                     : appendChunks (*stream, familyWritten(), io->end, metadataChunks);

    stream->flush();
    return closed;
}

} // namespace quillfern::render
