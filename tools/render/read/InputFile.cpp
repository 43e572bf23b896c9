#include "render/read/InputFile.h"

#include "render/FileMessages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillfern::render
{

namespace
{
    // A stream over a descriptor that it owns.
    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        DescriptorInputStream (int fd, juce::int64 size) : descriptor (fd), length (size) {}
        ~DescriptorInputStream() override { ::close (descriptor); }

        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return position >= length; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
                return false;

            position = newPosition;
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            for (;;)
            {
                const auto got = ::read (descriptor, destination, static_cast<size_t> (std::max (0, maxBytes)));

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    return 0;

                position += got;
                return static_cast<int> (got);
            }
        }

    private:
        int descriptor;
        juce::int64 length, position = 0;

        JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
    };

    // Why a file of this type is not read; empty for a regular file.
    juce::String refusalFor (mode_t mode)
    {
        if (S_ISREG (mode))
            return {};

        if (S_ISDIR (mode))
            return "it is a folder";

        if (S_ISFIFO (mode))
            return "it is a pipe (FIFO), not a file";

        if (S_ISSOCK (mode))
            return "it is a socket, not a file";

        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "it is a device, not a file";

        return "it is not a regular file";
    }

    juce::String reasonFor (int errorNumber)
    {
        return errorNumber == ENOENT || errorNumber == ENOTDIR ? juce::String ("no such file")
                                                               : systemReason (errorNumber);
    }
} // namespace

std::unique_ptr<juce::InputStream> openInputFile (const juce::File& file, juce::String& error)
{
    const auto& name = file.getFullPathName();
    const auto* const path = name.toRawUTF8();
    struct stat info
    {
    };

    // Looked at by name first, so that a device is never even opened.
    if (::stat (path, &info) != 0)
    {
        error = reasonFor (errno);
        return nullptr;
    }

    if (error = refusalFor (info.st_mode); error.isNotEmpty())
        return nullptr;

    // Without blocking, in case it was replaced by a pipe since: opening a
    // pipe for reading would wait for a writer. Checked again on what was
    // actually opened.
    const auto fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        error = reasonFor (errno);
        return nullptr;
    }

    if (::fstat (fd, &info) != 0 || (error = refusalFor (info.st_mode)).isNotEmpty())
    {
        if (error.isEmpty())
            error = systemReason (errno);

        ::close (fd);
        return nullptr;
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorInputStream> (fd, static_cast<juce::int64> (info.st_size));
}

} // namespace quillfern::render
