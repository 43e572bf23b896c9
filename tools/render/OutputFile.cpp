#include "OutputFile.h"

#include "FileMessages.h"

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

    // The system's reason a stream failed: the staged file's own, or the
    // status of a file stream.
    juce::Result writingFailed (const juce::File& target, const StagedFile& staged, juce::OutputStream* stream)
    {
        if (staged.getWriteError() != 0)
            return juce::Result::fail (cannotWrite (target, systemReason (staged.getWriteError())));

        if (const auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
            file != nullptr && file->getStatus().failed())
            return juce::Result::fail (cannotWrite (target, file->getStatus().getErrorMessage()));

        return juce::Result::fail (cannotWrite (target, "writing failed"));
    }

    bool streamFailed (const StagedFile& staged, juce::OutputStream* stream)
    {
        const auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
        return staged.getWriteError() != 0 || (file != nullptr && file->getStatus().failed());
    }
} // namespace

FloatWavFile::FloatWavFile (const juce::File& targetFile, bool replace)
    : target (targetFile), replaceExisting (replace), staged (targetFile)
{
}

juce::Result FloatWavFile::open (double sampleRate, int numChannels)
{
    auto fileStream = staged.createOutputStream();

    if (fileStream == nullptr)
        return cannotCreate (target, staged);

    juce::WavAudioFormat wav;
    writer.reset (
        wav.createWriterFor (fileStream.get(), sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail (cannotWrite (target, "cannot write " + juce::String (numChannels) + " channels at "
                                                            + juce::String (sampleRate) + " Hz as WAV"));

    stream = fileStream.release();
    return juce::Result::ok();
}

bool FloatWavFile::write (const juce::AudioBuffer<float>& block)
{
    return writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()) && ! streamFailed (staged, stream);
}

juce::Result FloatWavFile::writingFailed() const
{
    return render::writingFailed (target, staged, stream);
}

juce::Result FloatWavFile::commit()
{
    // Flushing writes the header, so a full disk shows up here and not only
    // in the writer's destructor, which cannot report it.
    const auto flushed = writer->flush();
    stream->flush();

    if (! flushed || streamFailed (staged, stream))
        return writingFailed();

    stream = nullptr;
    writer.reset();
    return staged.commit (replaceExisting);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting)
{
    StagedFile staged (target);

    {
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
