/*
 * One table ties each container to its command-line name, display name, libsndfile code and
 * extensions, and the parsers, name lookups and messages read from it. The parsers fill a
 * FormatRequest, which resolveEncoding combines with the input's format code and the container the
 * output's name says. The outcome is an encoding its container can hold, or a one-line error. Size
 * limits and the libsndfile code are then worked out from that encoding.
 */
#include "render/write/OutputFormat.h"

#include <sndfile.h>

namespace quillfern::render
{

namespace
{
    struct ContainerInfo
    {
        Container container;
        const char* option;           // its name on the command line
        const char* name;             // its name in messages
        int code;                     // libsndfile's major format
        juce::StringArray extensions; // the first is the one outputs are given
    };

    // Rows stand in the order of the Container enum, because infoOf() indexes by the enum's value;
    // a container added to one must be added at the same position in the other.
    const ContainerInfo containers[] = {
        { Container::wav, "wav", "WAV", SF_FORMAT_WAV, { "wav", "wave", "bwf" } },
        { Container::aiff, "aiff", "AIFF", SF_FORMAT_AIFF, { "aiff", "aif", "aifc" } },
        { Container::flac, "flac", "FLAC", SF_FORMAT_FLAC, { "flac" } },
        { Container::w64, "w64", "W64", SF_FORMAT_W64, { "w64" } },
        { Container::rf64, "rf64", "RF64", SF_FORMAT_RF64, { "rf64" } },
    };

    const ContainerInfo& infoOf (Container container)
    {
        return containers[static_cast<int> (container)];
    }

    // The container libsndfile says a file is in, if the renderer writes it.
    std::optional<Container> containerOfInput (int format)
    {
        auto major = format & SF_FORMAT_TYPEMASK;

        // WAVEX is WAV with an extended header and has a major code of its own, so without this
        // step such an input would count as a format the renderer cannot write.
        if (major == SF_FORMAT_WAVEX)
            major = SF_FORMAT_WAV;

        for (const auto& info : containers)
            if (info.code == major)
                return info.container;

        return std::nullopt;
    }

    // Names an input only for the refusal in resolveEncoding, once containerOfInput has found no
    // match. Opus shares Ogg's major code, so the subtype has to tell the two apart.
    juce::String inputFormatName (int format)
    {
        switch (format & SF_FORMAT_TYPEMASK)
        {
        case SF_FORMAT_OGG:
            return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "Opus" : "Ogg Vorbis";
        case SF_FORMAT_MPEG:
            return "MP3";
        default:
            return "a format the renderer does not write";
        }
    }

    bool holdsFloat (Container container)
    {
        return container != Container::flac;
    }

    // The word length closest to the input's own: 8-bit and companded
    // samples widen to 16 bits, doubles narrow to float, and samples that
    // were never stored as whole numbers (lossy streams) stay float where
    // the container holds it.
    // The input's samples that --bits same cannot keep as they are, by name.
    juce::String unkeptWordLength (int format)
    {
        // Looks at the subtype alone. The names match the cases where wordLengthOfInput widens or
        // narrows; lossy streams fall to the default and get no name.
        switch (format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return "8-bit";
        case SF_FORMAT_ULAW:
            return juce::String::fromUTF8 ("\xc2\xb5-law");
        case SF_FORMAT_ALAW:
            return "A-law";
        case SF_FORMAT_DOUBLE:
            return "64-bit float";
        default:
            return {};
        }
    }

    // The container matters only for subtypes not listed: an MP3 becomes 32-bit float in a WAV but
    // 24-bit in a FLAC. A float input is float32 even for FLAC, which resolveEncoding then refuses
    // rather than reducing it silently.
    WordLength wordLengthOfInput (int format, Container container)
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_PCM_16:
            return WordLength::pcm16;
        case SF_FORMAT_PCM_24:
            return WordLength::pcm24;
        case SF_FORMAT_PCM_32:
            return WordLength::pcm32;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return WordLength::float32;
        default:
            return holdsFloat (container) ? WordLength::float32 : WordLength::pcm24;
        }
    }
} // namespace

