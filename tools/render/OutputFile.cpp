/*
 * Encodes audio through libsndfile into a staged file that reaches its target on commit(). open()
 * gives libsndfile callbacks on a Sink, which wraps the staged stream; write() turns each block
 * into interleaved integers or floats. setMetadataChunks() keeps extra chunks until close() adds
 * them, after libsndfile has finished its headers; for a W64 it has to run between open() and the
 * first write(), while the file holds nothing but its header. commit() closes first and then moves
 * the staged file into place. writeFileAtomically() takes the same route for bytes already in
 * memory.
 */
#include "OutputFile.h"

#include "AiffInstrumentChunks.h"
#include "FileMessages.h"
#include "LargeWaveChunks.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>

namespace quillfern::render
{

namespace
{
    juce::Result cannotCreate (const juce::File& target, const StagedFile& staged)
    {
        return juce::Result::fail (cannotWrite (target, "cannot create a file in "
                                                            + quoted (target.getParentDirectory()) + ": "
                                                            + staged.getCreateError()));
    }

    bool streamFailed (const StagedFile& staged, juce::OutputStream* stream)
    {
        // An error can be recorded in two places: in the staged file, or in the status of a plain
        // file stream. The cast gives null for another kind of stream, and then only the staged
        // file's error counts.
        const auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
        return staged.getWriteError() != 0 || (file != nullptr && file->getStatus().failed());
    }

    // The system's reason a stream failed: the staged file's own, or the
    // status of a file stream.
    juce::Result writingFailed (const juce::File& target, const StagedFile& staged, juce::OutputStream* stream)
    {
        if (staged.getWriteError() != 0)
            return juce::Result::fail (cannotWrite (target, systemReason (staged.getWriteError())));

        if (const auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
            file != nullptr && file->getStatus().failed())
            return juce::Result::fail (cannotWrite (target, file->getStatus().getErrorMessage()));

        // Neither place holds a reason when libsndfile itself reported the failure, through a
        // short frame count or the code from sf_close.
        return juce::Result::fail (cannotWrite (target, "writing failed"));
    }
} // namespace

// The staged file's stream as libsndfile sees it: it writes, seeks back to
// fill in headers, and asks for the length written so far.
struct AudioOutputFile::Sink
{
    explicit Sink (std::unique_ptr<juce::OutputStream> s) : stream (std::move (s)) {}

    // Runs while the members still exist, so sf_close can write the last headers through `stream`.
    ~Sink() { close(); }

    // Finishes the headers; false if libsndfile could not.
    bool close()
    {
        if (file == nullptr)
            return true;

        // The handle is gone after sf_close whatever it returns, so the pointer is cleared and a
        // second close() does nothing.
        const auto code = sf_close (file);
        file = nullptr;
        return code == SF_ERR_NO_ERROR;
    }

    static Sink& of (void* user) { return *static_cast<Sink*> (user); }

    static sf_count_t length (void* user) { return of (user).end; }
    static sf_count_t tell (void* user) { return of (user).position; }
    // The file is opened for writing only, so there is nothing to hand back.
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        // libsndfile counts in logical offsets, which leave out the room for chunks. Only the
        // stream gets the physical offset, so the position returned is the one libsndfile expects.
        // A target before the start is held at 0.
        auto& sink = of (user);
        const auto base = whence == SEEK_CUR ? sink.position : whence == SEEK_END ? sink.end : 0;
        sink.position = std::max<juce::int64> (0, base + offset);
        sink.stream->setPosition (sink.physical (sink.position));
        return sink.position;
    }

    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto& sink = of (user);

        if (count <= 0)
            return 0;

        // A write across the room left for chunks goes on after that room.
        const auto* bytes = static_cast<const char*> (data);
        // The part of the write that lies before the room. With 40 bytes of room at 80, a write of
        // 20 bytes at 70 puts 10 bytes at 70 and the other 10 at 120.
        const auto before =
            sink.position < sink.roomAt ? std::min<juce::int64> (count, sink.roomAt - sink.position) : 0;

