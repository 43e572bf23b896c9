#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillfern::render
{

// Where an output is written until it is complete. On Linux it is an unnamed
// file (O_TMPFILE) in the target's folder, which a killed process or a power
// cut leaves nowhere, linked into place by commit(); where the file system
// cannot do that, a hidden temporary file beside the target, renamed into
// place. Either way no reader ever sees a partial file under the target's name.
class StagedFile
{
public:
    enum class Kind
    {
        unnamedWherePossible,
        hiddenBesideTarget
    };

    explicit StagedFile (const juce::File& target, Kind kind = Kind::unnamedWherePossible);
    ~StagedFile();

    // Once; nullptr when nothing can be created in the target's folder
    // (getCreateError() says why). The stream must be gone before commit().
    std::unique_ptr<juce::OutputStream> createOutputStream();
    juce::String getCreateError() const { return createError; }

    // Makes the written file the target, durably. Without replaceExisting it
    // fails, changing nothing, if the target exists by then.
    juce::Result commit (bool replaceExisting);

    bool isUnnamed() const noexcept { return descriptor >= 0; }

    // A name under which what has been written so far can be read back
    // before it is put in place.
    juce::File getReadableFile() const;

    // The system's reason for the first failed write, or 0.
    int getWriteError() const noexcept { return writeError; }

    // For a process that must end at once: removes the hidden files of the
    // staged files still alive. Safe to call from any thread.
    static void removeHiddenFilesAtExit() noexcept;

private:
    juce::Result commitUnnamed (bool replaceExisting);

    juce::File target;
    int descriptor = -1;
    int writeError = 0;
    juce::String createError;
    std::unique_ptr<juce::TemporaryFile> hidden;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};

} // namespace quillfern::render
