/*
 * Gives the render tests synthetic audio, WAV files in and out, and two ways to run the renderer
 * program as a child process. Both launchers build the argument vector first, start the child with
 * posix_spawn and read its pipes on threads, so that a full pipe cannot stall it. RendererProcess
 * leaves the child running while a test signals it or watches it through /proc; waitForExit alone
 * reaps it and records its status, and its output belongs to the reader thread until that is
 * joined. runWithStreams does the whole run in one call and keeps output and error apart.
 */
#include "RenderTestSupport.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillfern::render::testing
{

juce::AudioBuffer<float> makeBursts (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Time since the current burst began: at 48000 Hz sample 6000 lies at 0.125 s, so t is
            // 0.025 s.
            const auto t = std::fmod (i / sampleRate, 0.1);
            const auto frequency = 220.0 + 110.0 * channel;
            // The envelope falls by a factor of e every 20 ms, to under 1 % by the next burst, and
            // the peak stays below 0.4, clear of clipping in integer formats.
            const auto value =
                0.4 * std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t / 0.02);
            audio.setSample (channel, i, static_cast<float> (value));
        }
    }

    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream from here on; had creating it failed, the unique_ptr would still
    // delete it.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

std::optional<WavContents> readWav (const juce::File& file)
{
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return std::nullopt;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return std::nullopt;

    const auto numChannels = static_cast<int> (reader->numChannels);
    WavContents contents { reader->sampleRate, reader->bitsPerSample, reader->usesFloatingPointData,
                           juce::AudioBuffer<float> (numChannels, static_cast<int> (reader->lengthInSamples)) };

    if (! reader->read (contents.audio.getArrayOfWritePointers(), numChannels, 0, contents.audio.getNumSamples()))
        return std::nullopt;

    return contents;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shape count as differing at frame 0, so a mismatch is never taken for
    // -1.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;

    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;

    return -1;
}

juce::String filesUnder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (file.getRelativePathFrom (folder));

    names.sort (false);
    return names.joinIntoString (", ");
}

// If no pipe can be made, pid stays -1 and there is no reader thread. If only the spawn fails, pid
// is still -1 but the reader runs and meets the end of the pipe at once.
RendererProcess::RendererProcess (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment,
                                  const juce::File& workingDirectory)
{
    // Everything the child needs is made before it is started.
    std::vector<std::string> argumentText { QUILLFERN_RENDER_BINARY }, environmentText;

    for (const auto& argument : arguments)
        argumentText.push_back (argument.toStdString());

    for (const auto& entry : extraEnvironment)
        environmentText.push_back (entry.toStdString());

    // The inherited variables come after the extra ones: a getenv that returns the first match
    // then sees the extra value.
    for (auto** entry = environ; *entry != nullptr; ++entry)
        environmentText.emplace_back (*entry);

    // These point into the strings above, which must not be added to any more, as growth could
    // move them.
    std::vector<char*> argv, envp;

    for (auto& text : argumentText)
        argv.push_back (text.data());

    for (auto& text : environmentText)
        envp.push_back (text.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    int pipeEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    const auto directory = workingDirectory.getFullPathName().toStdString();

    if (! directory.empty())
        posix_spawn_file_actions_addchdir_np (&actions, directory.c_str());
    pid_t child = 0;

    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid = child;

    // The write end is closed here too, or the reader would never see the end of the pipe after
    // the child has gone.
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    outputPipe = pipeEnds[0];

    // Read as it comes, so that a full pipe never holds the child up.
    reader = std::thread (
        [this]
        {
            char buffer[4096];

            for (ssize_t got; (got = ::read (outputPipe, buffer, sizeof (buffer))) != 0;)
                if (got > 0)
                    output.append (buffer, static_cast<size_t> (got));
                else if (errno != EINTR)
                    break;
        });
}

// The order matters: the reader returns only once the pipe's write ends are closed, so the child
// is killed before the join, and the descriptor is closed after the thread has stopped using it.
RendererProcess::~RendererProcess()
{
    if (pid > 0 && ! exited)
    {
        ::kill (pid, SIGKILL);
        waitForExit (10000);
    }

    if (reader.joinable())
        reader.join();

    if (outputPipe >= 0)
        ::close (outputPipe);
}

void RendererProcess::sendSignal (int signal)
{
    // After waitForExit has reaped the child its pid may belong to another process, so nothing is
    // sent.
    if (pid > 0 && ! exited)
        ::kill (pid, signal);
}

// Signal n is bit n - 1 of the mask: 4002 in hexadecimal has bits 1 and 14 set, so SIGINT (2) and
// SIGTERM (15) are caught.
bool RendererProcess::waitUntilItCatches (int signal, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto statusFile = juce::File ("/proc/" + juce::String (pid) + "/status");

    // waitForExit (0) polls the child, which ends the wait early if it has died.
    while (juce::Time::getMillisecondCounterHiRes() < deadline && ! waitForExit (0))
    {
        // The signals with a handler, as a mask in hexadecimal.
        for (const auto& line : juce::StringArray::fromLines (statusFile.loadFileAsString()))
            if (line.startsWith ("SigCgt:")
                && ((line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() >> (signal - 1)) & 1) != 0)
                return true;

        juce::Thread::sleep (5);
    }

    return false;
}

bool RendererProcess::waitUntilItWritesUnnamedIn (const juce::File& folder, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto descriptors = "/proc/" + std::to_string (pid) + "/fd";
    // For /tmp/t the prefix is /tmp/t/#, which matches "/tmp/t/#123 (deleted)" but not
    // /tmp/t/out.wav.
    const auto unnamedHere = folder.getFullPathName().toStdString() + "/#";

    while (juce::Time::getMillisecondCounterHiRes() < deadline && ! waitForExit (0))
    {
        // A file opened unnamed in a folder reads as "<folder>/#<inode> (deleted)".
        if (auto* dir = ::opendir (descriptors.c_str()))
        {
            auto found = false;

            while (auto* entry = ::readdir (dir))
            {
                char target[4096];
                // readlink adds no terminator, hence the explicit length; it returns -1 for "."
                // and ".." and for a descriptor closed meanwhile, which are passed over.
                const auto length = ::readlink ((descriptors + "/" + entry->d_name).c_str(), target, sizeof (target) - 1);

                if (length > 0 && std::string (target, static_cast<size_t> (length)).rfind (unnamedHere, 0) == 0)
                    found = true;
            }

            ::closedir (dir);

            if (found)
                return true;
        }

        juce::Thread::sleep (1);
    }

    return false;
}

bool RendererProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (pid > 0 && ! exited)
    {
        int state = 0;

        if (::waitpid (pid, &state, WNOHANG) == pid)
        {
            exited = true;
            // Exit code 3 gives 3 and death by SIGKILL gives -9, so the sign tells them apart.
            status = WIFEXITED (state) ? WEXITSTATUS (state) : -WTERMSIG (state);
            break;
        }

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return exited;
}

juce::String RendererProcess::getOutput()
{
    // Until waitForExit has seen the exit, the reader may still be appending to the string, so it
    // is not read.
    if (! exited)
        return {};

    // Joining also collects the last bytes left in the pipe; a second call finds the thread
    // already joined.
    if (reader.joinable())
        reader.join();

    return juce::String::fromUTF8 (output.data(), static_cast<int> (output.size()));
}

Run runRenderer (const juce::StringArray& arguments, int timeoutMs, const juce::File& workingDirectory)
{
    RendererProcess process (arguments, {}, workingDirectory);

    if (! process.hasStarted())
        return { timedOut, "could not start " QUILLFERN_RENDER_BINARY };

    // Returning destroys the process object, whose destructor kills the child.
    if (! process.waitForExit (timeoutMs))
        return { timedOut,
                 "still running after " + juce::String (timeoutMs) + " ms: " + arguments.joinIntoString (" ") };

    return { process.getStatus(), process.getOutput() };
}

juce::StringArray linesOf (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text.trimEnd());
    lines.removeEmptyStrings();
    return lines;
}

