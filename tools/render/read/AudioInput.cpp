#include "render/read/AudioInput.h"

#include "render/SoundFileOpening.h"
#include "render/read/ChunkReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

    // Shows libsndfile `replacement` in place of the 4 bytes at `at`.
    void replaceBytes (juce::int64 at, const char* replacement)
    {
        Patch p { at, {} };
        std::memcpy (p.bytes, replacement, 4);
        patches.push_back (p);
    }

    void patch (char* bytes, juce::int64 start, juce::int64 length) const
    {
        for (const auto& p : patches)
            for (int i = 0; i < 4; ++i)
                if (const auto at = p.at + i - start; at >= 0 && at < length)
                    bytes[at] = p.bytes[i];
    }

    struct Patch
    {
        juce::int64 at;
        char bytes[4];
    };

    std::unique_ptr<juce::InputStream> stream;
    std::vector<Patch> patches;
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

    // The sample rate an AIFF's header gives, as written there (an 80-bit
    // extended number, which libsndfile turns into a whole number however
    // far out of range it is); nothing if the header has no room for it.
    std::optional<long double> aiffHeaderRate (const std::optional<ChunkMap>& map, juce::InputStream& stream)
    {
        const auto* comm = map.has_value() ? map->find ("COMM") : nullptr;
        const auto bytes = comm != nullptr && comm->size >= 18 ? readBytes (stream, comm->bodyAt + 8, 10)
                                                               : std::optional<juce::MemoryBlock>();

        if (! bytes.has_value())
            return std::nullopt;

        const auto* rate = static_cast<const unsigned char*> (bytes->getData());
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
    // decoder finds: libsndfile shortens a data chunk to the file it sits in,
    // so the promise is read from the chunk's own size.
    std::optional<juce::int64> declaredFramesOf (const std::optional<ChunkMap>& map, juce::InputStream& stream,
                                                 const SF_INFO& info, int bytesPerFrame)
    {
        // A FLAC stream that does not know its length reports the largest count there is.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
            return info.frames > 0 && info.frames < SF_COUNT_MAX ? std::optional<juce::int64> (info.frames)
                                                                 : std::nullopt;

        const auto* audio = map.has_value() ? map->audio() : nullptr;

        if (bytesPerFrame <= 0 || audio == nullptr || audio->lengthUnwritten)
            return std::nullopt;

        auto bytes = audio->declared;

        if (map->family == ChunkFamily::aiff)
        {
            // The sound data chunk starts with an offset and a block size;
            // the frames start that offset after them.
            const auto start = readBytes (stream, audio->bodyAt, 8);

            if (! start.has_value())
                return std::nullopt;

            const auto offset = juce::ByteOrder::bigEndianInt (start->getData());

            if (bytes < 8u + offset)
                return std::nullopt;

            bytes -= 8u + offset;
        }

        return static_cast<juce::int64> (bytes / static_cast<juce::uint64> (bytesPerFrame));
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

    const auto map = readChunkMap (*source.stream);

    if (map.has_value())
    {
        const auto& layout = map->layout();

        if (const auto audioChunks = map->count (layout.audioId); audioChunks > 1)
        {
            error = "it has " + juce::String (audioChunks) + " '" + layout.audioId + "' chunks; a " + layout.name
                    + " holds its audio in one";
            return nullptr;
        }

        // libsndfile takes a data length of 0 at its word and reads nothing,
        // but reads a length of 0xFFFFFFFF as "to the end of the file": it is
        // shown that instead, so that such a file renders what it holds.
        if (const auto* audio = map->audio(); audio != nullptr && audio->lengthUnwritten)
            source.replaceBytes (audio->at + 4, "\xff\xff\xff\xff");

        // A BW64 is an RF64 by another name, which libsndfile does not know.
        if (const auto magic = readBytes (*source.stream, 0, 4);
            magic.has_value() && std::memcmp (magic->getData(), "BW64", 4) == 0)
            source.replaceBytes (0, "RF64");

        source.stream->setPosition (0);
    }

    SF_INFO info {};
    const auto opened = openSoundFile (source.io, SFM_READ, info, &source);
    source.file = opened.file;
    const auto code = opened.error;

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
        const auto position = source.stream->getPosition();
        const auto written = aiffHeaderRate (map, *source.stream);
        source.stream->setPosition (position);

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

    // Read beside libsndfile, which goes on from where it left the stream.
    const auto position = source.stream->getPosition();
    input->declaredFrames = declaredFramesOf (map, *source.stream, info, input->bytesPerFrame);
    source.stream->setPosition (position);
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