bool parseContainerName (const juce::String& text, FormatRequest& request)
{
    if (text == "same")
    {
        // Cleared because resolveEncoding looks at the container first: a value left from an
        // earlier parse would win over "same". The named case below clears the flag in turn, so
        // the later call decides.
        request.container.reset();
        request.sameContainer = true;
        return true;
    }

    // Each container's other names ("aif", "aifc", "wave") are taken too.
    for (const auto& info : containers)
    {
        // The match is case-sensitive, unlike containerNamedBy: "bwf" gives WAV, "WAV" is refused.
        // On refusal the request stays as it was.
        if (text == info.option || info.extensions.contains (text))
        {
            request.container = info.container;
            request.sameContainer = false;
            return true;
        }
    }

    return false;
}

bool parseWordLengthName (const juce::String& text, FormatRequest& request)
{
    const std::pair<const char*, WordLength> names[] = {
        { "16", WordLength::pcm16 },
        { "24", WordLength::pcm24 },
        { "32", WordLength::pcm32 },
        { "float", WordLength::float32 },
    };

    if (text == "same")
    {
        // Works as in parseContainerName: the value and the flag are never both left set.
        request.bits.reset();
        request.sameBits = true;
        return true;
    }

    for (const auto& [name, bits] : names)
    {
        if (text == name)
        {
            request.bits = bits;
            request.sameBits = false;
            return true;
        }
    }

    return false;
}

juce::String containerName (Container container)
{
    return infoOf (container).name;
}

juce::String wordLengthName (WordLength bits)
{
    switch (bits)
    {
    case WordLength::pcm16:
        return "16-bit";
    case WordLength::pcm24:
        return "24-bit";
    case WordLength::pcm32:
        return "32-bit";
    case WordLength::float32:
        return "32-bit float";
    }

    return {};
}

juce::String encodingName (const OutputEncoding& encoding)
{
    return wordLengthName (encoding.bits) + " " + containerName (encoding.container);
}

juce::String extensionOf (Container container)
{
    return infoOf (container).extensions[0];
}

std::optional<Container> containerNamedBy (const juce::File& file)
{
    // JUCE returns the extension with its dot, while the table holds it without. A name with no
    // extension gives an empty string, which matches no row.
    const auto extension = file.getFileExtension().trimCharactersAtStart (".");

    for (const auto& info : containers)
        if (info.extensions.contains (extension, true))
            return info.container;

    return std::nullopt;
}

juce::String writableExtensionList()
{
    juce::StringArray all;

    for (const auto& info : containers)
        all.addArray (info.extensions);

    // The separator supplies the dot of each extension but the first, hence the one in front.
    return "." + all.joinIntoString (", .");
}

juce::String whyCannotHold (Container container, WordLength bits)
{
    // FLAC is the one container with a restriction here; the wording is completed by the callers,
    // such as resolveEncoding with its advice on --bits.
    if (container == Container::flac && (bits == WordLength::pcm32 || bits == WordLength::float32))
        return "FLAC holds 16 or 24 bits, not " + wordLengthName (bits) + " samples";

    return {};
}

int bytesPerSample (WordLength bits)
{
    // 32-bit whole numbers and 32-bit floats both take 4.
    return bits == WordLength::pcm16 ? 2 : bits == WordLength::pcm24 ? 3 : 4;
}

std::optional<juce::int64> mostFramesIn (const OutputEncoding& encoding, int numChannels)
{
    // Room kept for the header and the chunks beside the audio.
    constexpr juce::int64 mostAiffAudioBytes = 0xffffffffLL - (1 << 20);

    // The channel check also keeps the division below from dividing by zero.
    if (encoding.container != Container::aiff || numChannels <= 0)
        return std::nullopt;

    // Rounds down to whole frames. For 24-bit stereo, 4293918719 bytes at 3 * 2 = 6 a frame give
    // 715653119 frames.
    return mostAiffAudioBytes / (bytesPerSample (encoding.bits) * numChannels);
}

