#include "StagedFile.h"

#if defined(__linux__)
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillfern::render
{

namespace
{
#if defined(__linux__)
    // A stream over a descriptor that the staged file keeps open: the WAV
    // writer seeks back to fill in its header.
    class DescriptorOutputStream final : public juce::OutputStream
    {
    public:
        DescriptorOutputStream (int fd, bool& failedFlag) : descriptor (fd), failed (failedFlag) {}

        void flush() override {}
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
                return ! (failed = true);

            position = newPosition;
            return true;
        }

        bool write (const void* data, size_t numBytes) override
        {
            const auto* bytes = static_cast<const char*> (data);

            while (numBytes > 0)
            {
                const auto written = ::write (descriptor, bytes, numBytes);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                    return ! (failed = true);

                bytes += written;
                numBytes -= static_cast<size_t> (written);
                position += written;
            }

            return true;
        }

    private:
        int descriptor;
        bool& failed; // kept by the staged file, which outlives the stream
        juce::int64 position = 0;
    };

    juce::String procPathOf (int fd)
    {
        return "/proc/self/fd/" + juce::String (fd);
    }

    // Links the unnamed file under `name`; false with errno set if it cannot.
    bool linkAs (int fd, const juce::File& name)
    {
        return ::linkat (AT_FDCWD, procPathOf (fd).toRawUTF8(), AT_FDCWD, name.getFullPathName().toRawUTF8(),
                         AT_SYMLINK_FOLLOW)
               == 0;
    }
#endif

    juce::Result cannotReplace (const juce::File& target)
    {
        return juce::Result::fail ("cannot write '" + target.getFullPathName() + "': cannot replace it");
    }

    juce::Result exists (const juce::File& target)
    {
        return juce::Result::fail ("cannot write '" + target.getFullPathName()
                                   + "': it exists (add --force to replace it)");
    }
} // namespace

StagedFile::StagedFile (const juce::File& targetFile, Kind kind) : target (targetFile)
{
#if defined(__linux__)
    // Linking goes through /proc, so without it the hidden file is used.
    if (kind == Kind::unnamedWherePossible && juce::File ("/proc/self/fd").isDirectory())
        descriptor =
            ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    juce::ignoreUnused (kind);
#endif

    if (descriptor < 0)
        hidden = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
}

StagedFile::~StagedFile()
{
#if defined(__linux__)
    if (descriptor >= 0)
        ::close (descriptor);
#endif
}

std::unique_ptr<juce::OutputStream> StagedFile::createOutputStream()
{
#if defined(__linux__)
    if (descriptor >= 0)
        return std::make_unique<DescriptorOutputStream> (descriptor, writeFailed);
#endif

    auto stream = hidden->getFile().createOutputStream();

    if (stream == nullptr)
        return nullptr;

    return stream;
}

juce::Result StagedFile::commit (bool replaceExisting)
{
    if (isUnnamed())
        return commitUnnamed (replaceExisting);

    if (! replaceExisting && target.exists())
        return exists (target);

    return hidden->overwriteTargetFileWithTemporary() ? juce::Result::ok() : cannotReplace (target);
}

juce::Result StagedFile::commitUnnamed (bool replaceExisting)
{
#if defined(__linux__)
    // On disk before it has a name, so that a power cut cannot leave a name
    // on a file whose data never arrived.
    if (writeFailed || ::fsync (descriptor) != 0)
        return juce::Result::fail ("cannot write '" + target.getFullPathName() + "': writing failed (disk full?)");

    if (! replaceExisting)
    {
        // Fails if the target exists, atomically.
        if (linkAs (descriptor, target))
            return juce::Result::ok();

        return errno == EEXIST ? exists (target) : cannotReplace (target);
    }

    // A name of its own first, then renamed over the target, so that the
    // target is always either the old file or the new one.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const auto name = target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_temp"
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                                 + target.getFileExtension());

        if (linkAs (descriptor, name))
        {
            if (std::rename (name.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
                return juce::Result::ok();

            name.deleteFile();
            return cannotReplace (target);
        }

        if (errno != EEXIST)
            break;
    }

    return cannotReplace (target);
#else
    juce::ignoreUnused (replaceExisting);
    return cannotReplace (target);
#endif
}

} // namespace quillfern::render
