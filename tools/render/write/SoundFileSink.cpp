#include "render/write/SoundFileSink.h"

#include "render/SoundFileOpening.h"
#include "render/read/ChunkReader.h"
#include "render/write/ChunkWriter.h"
#include "render/write/LargeWaveChunks.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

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

    // A WAV's or RF64's length counts the chunks placed before the audio and
    // those appended after it, so that libsndfile sizes the file (and chooses
    // between RIFF and RF64) with them; it takes its data size from where the
    // audio ends. libsndfile sizes a W64's or an AIFF's audio by the length,
    // so theirs is what it wrote, and the file's size is set after closing.
    static sf_count_t length (void* user)
    {
        const auto& io = of (user);
        return io.end + (io.countsChunks ? io.roomSize + io.appended : 0);
    }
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
    static constexpr juce::int64 headKept = 1 << 16;
    juce::MemoryBlock head { static_cast<size_t> (headKept) };
    juce::int64 position = 0, end = 0, appended = 0;
    bool countsChunks = false;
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

    io->file = openSoundFile (io->callbacks, SFM_WRITE, info, io.get()).file;

    if (io->file == nullptr)
        return "cannot write " + juce::String (channels) + " channels at " + juce::String (sampleRate) + " Hz as "
               + encodingName (encoding);

    if (encoding.container == Container::wav)
        sf_command (io->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    io->countsChunks = encoding.container == Container::wav || encoding.container == Container::rf64;

    // The peak chunk carries the time of writing: without it (or, where
    // libsndfile writes it anyway, without its time), the same render writes
    // the same bytes.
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
    setMetadataChunks ({}, std::move (chunks));
}

void SoundFileSink::setMetadataChunks (juce::MemoryBlock beforeAudio, juce::MemoryBlock afterAudio)
{
    if (io == nullptr)
        return;

    // libsndfile takes whatever follows a W64's audio for more audio, so a
    // W64's chunks all go before it; and it loses its way in an RF64 at a
    // chunk of odd size, as it does not skip the pad byte, so an RF64's go
    // after its audio, where it has found what it needs.
    if (encoding.container == Container::w64)
    {
        beforeAudio.append (afterAudio.getData(), afterAudio.getSize());
        afterAudio.reset();
    }
    else if (encoding.container == Container::rf64)
    {
        afterAudio.insert (beforeAudio.getData(), beforeAudio.getSize(), 0);
        beforeAudio.reset();
    }

    if (! beforeAudio.isEmpty())
    {
        // libsndfile rewrites its header before the first samples, with what
        // it has been told since opening (an RF64 that may fall back to a
        // WAV lays it out anew): it is written now, so that the room is left
        // where the audio will start.
        sf_command (io->file, SFC_UPDATE_HEADER_NOW, nullptr, 0);

        if (const auto at = audioChunkAt())
            io->leaveRoom (*at, static_cast<juce::int64> (beforeAudio.getSize()));
        else if (encoding.container != Container::w64)
            afterAudio.insert (beforeAudio.getData(), beforeAudio.getSize(), 0); // after it, then
        else
            beforeAudio.reset();
    }

    roomChunks = io->roomSize > 0 ? std::move (beforeAudio) : juce::MemoryBlock();
    appendedChunks = std::move (afterAudio);
    io->appended = static_cast<juce::int64> (appendedChunks.getSize());
}

std::optional<juce::int64> SoundFileSink::audioChunkAt() const
{
    // libsndfile waits where the audio starts, after a header that ends with
    // the audio chunk's own (and an AIFF's offset and block size). Its end
    // may lie further on: the header can shrink once written.
    const auto family = familyWritten();
    const auto& layout = layoutOf (family);
    const auto at = io->position - layout.headerSize() - (family == ChunkFamily::aiff ? 8 : 0);
    const auto id = layout.idWidth == 16 ? w64IdOf ("data") : std::array<unsigned char, 16> {};
    const auto* expected = layout.idWidth == 16 ? static_cast<const void*> (id.data()) : layout.audioId;

    if (at < layout.firstChunkAt || io->position > Io::headKept
        || std::memcmp (static_cast<const char*> (io->head.getData()) + at, expected,
                        static_cast<size_t> (layout.idWidth))
               != 0)
        return std::nullopt;

    return at;
}

bool SoundFileSink::clearPeakTime()
{
    // libsndfile writes the peak chunk into an RF64 whatever it is asked,
    // with the time of writing in it.
    juce::MemoryInputStream header (io->head.getData(), static_cast<size_t> (std::min (io->end, Io::headKept)), false);
    const auto map = readChunkMap (header);
    const auto* peak = map.has_value() ? map->find ("PEAK") : nullptr;
    const char zeros[4] {};

    return peak == nullptr || peak->size < 8 || peak->bodyAt + 8 > io->roomAt
           || (stream->setPosition (peak->bodyAt + 4) && stream->write (zeros, sizeof (zeros)));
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

    if (closed)
        closed = clearPeakTime();

    const auto family = familyWritten();
    const auto length = io->end + io->roomSize;

    if (closed && ! roomChunks.isEmpty())
        closed = placeChunks (*stream, family, io->roomAt, length, roomChunks);

    if (closed && ! appendedChunks.isEmpty())
        closed = appendChunks (*stream, family, length, appendedChunks);

    stream->flush();
    return closed;
}

} // namespace quillfern::render
