#include "AudioInput.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

namespace quillfern::render
{

// The stream and libsndfile's handle on it, closed in that order.
struct AudioInput::Source
{
    explicit Source (std::unique_ptr<juce::InputStream> s) : stream (std::move (s)) {}

    ~Source()
    {
        if (file != nullptr)
            sf_close (file);
    }

    static juce::InputStream& streamOf (void* user) { return *static_cast<Source*> (user)->stream; }

    static sf_count_t length (void* user) { return streamOf (user).getTotalLength(); }
    static sf_count_t tell (void* user) { return streamOf (user).getPosition(); }
    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& s = streamOf (user);
        const auto base = whence == SEEK_CUR ? s.getPosition() : whence == SEEK_END ? s.getTotalLength() : 0;
        s.setPosition (juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, s.getTotalLength()), base + offset));
        return s.getPosition();
    }

    static sf_count_t read (void* destination, sf_count_t count, void* user)
    {
        auto& source = *static_cast<Source*> (user);
        auto& s = *source.stream;
        const auto start = s.getPosition();
        sf_count_t done = 0;

        // InputStream::read takes an int; libsndfile may ask for more.
        while (done < count)
        {
            const auto chunk = static_cast<int> (std::min<sf_count_t> (count - done, 1 << 30));
            const auto got = s.read (static_cast<char*> (destination) + done, chunk);

            if (got <= 0)
                break;

            done += got;
        }

        source.patch (static_cast<char*> (destination), start, done);
        return done;
    }

    // Shows libsndfile `replacement`, little-endian, in place of the 4 bytes at `at`.
    void replaceBytes (juce::int64 at, juce::uint32 replacement)
    {
        patchedAt = at;

        for (int i = 0; i < 4; ++i)
            patchedBytes[i] = static_cast<char> ((replacement >> (8 * i)) & 0xff);
    }

    void patch (char* bytes, juce::int64 start, juce::int64 length) const
    {
        for (int i = 0; i < 4 && patchedAt >= 0; ++i)
            if (const auto at = patchedAt + i - start; at >= 0 && at < length)
                bytes[at] = patchedBytes[i];
    }

    std::unique_ptr<juce::InputStream> stream;
    juce::int64 patchedAt = -1;
    char patchedBytes[4] {};
    SF_VIRTUAL_IO io { length, seek, read, write, tell };
    SNDFILE* file = nullptr;
};

namespace
{
    bool isReadableFormat (int major)
    {
        switch (major)
        {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
        case SF_FORMAT_FLAC:
        case SF_FORMAT_OGG:
        case SF_FORMAT_MPEG:
            return true;
        default:
            return false;
        }
    }

    bool storesFramesAsIs (int major)
    {
        return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF || major == SF_FORMAT_W64
               || major == SF_FORMAT_RF64;
    }