        // Later writes to the header replace the kept bytes too, so `head` matches the newest
        // header.
        if (sink.position < headKept)
            sink.head.copyFrom (bytes, static_cast<size_t> (sink.position),
                                static_cast<size_t> (std::min<juce::int64> (count, headKept - sink.position)));

        // The first part needs no seek, as the stream already stands at `position`; the second
        // always seeks, which also covers a write starting exactly at the room. Returning 0 tells
        // libsndfile that the write failed, and position and end stay unchanged.
        if ((before > 0 && ! sink.stream->write (bytes, static_cast<size_t> (before)))
            || (before < count
                && ! (sink.stream->setPosition (sink.physical (sink.position + before))
                      && sink.stream->write (bytes + before, static_cast<size_t> (count - before)))))
            return 0;

        sink.position += count;
        // Rewriting a header moves the position back, so the end only ever grows.
        sink.end = std::max (sink.end, sink.position);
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

    // With 40 bytes of room at 80, logical 79 stays at 79 and logical 80 becomes 120. Until
    // leaveRoom() is called, roomAt is the largest int64 and offsets pass through as they are.
    juce::int64 physical (juce::int64 logical) const { return logical >= roomAt ? logical + roomSize : logical; }

    // The first bytes libsndfile wrote, to find where its header ends.
    static constexpr juce::int64 headKept = 256;
    juce::MemoryBlock head { static_cast<size_t> (headKept) };
    juce::int64 position = 0, roomAt = std::numeric_limits<juce::int64>::max(), roomSize = 0;

    std::unique_ptr<juce::OutputStream> stream;
    // Logical, like `position`: the real file is longer than this by roomSize.
    juce::int64 end = 0;
    SF_VIRTUAL_IO io { length, seek, read, write, tell };
    SNDFILE* file = nullptr;
};

AudioOutputFile::AudioOutputFile (const juce::File& targetFile, bool replace)
    : target (targetFile), replaceExisting (replace), staged (targetFile)
{
}

// Defaulted here because deleting the sink needs the complete Sink type.
AudioOutputFile::~AudioOutputFile() = default;

sf_private_tag* AudioOutputFile::getHandle() const noexcept
{
    return sink != nullptr ? sink->file : nullptr;
}

juce::Result AudioOutputFile::open (double sampleRate, int numChannels, const OutputEncoding& encoding,
                                    juce::uint64 ditherSeed)
{
    auto fileStream = staged.createOutputStream();

    if (fileStream == nullptr)
        return cannotCreate (target, staged);

    // Held by pointer: libsndfile keeps the sink's address as its user data until the file is
    // closed, so the sink must not move.
    sink = std::make_unique<Sink> (std::move (fileStream));
    container = encoding.container;
    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = numChannels;
    info.format = soundFileFormatOf (encoding);

    {
        // As with reading: a failed open is told through one process-wide value.
        static std::mutex openingFile;
        const std::lock_guard lock (openingFile);
        sink->file = sf_open_virtual (&sink->io, SFM_WRITE, &info, sink.get());
    }

    if (sink->file == nullptr)
        return juce::Result::fail (cannotWrite (target, "cannot write " + juce::String (numChannels) + " channels at "
                                                            + juce::String (sampleRate) + " Hz as "
                                                            + encodingName (encoding)));

    // The peak chunk carries the time of writing: without it, the same
    // render writes the same bytes.
    sf_command (sink->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    // Float output skips the quantizer, and write() picks its path by whether one exists. The seed
    // goes to the quantizer, so it has no effect on a float file.
    if (encoding.bits != WordLength::float32)
        quantizer.emplace (encoding.bits == WordLength::pcm16   ? 16
                           : encoding.bits == WordLength::pcm24 ? 24
                                                                : 32,
                           numChannels, ditherSeed);

    return juce::Result::ok();
}

// Needs a successful open(), since the libsndfile handle is used unchecked.
bool AudioOutputFile::write (juce::AudioBuffer<float>& block)
{
    const auto numChannels = block.getNumChannels();
    const auto numFrames = block.getNumSamples();
    const auto needed = static_cast<size_t> (numChannels) * static_cast<size_t> (numFrames);
    sf_count_t written = 0;

    if (quantizer.has_value())
    {
        // The scratch buffers grow to the largest block seen and never shrink, so a shorter last
        // block allocates nothing.
        integers.resize (std::max (integers.size(), needed));
        quantizer->process (block, numFrames, integers.data());
        written = sf_writef_int (sink->file, integers.data(), numFrames);
    }
    else
    {
        floats.resize (std::max (floats.size(), needed));

        // Interleaves the channels: in stereo, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            for (int i = 0; i < numFrames; ++i)
                floats[static_cast<size_t> (i * numChannels + channel)] = samples[i];
        }

        written = sf_writef_float (sink->file, floats.data(), numFrames);
    }

    // sf_writef counts frames, not samples. The stream is asked as well, so an error it has
    // recorded fails the block even when the count is right.
    return written == numFrames && ! streamFailed (staged, sink->stream.get());
}