void RenderFolder::SetUp()
{
    folder = quillfern::test::makeTemporaryFolder ("quillfern-render-test");
    ASSERT_TRUE (folder.isDirectory());
}

void RenderFolder::TearDown()
{
    folder.deleteRecursively();
}

} // namespace quillfern::render::testing

namespace quillfern::render::testing
{

StreamsRun runWithStreams (const juce::StringArray& arguments, const juce::File& input, StandardOutput output,
                           const juce::File& workingDirectory, int timeoutMs)
{
    std::vector<std::string> argumentText { QUILLFERN_RENDER_BINARY };
    for (const auto& argument : arguments)
        argumentText.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : argumentText)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2 (outPipe, O_CLOEXEC) != 0 || ::pipe2 (errPipe, O_CLOEXEC) != 0)
        return { timedOut, {}, "no pipes" };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto inputName = input.getFullPathName().toStdString();
    // Without an input file the child reads /dev/null, so it gets the end of input at once instead
    // of the test runner's own input.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, input.existsAsFile() ? inputName.c_str() : "/dev/null",
                                      O_RDONLY, 0);
    // Only the captured case writes to outPipe; in the others its reader finds it closed and out
    // stays empty.
    if (output == StandardOutput::captured)
        posix_spawn_file_actions_adddup2 (&actions, outPipe[1], STDOUT_FILENO);
    else if (output == StandardOutput::closed)
        posix_spawn_file_actions_addclose (&actions, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], STDERR_FILENO);
    const auto directory = workingDirectory.getFullPathName().toStdString();
    posix_spawn_file_actions_addchdir_np (&actions, directory.c_str());

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::close (outPipe[1]);
    ::close (errPipe[1]);

    StreamsRun run { timedOut, {}, {} };
    std::string err;
    // Two of these run side by side: reading one pipe to its end first could leave the child stuck
    // on the other.
    const auto drain = [] (int fd, std::string& into)
    {
        char buffer[4096];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) != 0;)
            if (got > 0)
                into.append (buffer, static_cast<size_t> (got));
            else if (errno != EINTR)
                break;
        ::close (fd);
    };
    std::thread outReader (drain, outPipe[0], std::ref (run.out)), errReader (drain, errPipe[0], std::ref (err));

    if (spawned)
    {
        // Time is counted in 5 ms sleeps, 24000 of them for the default timeout, so the real wait
        // can be a little longer.
        for (int waited = 0; waited < timeoutMs; waited += 5)
        {
            int status = 0;
            if (::waitpid (child, &status, WNOHANG) == child)
            {
                run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // timedOut doubles as the mark of a child not yet reaped; it is killed and then reaped,
        // and the code stays as it is.
        if (run.exitCode == timedOut)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, nullptr, 0);
        }
    }

    // The threads write into run.out and err, so both must end before either is read or run is
    // returned.
    outReader.join();
    errReader.join();
    run.err = juce::String::fromUTF8 (err.data(), static_cast<int> (err.size()));
    return run;
}

} // namespace quillfern::render::testing
