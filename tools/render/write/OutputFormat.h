#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern::render
{

// The containers the renderer writes.
enum class Container
{
    wav,
    aiff,
    flac,
    w64,
    rf64
};

// The sample formats it writes them in.
enum class WordLength
{
    pcm16,
    pcm24,
    pcm32,
    float32
};

// What the command line asks for: a container and a word length, either of
// which may be the input's own ("same"). Unset, the output's name says the
// container and the word length is 32-bit float where the container holds it.
struct FormatRequest
{
    std::optional<Container> container; // nothing: the input's own, or the name's
    bool sameContainer = false;
    std::optional<WordLength> bits;
    bool sameBits = false;
};

// What one output is written as.
struct OutputEncoding
{
    Container container = Container::wav;
    WordLength bits = WordLength::float32;

    // With --bits same, the input's own samples where the writer cannot keep
    // them as they are ("8-bit", "A-law", "µ-law", "64-bit float"); empty otherwise.
    juce::String insteadOf;
};

// The command-line names: "wav", "aiff", "flac", "w64", "rf64"; "16", "24",
// "32", "float". Each parser also takes "same".
bool parseContainerName (const juce::String& text, FormatRequest& request);
bool parseWordLengthName (const juce::String& text, FormatRequest& request);

// "WAV", "FLAC"; "16-bit", "32-bit float"
juce::String containerName (Container container);
juce::String wordLengthName (WordLength bits);

// "24-bit FLAC", "32-bit float WAV"
juce::String encodingName (const OutputEncoding& encoding);

// The extension an output of this container is given ("wav", "aiff").
juce::String extensionOf (Container container);

// The container a file's name says, if it names one the renderer writes
// (.wav, .wave, .bwf, .aif, .aiff, .aifc, .flac, .w64, .rf64), without regard to case.
std::optional<Container> containerNamedBy (const juce::File& file);

// Every extension containerNamedBy takes, for messages: ".wav, .wave, ...".
juce::String writableExtensionList();

// Why `container` cannot hold samples of `bits`, or empty when it can.
juce::String whyCannotHold (Container container, WordLength bits);

// Bytes one sample takes in a file of this word length.
int bytesPerSample (WordLength bits);

// The most frames of `numChannels` channels an output of this encoding
// holds, where its container has a limit: an AIFF's sizes are 32 bits, so it
// holds at most 4 GiB less room for its header and chunks. Nothing for the
// others (a WAV grows into RF64).
std::optional<juce::int64> mostFramesIn (const OutputEncoding& encoding, int numChannels);

// "AIFF holds at most 4 GiB of audio: 715653119 frames of 24-bit stereo"
juce::String sizeLimitText (const OutputEncoding& encoding, int numChannels);

// Why `frames` frames cannot be written in this encoding, naming the limit
// and what to choose instead; empty when they fit.
juce::String whyTooLong (const OutputEncoding& encoding, int numChannels, juce::int64 frames);

// The libsndfile format code (SF_FORMAT_*) of an encoding.
int soundFileFormatOf (const OutputEncoding& encoding);

// The container and word length a request gives for an input whose libsndfile
// format code is `inputFormat`. `named` is the container the output's name
// says, used where the request leaves the container open. Fails with one line
// (without the file's name) when the input's own container or word length
// cannot be written, or the container cannot hold the word length.
std::optional<OutputEncoding> resolveEncoding (const FormatRequest& request, int inputFormat,
                                               std::optional<Container> named, juce::String& error);

} // namespace quillfern::render