juce::String sizeLimitText (const OutputEncoding& encoding, int numChannels)
{
    const auto most = mostFramesIn (encoding, numChannels);

    if (! most.has_value())
        return {};

    return containerName (encoding.container) + " holds at most 4 GiB of audio: " + juce::String (*most) + " frames of "
           + wordLengthName (encoding.bits) + " "
           + (numChannels == 1   ? juce::String ("mono")
              : numChannels == 2 ? juce::String ("stereo")
                                 : juce::String (numChannels) + "-channel audio");
}

juce::String whyTooLong (const OutputEncoding& encoding, int numChannels, juce::int64 frames)
{
    const auto most = mostFramesIn (encoding, numChannels);

    // Exactly the limit still fits; one frame more is refused.
    if (! most.has_value() || frames <= *most)
        return {};

    return sizeLimitText (encoding, numChannels) + ", and this input has " + juce::String (frames)
           + " (choose --format rf64 or w64)";
}

int soundFileFormatOf (const OutputEncoding& encoding)
{
    const auto subtype = encoding.bits == WordLength::pcm16   ? SF_FORMAT_PCM_16
                         : encoding.bits == WordLength::pcm24 ? SF_FORMAT_PCM_24
                         : encoding.bits == WordLength::pcm32 ? SF_FORMAT_PCM_32
                                                              : SF_FORMAT_FLOAT;
    // libsndfile keeps the container and the sample format in separate bits of one code, so OR
    // joins them.
    return infoOf (encoding.container).code | subtype;
}

std::optional<OutputEncoding> resolveEncoding (const FormatRequest& request, int inputFormat,
                                               std::optional<Container> named, juce::String& error)
{
    OutputEncoding encoding;

    // An explicit container beats the output's name without comparing them: a request for FLAC
    // with a name ending in .wav gives FLAC.
    if (request.container.has_value())
    {
        encoding.container = *request.container;
    }
    else if (request.sameContainer)
    {
        const auto own = containerOfInput (inputFormat);

        if (! own.has_value())
        {
            error = "it is " + inputFormatName (inputFormat)
                    + ", which --format same cannot write (choose wav, aiff, flac, w64 or rf64)";
            return std::nullopt;
        }

        // RF64 is WAV grown past 4 GB, and is named .wav as often as not.
        if (named.has_value() && *named != *own && ! (*named == Container::wav && *own == Container::rf64))
        {
            error = "it is " + containerName (*own) + ", but the output is named as " + containerName (*named)
                    + " (--format same keeps the input's format)";
            return std::nullopt;
        }

        encoding.container = *own;
    }
    else
    {
        // Neither a container nor "same" was asked for, so the name decides, and a name that says
        // nothing gives WAV.
        encoding.container = named.value_or (Container::wav);
    }

    if (request.bits.has_value())
        encoding.bits = *request.bits;
    else if (request.sameBits)
    {
        // The container must be settled by now, as the fallback for lossy inputs depends on it.
        encoding.bits = wordLengthOfInput (inputFormat, encoding.container);
        encoding.insteadOf = unkeptWordLength (inputFormat);
    }
    else
        encoding.bits = holdsFloat (encoding.container) ? WordLength::float32 : WordLength::pcm24;

    // Checked last so that it covers explicit and inherited word lengths alike: --bits 32 for a
    // FLAC fails here, and so does a float input with --bits same. The default above never does.
    if (const auto why = whyCannotHold (encoding.container, encoding.bits); why.isNotEmpty())
    {
        error = why + " (choose --bits 16 or 24)";
        return std::nullopt;
    }

    return encoding;
}

} // namespace quillfern::render
