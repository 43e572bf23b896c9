#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace quillfern::render::testing
{

// Decaying tone bursts every 100 ms, pitched differently on each channel, so
// that the effect has hits to work on.
juce::AudioBuffer<float> makeBursts (int numChannels, int numSamples, double sampleRate);

// Writes a PCM (16 or 24 bits) or float (32 bits) WAV, failing the test if it cannot.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

struct WavContents
{
    double sampleRate;
    unsigned int bitsPerSample;
    bool isFloat;
    juce::AudioBuffer<float> audio;
};

std::optional<WavContents> readWav (const juce::File& file);

// Index of the first sample frame where the buffers differ, or -1 when they
// hold the same samples bit for bit.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Everything in the folder, hidden files included, as one sorted list.
juce::String filesUnder (const juce::File& folder);

// The renderer program run as a user runs it, its standard output and error
// gathered together. Unlike juce::ChildProcess it tells an exit code from a
// death by a signal, can send a signal, and can add to the environment.
class RendererProcess
{
public:
    // Started in `workingDirectory` when one is given.
    explicit RendererProcess (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment = {},
                              const juce::File& workingDirectory = {});
    ~RendererProcess(); // kills it if it still runs

    bool hasStarted() const noexcept { return pid > 0; }
    void sendSignal (int signal);

    // Waits until the program has its own handler for `signal` (it may start
    // slowly, under a sanitizer); false if it has none after timeoutMs.
    bool waitUntilItCatches (int signal, int timeoutMs);

    // Waits until it holds open a file in `folder` that has no name there (an
    // output it is still writing); false if it never does within timeoutMs.
    bool waitUntilItWritesUnnamedIn (const juce::File& folder, int timeoutMs);

    // False if it still runs after timeoutMs.
    bool waitForExit (int timeoutMs);

    // The exit code, or minus the signal that killed it.
    int getStatus() const noexcept { return status; }

    // Everything it printed; complete once it has exited.
    juce::String getOutput();

private:
    int pid = -1, outputPipe = -1, status = 0;
    bool exited = false;
    std::string output;
    std::thread reader;
};

struct Run
{
    int exitCode;        // minus the signal that killed it; timedOut if it did not end
    juce::String output; // standard output and error together
};

constexpr int timedOut = -1000;

// Runs the renderer to its end, or kills it after timeoutMs.
Run runRenderer (const juce::StringArray& arguments, int timeoutMs = 120000, const juce::File& workingDirectory = {});

// Where a run's standard output goes.
enum class StandardOutput
{
    captured,
    closed,  // as `>&-` leaves it
    diskFull // as `>/dev/full`: every write fails
};

struct StreamsRun
{
    int exitCode;     // minus the signal that killed it; timedOut if it did not end
    std::string out;  // standard output's bytes, when captured
    juce::String err; // standard error
};

// Runs the renderer with standard input read from `input` (if it is a file)
// and standard output and error kept apart.
StreamsRun runWithStreams (const juce::StringArray& arguments, const juce::File& input, StandardOutput output,
                           const juce::File& workingDirectory, int timeoutMs = 120000);

// The non-empty lines of a text.
juce::StringArray linesOf (const juce::String& text);

// A fresh folder per test, removed afterwards, and a message thread.
class RenderFolder : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const juce::ScopedJuceInitialiser_GUI messageThread;
    juce::File folder;
};

} // namespace quillfern::render::testing
