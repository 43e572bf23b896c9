/*
 * Lets a run cope with standard streams that are closed, full or not seekable: closed descriptors
 * are filled first, standard input is drained into a temporary file, and output is staged in a
 * folder before it is copied out. The byte copies share writeAll, which goes straight to the
 * descriptor, so its callers for standard output flush std::cout first to keep the order.
 * holdClosedDescriptors notes which outputs were closed in two flags that checkedStatus and
 * cannotWriteOutput read later, so it has to run before them.
 */
#include "render/cli/StandardStreams.h"

#include "render/FileMessages.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace quillfern::render
{

namespace
{
    // Which of output and error were closed when the run started.
    bool outputWasClosed = false, errorWasClosed = false;

    bool isClosed (int fd)
    {
        // Asking for the flags changes nothing, and only EBADF means that the number is not open.
        return ::fcntl (fd, F_GETFD) == -1 && errno == EBADF;
    }

    // Writes all of `bytes`, however many calls that takes. If a pipe takes 4096 of 65536 bytes,
    // the loop goes on with the other 61440. A length of 0 succeeds without a call, and `error` is
    // set only on failure.
    bool writeAll (int fd, const char* bytes, size_t length, int& error)
    {
        while (length > 0)
        {
            const auto written = ::write (fd, bytes, length);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
            {
                // A write that returns 0 sets no errno, so a full device is given as the reason.
                error = written < 0 ? errno : ENOSPC;
                return false;
            }

            bytes += written;
            length -= static_cast<size_t> (written);
        }

        return true;
    }

    // The closed flag wins over `error`: a closed output is held by /dev/full, whose ENOSPC would
    // wrongly tell of a full disk.
    juce::Result cannotWriteOutput (int error)
    {
        return juce::Result::fail ("cannot write to standard output: "
                                   + (outputWasClosed ? juce::String ("it is closed")
                                      : error != 0    ? systemReason (error)
                                                      : "write error"));
    }
} // namespace

namespace StandardStreams
{
    void holdClosedDescriptors()
    {
        // open() takes the lowest free number: the closed one, in order.
        if (isClosed (STDIN_FILENO))
            ::open ("/dev/null", O_RDONLY);

        // Asked before the open below, after which the descriptor no longer looks closed.
        outputWasClosed = isClosed (STDOUT_FILENO);
        if (outputWasClosed)
            ::open ("/dev/full", O_WRONLY);

        errorWasClosed = isClosed (STDERR_FILENO);
        if (errorWasClosed)
            ::open ("/dev/full", O_WRONLY);
    }

    int checkedStatus (int status)
    {
        // Cleared so that a nonzero value after the flushes comes from them and not from an
        // earlier call.
        errno = 0;
        std::cout.flush();
        const auto outputFailed = std::cout.fail() || std::fflush (stdout) != 0 || std::ferror (stdout) != 0;
        auto outputError = errno;

        // The write that failed may lie long before; its reason is asked again
        // of the stream, whose output is lost already.
        if (outputFailed && outputError == 0 && ::write (STDOUT_FILENO, "\n", 1) < 0)
            outputError = errno;

        if (outputFailed)
            std::cerr << "quillfern-render: " << cannotWriteOutput (outputError).getErrorMessage() << std::endl;

        std::cerr.flush();
        const auto errorFailed =
            errorWasClosed || std::cerr.fail() || std::fflush (stderr) != 0 || std::ferror (stderr) != 0;

        // A status that already tells of a failure is kept: 2 stays 2, while 0 becomes 1.
        return (outputFailed || errorFailed) && status == 0 ? 1 : status;
    }

    bool inputIsTerminal()
    {
        return ::isatty (STDIN_FILENO) != 0;
    }

    bool outputIsTerminal()
    {
        return ::isatty (STDOUT_FILENO) != 0;
    }

    juce::Result writeToStandardOutput (const juce::MemoryBlock& bytes)
    {
        std::cout.flush();
        int error = 0;

        if (! writeAll (STDOUT_FILENO, static_cast<const char*> (bytes.getData()), bytes.getSize(), error))
            return cannotWriteOutput (error);

        return juce::Result::ok();
    }

    juce::Result copyToStandardOutput (const juce::File& file)
    {
        std::cout.flush();
        const auto in = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (in < 0)
            return juce::Result::fail ("cannot read back " + quoted (file) + ": " + systemReason (errno));

        char buffer[1 << 16];
        int error = 0;
        auto result = juce::Result::ok();

        for (;;)
        {
            const auto got = ::read (in, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            // Failures leave the loop by break, not by return, so that `in` is closed below on
            // every path.
            if (got < 0)
            {
                result = juce::Result::fail ("cannot read back " + quoted (file) + ": " + systemReason (errno));
                break;
            }

            if (got == 0)
                break;

            if (! writeAll (STDOUT_FILENO, buffer, static_cast<size_t> (got), error))
            {
                result = cannotWriteOutput (error);
                break;
            }
        }

        ::close (in);
        return result;
    }
} // namespace StandardStreams

std::unique_ptr<StandardInputCopy> StandardInputCopy::take (juce::String& error)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    // O_TMPFILE gives a file without a name, so there is nothing to remove: its space is freed
    // once the last descriptor is closed.
    auto fd = ::open (folder.toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::unique_ptr<StandardInputCopy> copy;

    if (fd < 0)
    {
        // Where the file system has no unnamed files: a named one, unlinked at once.
        auto name = (folder + "/quillfern-render-stdin-XXXXXX").toStdString();
        // Replaces the X's in place, so `name` must be writable, and unlink then gets the name
        // really used.
        fd = ::mkostemp (name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink (name.c_str());
    }

    if (fd < 0)
    {
        error = "cannot keep standard input in the temporary folder: " + systemReason (errno);
        return nullptr;
    }

    // The object owns the descriptor from here, so the failing returns below close it too.
    copy.reset (new StandardInputCopy (fd));
    char buffer[1 << 16];

    for (;;)
    {
        const auto got = ::read (STDIN_FILENO, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            error = "cannot read standard input: " + systemReason (errno);
            return nullptr;
        }

        // An input that ends at once gives an empty copy, not an error.
        if (got == 0)
            break;

        int writeError = 0;

        if (! writeAll (fd, buffer, static_cast<size_t> (got), writeError))
        {
            error = "cannot keep standard input in the temporary folder: " + systemReason (writeError);
            return nullptr;
        }
    }

    return copy;
}

StandardInputCopy::~StandardInputCopy()
{
    ::close (descriptor);
}

// Opening this name opens the file anew with its own position, so reading starts at byte 0
// although `descriptor` stands at the end after take(). The name holds only within this process
// and while this object lives.
juce::File StandardInputCopy::getFile() const
{
    return juce::File ("/proc/self/fd/" + juce::String (descriptor));
}

std::unique_ptr<StandardOutputStage> StandardOutputStage::make (const juce::String& extension, juce::String& error)
{
    auto name = (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()
                 + "/quillfern-render-stdout-XXXXXX")
                    .toStdString();

    if (::mkdtemp (name.data()) == nullptr)
    {
        error = "cannot prepare standard output in the temporary folder: " + systemReason (errno);
        return nullptr;
    }

    return std::unique_ptr<StandardOutputStage> (
        new StandardOutputStage (juce::File (juce::String::fromUTF8 (name.c_str())), extension));
}

StandardOutputStage::~StandardOutputStage()
{
    // Takes the staged render with it, so it has to be copied out before this is destroyed.
    folder.deleteRecursively();
}

} // namespace quillfern::render