juce::Result AudioOutputFile::writingFailed() const
{
    return render::writingFailed (target, staged, sink != nullptr ? sink->stream.get() : nullptr);
}

void AudioOutputFile::setMetadataChunks (juce::MemoryBlock chunks)
{
    if (sink == nullptr || chunks.isEmpty())
        return;

    // libsndfile takes whatever follows a W64's audio for more audio, so a
    // W64's chunks go before it, in room left where its header ends.
    if (container == Container::w64)
    {
        // A W64 chunk header is a 16-byte id and a 64-bit size, 24 bytes in all. If the data
        // chunk's header is the last thing written, it starts that far before the end.
        const auto dataChunk = sink->end - 24;

        // `head` can only confirm this while the whole header fits in it. If the check fails, the
        // chunks are dropped and the audio is written without them.
        if (sink->end > Sink::headKept || ! isW64DataChunkAt (sink->head, dataChunk))
            return;

        sink->leaveRoom (dataChunk, static_cast<juce::int64> (chunks.getSize()));
    }

    metadataChunks = std::move (chunks);
}

juce::Result AudioOutputFile::close()
{
    if (sink == nullptr)
        return juce::Result::ok();

    // Closing writes the headers, so a full disk shows up here.
    auto closed = sink->close();

    // The chunks wait until sf_close is done, because adding them also changes sizes in the
    // headers that libsndfile has just written. A W64's full length is the logical end plus the
    // room.
    if (closed && ! metadataChunks.isEmpty())
        closed = container == Container::aiff ? appendAiffChunks (*sink->stream, sink->end, metadataChunks)
                 : container == Container::rf64
                     ? appendRf64Chunks (*sink->stream, sink->end, metadataChunks)
                     : writeW64Chunks (*sink->stream, sink->roomAt, sink->end + sink->roomSize, metadataChunks);

    sink->stream->flush();

    // On failure the sink stays, so writingFailed() can still read the stream's status.
    if (! closed || streamFailed (staged, sink->stream.get()))
        return writingFailed();

    // Releases the stream before commit() moves the file, and makes a further close() succeed
    // without doing anything.
    sink.reset();
    return juce::Result::ok();
}

juce::Result AudioOutputFile::commit()
{
    if (auto closed = close(); closed.failed())
        return closed;

    return staged.commit (replaceExisting);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting)
{
    StagedFile staged (target);

    {
        auto stream = staged.createOutputStream();

        if (stream == nullptr)
            return cannotCreate (target, staged);

        // The result is not looked at here: streamFailed() picks up the error after the flush. The
        // inner scope then closes the stream before the commit.
        stream->write (bytes.getData(), bytes.getSize());
        stream->flush();

        if (streamFailed (staged, stream.get()))
            return writingFailed (target, staged, stream.get());
    }

    return staged.commit (replaceExisting);
}

} // namespace quillfern::render