    int bytesPerSample (int subtype)
    {
        switch (subtype)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0; // compressed: no fixed size
        }
    }

    // The size a chunk's header gives, which libsndfile reports even where
    // the file is shorter.
    SF_CHUNK_ITERATOR* findChunk (SNDFILE* file, const char* id)
    {
        SF_CHUNK_INFO wanted {};
        std::strncpy (wanted.id, id, sizeof (wanted.id) - 1);
        wanted.id_size = static_cast<unsigned> (std::strlen (wanted.id));
        return sf_get_chunk_iterator (file, &wanted);
    }

    // The first bytes of a chunk's contents; nothing if it holds fewer.
    std::vector<char> chunkData (SNDFILE* file, const char* id, unsigned numBytes)
    {
        auto* iterator = findChunk (file, id);
        SF_CHUNK_INFO found {};

        if (iterator == nullptr || sf_get_chunk_size (iterator, &found) != SF_ERR_NO_ERROR || found.datalen < numBytes)
            return {};

        // libsndfile reads as much as the buffer holds, however large the chunk.
        std::vector<char> bytes (numBytes);
        found.data = bytes.data();
        found.datalen = numBytes;

        if (sf_get_chunk_data (iterator, &found) != SF_ERR_NO_ERROR)
            return {};

        return bytes;
    }

    std::optional<juce::int64> chunkSize (SNDFILE* file, const char* id)
    {
        auto* iterator = findChunk (file, id);

        if (iterator == nullptr)
            return std::nullopt;

        SF_CHUNK_INFO found {};

        if (sf_get_chunk_size (iterator, &found) != SF_ERR_NO_ERROR)
            return std::nullopt;

        return static_cast<juce::int64> (found.datalen);
    }

    // The sample rate an AIFF's header gives, as written there (an 80-bit
    // extended number, which libsndfile turns into a whole number however
    // far out of range it is); nothing if the header has no room for it.
    std::optional<long double> aiffHeaderRate (SNDFILE* file)
    {
        const auto comm = chunkData (file, "COMM", 18);

        if (comm.size() < 18)
            return std::nullopt;

        const auto* rate = reinterpret_cast<const unsigned char*> (comm.data()) + 8;
        const auto exponent = ((rate[0] & 0x7f) << 8) | rate[1];
        std::uint64_t mantissa = 0;

        for (int i = 2; i < 10; ++i)
            mantissa = (mantissa << 8) | rate[i];

        if (exponent == 0x7fff)
            return std::numeric_limits<long double>::quiet_NaN();

        const auto value = std::ldexp (static_cast<long double> (mantissa), exponent - 16383 - 63);
        return (rate[0] & 0x80) != 0 ? -value : value;
    }

    // Frames the header promises, where that can be told apart from what the
    // decoder finds. libsndfile shortens a WAV or AIFF data chunk to the file
    // it sits in, so the promise is read from the chunk's own size.
    std::optional<juce::int64> declaredFramesOf (SNDFILE* file, const SF_INFO& info, int bytesPerFrame)
    {
        const auto major = info.format & SF_FORMAT_TYPEMASK;

        // A FLAC stream that does not know its length reports the largest count there is.
        if (major == SF_FORMAT_FLAC)
            return info.frames > 0 && info.frames < SF_COUNT_MAX ? std::optional<juce::int64> (info.frames)
                                                                 : std::nullopt;

        if (bytesPerFrame <= 0)
            return std::nullopt;

        if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX)
        {
            const auto size = chunkSize (file, "data");

            // 0 and 0xFFFFFFFF are what recorders leave when they never got
            // to write the length: the data runs to the end of the file.
            if (! size.has_value() || *size == 0 || *size == 0xFFFFFFFF)
                return std::nullopt;

            return *size / bytesPerFrame;
        }

        if (major == SF_FORMAT_RF64)
        {
            // The 64-bit sizes live in the ds64 chunk: RIFF size, then data size.
            const auto bytes = chunkData (file, "ds64", 16);

            if (bytes.size() < 16)
                return std::nullopt;

            const auto size = juce::ByteOrder::littleEndianInt64 (bytes.data() + 8);
            return size > 0 ? std::optional<juce::int64> (
                       static_cast<juce::int64> (size / static_cast<juce::uint64> (bytesPerFrame)))
                            : std::nullopt;
        }

        if (major == SF_FORMAT_AIFF)
        {
            // The sound data chunk starts with an offset and a block size;
            // the frames start that offset after them.
            const auto size = chunkSize (file, "SSND");
            const auto start = chunkData (file, "SSND", 8);

            if (! size.has_value() || start.size() < 8)
                return std::nullopt;

            const auto offset = static_cast<juce::int64> (juce::ByteOrder::bigEndianInt (start.data()));

            if (*size < 8 + offset)
                return std::nullopt;

            return (*size - 8 - offset) / bytesPerFrame;
        }

        return std::nullopt;
    }

    // Where the length of a WAV file's data chunk is stored, if it says 0 and
    // yet bytes follow: a recorder that stopped before it could fill in the
    // length leaves 0 there, as others leave 0xFFFFFFFF. Looked for in the
    // first chunks only; the stream is left where it was.
    std::optional<juce::int64> unwrittenDataLength (juce::InputStream& stream)
    {
        constexpr int mostChunks = 64;
        const auto start = stream.getPosition();
        const auto length = stream.getTotalLength();
        std::optional<juce::int64> found;
        char header[12] {};

        if (stream.setPosition (0) && stream.read (header, 12) == 12 && std::memcmp (header, "RIFF", 4) == 0
            && std::memcmp (header + 8, "WAVE", 4) == 0)
        {
            for (int chunk = 0; chunk < mostChunks; ++chunk)
            {
                const auto position = stream.getPosition();
                char id[8] {};

                if (stream.read (id, 8) != 8)
                    break;

                const auto size = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (id + 4));

                if (std::memcmp (id, "data", 4) == 0)
                {
                    if (size == 0 && length > position + 8)
                        found = position + 4;

                    break;
                }

                if (! stream.setPosition (position + 8 + size + (size & 1)))
                    break;
            }
        }

        stream.setPosition (start);
        return found;
    }

    juce::String oneLine (const char* text)
    {
        return juce::String (text).replaceCharacters ("\r\n", "  ").trim();
    }
} // namespace

AudioInput::~AudioInput() = default;

sf_private_tag* AudioInput::getHandle() const noexcept
{
    return source != nullptr ? source->file : nullptr;
}

