/*
 * Audio goes from the caller's blocks through a sink into a staged file, which takes the target's
 * place only on commit. The calls run open, write for each block, close, commit, with metadata
 * chunks handed over between open and the first write. A failure can show in the sink, the staged
 * file or the stream, so success is judged from all three and the reason is looked up afterwards.
 * Plain bytes take the same staged route without a sink.
 */
#include "render/write/OutputFile.h"

#include "render/FileMessages.h"

#include <cerrno>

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
        // A null stream casts to null, so then the staged file's error number decides alone.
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

        // Reached when the sink reported a failure but neither the staged file nor the stream
        // recorded a reason.
        return juce::Result::fail (cannotWrite (target, "writing failed"));
    }
} // namespace

AudioOutputFile::AudioOutputFile (const juce::File& targetFile, bool replace)
    : target (targetFile), replaceExisting (replace), staged (targetFile)
{
}

AudioOutputFile::~AudioOutputFile() = default;

sf_private_tag* AudioOutputFile::getHandle() const noexcept
{
    return sink != nullptr ? sink->getHandle() : nullptr;
}

juce::Result AudioOutputFile::open (double sampleRate, int numChannels, const OutputEncoding& encoding,
                                    juce::uint64 ditherSeed)
{
    auto fileStream = staged.createOutputStream();

    if (fileStream == nullptr)
        return cannotCreate (target, staged);

    sink = std::make_unique<SoundFileSink> (std::move (fileStream));

    if (const auto refused = sink->open (sampleRate, numChannels, encoding, ditherSeed); refused.isNotEmpty())
        return juce::Result::fail (cannotWrite (target, refused));

    return juce::Result::ok();
}

bool AudioOutputFile::write (juce::AudioBuffer<float>& block)
{
    const auto written = sink->write (block);
    // Copied after every block because close() discards the sink, while the count must stay
    // readable afterwards.
    clippedSamples = sink->getClippedSamples();
    return written && ! streamFailed (staged, &sink->getStream());
}

juce::Result AudioOutputFile::writingFailed() const
{
    // The size limit comes first: it is no system error, so the lookup below would miss the cause
    // and the advice that goes with it.
    if (sink != nullptr && sink->getOverLimit().isNotEmpty())
        return juce::Result::fail (cannotWrite (target, sink->getOverLimit()
                                                            + ", and the input goes on past that"
                                                              " (choose --format rf64 or w64)"));

    // Qualified because the bare name would find this member function instead of the helper above.
    return render::writingFailed (target, staged, sink != nullptr ? &sink->getStream() : nullptr);
}

void AudioOutputFile::setMetadataChunks (juce::MemoryBlock beforeAudio, juce::MemoryBlock afterAudio)
{
    if (sink != nullptr)
        sink->setMetadataChunks (std::move (beforeAudio), std::move (afterAudio));
}

juce::Result AudioOutputFile::close()
{
    // Nothing is open, or close() has already run: this lets commit() follow an explicit close().
    if (sink == nullptr)
        return juce::Result::ok();

    // The stream is checked after the sink closes, since finishing the file can fail as well. On
    // failure the sink is kept, because writingFailed() takes its reason from it.
    if (! sink->close() || streamFailed (staged, &sink->getStream()))
        return writingFailed();

    grownToRf64 = sink->grewToRf64();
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
        // The inner scope destroys the stream before commit(), so the file is no longer held open
        // when it is put in place.
        auto stream = staged.createOutputStream();

        if (stream == nullptr)
            return cannotCreate (target, staged);

        stream->write (bytes.getData(), bytes.getSize());
        stream->flush();

        if (streamFailed (staged, stream.get()))
            return writingFailed (target, staged, stream.get());
    }

    return staged.commit (replaceExisting);
}

} // namespace quillfern::render
