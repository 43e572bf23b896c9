#include "render/write/StagedFile.h"

#include "render/FileMessages.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#if defined(__linux__)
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
        DescriptorOutputStream (int fd, int& errorNumber) : descriptor (fd), error (errorNumber) {}

        void flush() override {}
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
                return fail (errno);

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
                    return fail (written < 0 ? errno : ENOSPC);

                bytes += written;
                numBytes -= static_cast<size_t> (written);
                position += written;
            }

            return true;
        }

    private:
        bool fail (int errorNumber)
        {
            if (error == 0)
                error = errorNumber;

            return false;
        }

        int descriptor;
        int& error; // kept by the staged file, which outlives the stream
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

    juce::Result cannotPutInPlace (const juce::File& target, int errorNumber)
    {
        return juce::Result::fail (
            cannotWrite (target, errorNumber == EEXIST ? existsReason() : systemReason (errorNumber)));
    }

    // The hidden files being written, so that a process told to end at once
    // can take them away (an unnamed file needs no such care).
    std::mutex hiddenFilesLock;
    std::set<std::string> hiddenFiles;

    void noteHiddenFile (const juce::File& file, bool inUse)
    {
        const std::lock_guard lock (hiddenFilesLock);
        const auto name = file.getFullPathName().toStdString();

        if (inUse)
            hiddenFiles.insert (name);
        else
            hiddenFiles.erase (name);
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
    {
        hidden = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
        noteHiddenFile (hidden->getFile(), true);
    }
}

StagedFile::~StagedFile()
{
#if defined(__linux__)
    if (descriptor >= 0)
        ::close (descriptor);
#endif

    if (hidden != nullptr)
    {
        const auto file = hidden->getFile();
        hidden.reset();
        noteHiddenFile (file, false);
    }
}

void StagedFile::removeHiddenFilesAtExit() noexcept
{
    // Whoever holds the lock may be stuck; then the files stay.
    if (! hiddenFilesLock.try_lock())
        return;

    for (const auto& name : hiddenFiles)
        ::unlink (name.c_str());

    hiddenFilesLock.unlock();
}

std::unique_ptr<juce::OutputStream> StagedFile::createOutputStream()
{
#if defined(__linux__)
    if (descriptor >= 0)
        return std::make_unique<DescriptorOutputStream> (descriptor, writeError);
#endif

    auto stream = std::make_unique<juce::FileOutputStream> (hidden->getFile());

    if (stream->failedToOpen())
    {
        createError = stream->getStatus().getErrorMessage();
        return nullptr;
    }

    return stream;
}

juce::File StagedFile::getReadableFile() const
{
#if defined(__linux__)
    if (descriptor >= 0)
        return juce::File (procPathOf (descriptor));
#endif

    return hidden->getFile();
}

juce::Result StagedFile::commit (bool replaceExisting)
{
    if (isUnnamed())
        return commitUnnamed (replaceExisting);

#if defined(__linux__)
    // Renamed only if no file has the name by then, atomically: one that
    // appeared since the run was planned is never replaced without --force.
    if (! replaceExisting)
    {
        const auto from = hidden->getFile().getFullPathName(), to = target.getFullPathName();

        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return juce::Result::ok();

        if (errno != EINVAL && errno != ENOSYS)
            return cannotPutInPlace (target, errno);

        // A file system without that: a link fails just as atomically if the name is taken.
        if (::link (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return cannotPutInPlace (target, errno);

        ::unlink (from.toRawUTF8());
        return juce::Result::ok();
    }
#else
    if (! replaceExisting && target.exists())
        return cannotPutInPlace (target, EEXIST);
#endif

    return hidden->overwriteTargetFileWithTemporary() ? juce::Result::ok()
                                                      : juce::Result::fail (cannotWrite (target, "cannot replace it"));
}

juce::Result StagedFile::commitUnnamed (bool replaceExisting)
{
#if defined(__linux__)
    // On disk before it has a name, so that a power cut cannot leave a name
    // on a file whose data never arrived.
    if (writeError == 0 && ::fsync (descriptor) != 0)
        writeError = errno;

    if (writeError != 0)
        return juce::Result::fail (cannotWrite (target, systemReason (writeError)));

    if (! replaceExisting)
    {
        // Fails if the target exists, atomically.
        if (linkAs (descriptor, target))
            return juce::Result::ok();

        return cannotPutInPlace (target, errno);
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

            const auto error = errno;
            name.deleteFile();
            return cannotPutInPlace (target, error);
        }

        if (errno != EEXIST)
            return cannotPutInPlace (target, errno);
    }

    return juce::Result::fail (cannotWrite (target, "cannot find a free name beside it"));
#else
    juce::ignoreUnused (replaceExisting);
    return juce::Result::fail (cannotWrite (target, "cannot replace it"));
#endif
}

} // namespace quillfern::render