std::unique_ptr<AudioInput> AudioInput::open (std::unique_ptr<juce::InputStream> stream, juce::String& error)
{
    if (stream == nullptr)
    {
        error = "cannot open it";
        return nullptr;
    }

    std::unique_ptr<AudioInput> input (new AudioInput());
    input->source = std::make_unique<Source> (std::move (stream));
    auto& source = *input->source;

    // libsndfile takes a data length of 0 at its word and reads nothing, but
    // reads a length of 0xFFFFFFFF as "to the end of the file": it is shown
    // that instead, so that such a file renders what it holds.
    if (const auto field = unwrittenDataLength (*source.stream))
        source.replaceBytes (*field, 0xFFFFFFFF);
    SF_INFO info {};
    int code = SF_ERR_NO_ERROR;

    {
        // A failed open is told through one process-wide error value, so
        // files opened on several threads at once take turns at it.
        static std::mutex openingFile;
        const std::lock_guard lock (openingFile);
        source.file = sf_open_virtual (&source.io, SFM_READ, &info, &source);
        code = source.file == nullptr ? sf_error (nullptr) : SF_ERR_NO_ERROR;
    }

    if (source.file == nullptr)
    {
        error = code == SF_ERR_UNRECOGNISED_FORMAT
                    ? juce::String ("not a WAV, AIFF, FLAC, Ogg or MP3 file")
                    : "the decoder refuses it (" + oneLine (sf_error_number (code)) + ")";
        return nullptr;
    }

    const auto major = info.format & SF_FORMAT_TYPEMASK;

    if (! isReadableFormat (major))
    {
        error = "not a WAV, AIFF, FLAC, Ogg or MP3 file";
        return nullptr;
    }

    if (info.channels <= 0 || info.samplerate <= 0)
    {
        error = info.samplerate <= 0 ? "its sample rate is 0" : "it has no channels";
        return nullptr;
    }

    // A rate of 0, not a number, or one libsndfile cannot hold is a corrupt
    // header, not a file to render at whatever libsndfile made of it. (Old
    // rates with a fraction, 22254.545 Hz, are read as the whole number.)
    if (major == SF_FORMAT_AIFF)
    {
        const auto written = aiffHeaderRate (source.file);

        if (written.has_value()
            && ! (*written >= 1.0L && std::fabs (*written - static_cast<long double> (info.samplerate)) < 1.0L))
        {
            error = "its header is corrupt: a sample rate of " + juce::String (static_cast<double> (*written))
                    + " Hz, which no reader takes";
            return nullptr;
        }
    }

    input->numChannels = info.channels;
    input->format = info.format;
    input->sampleRate = static_cast<double> (info.samplerate);
    input->reportedFrames = std::max<sf_count_t> (info.frames, 0);

    if (storesFramesAsIs (major))
        input->bytesPerFrame = bytesPerSample (info.format & SF_FORMAT_SUBMASK) * info.channels;

    input->declaredFrames = declaredFramesOf (source.file, info, input->bytesPerFrame);
    return input;
}

juce::int64 AudioInput::getExpectedFrames() const noexcept
{
    if (declaredFrames.has_value())
        return *declaredFrames;

    // A stream whose end cannot be found reports the largest count there is.
    constexpr juce::int64 implausible = juce::int64 (1) << 40;
    return reportedFrames < implausible ? reportedFrames : 0;
}

int AudioInput::read (juce::AudioBuffer<float>& block, int maxFrames)
{
    maxFrames = std::min (maxFrames, block.getNumSamples());

    if (maxFrames <= 0 || decoderFailed || block.getNumChannels() < numChannels)
        return 0;

    const auto needed = static_cast<size_t> (maxFrames) * static_cast<size_t> (numChannels);

    if (interleaved.size() < needed)
        interleaved.resize (needed);

    const auto got = static_cast<int> (
        juce::jlimit<sf_count_t> (0, maxFrames, sf_readf_float (source->file, interleaved.data(), maxFrames)));

    if (got < maxFrames)
    {
        if (const auto code = sf_error (source->file); code != SF_ERR_NO_ERROR)
        {
            decoderFailed = true;
            decoderError = oneLine (sf_strerror (source->file));
        }
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = block.getWritePointer (channel);

        for (int i = 0; i < got; ++i)
            destination[i] = interleaved[static_cast<size_t> (i * numChannels + channel)];
    }

    framesRead += got;
    return got;
}

juce::Result AudioInput::finish() const
{
    if (declaredFrames.has_value() && framesRead < *declaredFrames)
        return juce::Result::fail ("its data ends early: the header promises " + juce::String (*declaredFrames)
                                   + " frames, the file holds " + juce::String (framesRead));

    if (decoderFailed || sf_error (source->file) != SF_ERR_NO_ERROR)
        return juce::Result::fail ("the decoder rejects its data after " + juce::String (framesRead) + " frames ("
                                   + (decoderFailed ? decoderError : oneLine (sf_strerror (source->file))) + ")");

    return juce::Result::ok();
}

} // namespace quillfern::render
