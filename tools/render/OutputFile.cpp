#include "OutputFile.h"

namespace quillfern::render
{

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

namespace
{
    juce::Result cannotWrite (const juce::File& target, const juce::String& reason)
    {
        return juce::Result::fail ("cannot write " + quoted (target) + ": " + reason);
    }

    juce::Result checkNotReplacing (const juce::File& target, bool replaceExisting)
    {
        if (! replaceExisting && target.exists())
            return cannotWrite (target, "it exists (add --force to replace it)");

        return juce::Result::ok();
    }
} // namespace

juce::Result checkOutputTarget (const juce::File& target, bool replaceExisting)
{
    if (target.isDirectory())
        return cannotWrite (target, "it is a folder");

    if (! target.getParentDirectory().isDirectory())
        return cannotWrite (target, "folder " + quoted (target.getParentDirectory()) + " does not exist");

    return checkNotReplacing (target, replaceExisting);
}

FloatWavFile::FloatWavFile (const juce::File& targetFile, bool replace)
    : target (targetFile), replaceExisting (replace), staged (targetFile)
{
}

juce::Result FloatWavFile::open (double sampleRate, int numChannels)
{
    if (auto check = checkOutputTarget (target, replaceExisting); check.failed())
        return check;

    auto fileStream = staged.createOutputStream();

    if (fileStream == nullptr)
        return fail ("cannot create a file in " + quoted (target.getParentDirectory()));

    juce::WavAudioFormat wav;
    writer.reset (
        wav.createWriterFor (fileStream.get(), sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));

    if (writer == nullptr)
        return fail ("cannot write " + juce::String (numChannels) + " channels at " + juce::String (sampleRate)
                     + " Hz as WAV");

    stream = fileStream.release();
    return juce::Result::ok();
}

bool FloatWavFile::write (const juce::AudioBuffer<float>& block)
{
    return writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
}

juce::Result FloatWavFile::commit()
{
    // Flushing writes the header, so a full disk shows up here and not only
    // in the writer's destructor, which cannot report it.
    const auto flushed = writer->flush();
    stream->flush();
    const auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
    const auto complete = flushed && (file == nullptr || file->getStatus().wasOk());
    stream = nullptr;
    writer.reset();

    if (! complete)
        return fail ("writing failed (disk full?)");

    return staged.commit (replaceExisting);
}

juce::Result FloatWavFile::fail (const juce::String& reason) const
{
    return cannotWrite (target, reason);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting)
{
    if (auto check = checkOutputTarget (target, replaceExisting); check.failed())
        return check;

    StagedFile staged (target);

    {
        auto stream = staged.createOutputStream();

        if (stream == nullptr)
            return cannotWrite (target, "cannot create a file in " + quoted (target.getParentDirectory()));

        stream->write (bytes.getData(), bytes.getSize());
        stream->flush();
        const auto* file = dynamic_cast<juce::FileOutputStream*> (stream.get());

        if (file != nullptr && ! file->getStatus().wasOk())
            return cannotWrite (target, "writing failed (disk full?)");
    }

    return staged.commit (replaceExisting);
}

} // namespace quillfern::render
