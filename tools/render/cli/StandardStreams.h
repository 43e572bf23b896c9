#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace quillfern::render
{

// The renderer's standard input, output and error, as a command-line tool in
// a pipeline uses them.
namespace StandardStreams
{
    // Before anything else: a descriptor 0, 1 or 2 that the caller closed
    // (`>&-`) is held by a stand-in, so that no file the run opens can take
    // its number and receive the summary; writes to a closed output then fail
    // and are reported as such.
    void holdClosedDescriptors();

    // The status to end with: `status`, or 1 where standard output or error
    // could not take what was written to it (a closed stream, a full disk),
    // with a line saying so where standard error still works.
    int checkedStatus (int status);

    // Whether standard input or output is a terminal.
    bool inputIsTerminal();
    bool outputIsTerminal();

    // Copies `file`'s bytes to standard output; fails with the reason.
    juce::Result copyToStandardOutput (const juce::File& file);
    juce::Result writeToStandardOutput (const juce::MemoryBlock& bytes);
} // namespace StandardStreams

// Audio that arrives on standard input ("-" as INPUT), kept in an unnamed
// temporary file for as long as this lives, so that the renderer reads it as
// any file, seeking where it needs to.
class StandardInputCopy
{
public:
    // Reads standard input to its end; fails with the reason.
    static std::unique_ptr<StandardInputCopy> take (juce::String& error);
    ~StandardInputCopy();

    // A name under which the copy can be opened.
    juce::File getFile() const;

private:
    explicit StandardInputCopy (int fd) : descriptor (fd) {}
    int descriptor;
};

// Where a render for standard output ("-" as OUTPUT) is written first: a
// private folder under the temporary folder, removed with this. The file is
// checked as every output is, then copied out whole.
class StandardOutputStage
{
public:
    // `extension` without the dot ("wav"); fails with the reason.
    static std::unique_ptr<StandardOutputStage> make (const juce::String& extension, juce::String& error);
    ~StandardOutputStage();

    juce::File getFile() const { return folder.getChildFile ("standard-output").withFileExtension (extension); }

private:
    StandardOutputStage (const juce::File& f, const juce::String& e) : folder (f), extension (e) {}
    juce::File folder;
    juce::String extension;
};

// How a file given as "-" is named in summaries.
inline const char* const standardInputName = "/dev/stdin";
inline const char* const standardOutputName = "/dev/stdout";

} // namespace quillfern::render
