/*
 * Makes the folder a batch writes into, and can undo just that. make() records each folder it
 * creates, and removeIfLeftEmpty() takes those back, also when make() itself fails partway.
 */
#include "render/plan/OutputFolder.h"

#include "render/FileMessages.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillfern::render
{

OutputFolder::OutputFolder (const juce::File& f) : folder (f)
{
}

juce::Result OutputFolder::make()
{
    const auto fail = [this] (const juce::String& reason)
    { return juce::Result::fail ("cannot write to output folder " + quoted (folder) + ": " + reason); };

    juce::Array<juce::File> missing;

    // Climbs until something exists or the root is reached. Inserting at the front puts parents
    // first, the order mkdir needs.
    for (auto f = folder; ! f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert (0, f);

    for (const auto& f : missing)
    {
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) == 0)
        {
            // Only folders made here are recorded, so one that was there already (EEXIST) is not
            // removed later.
            created.add (f);
        }
        else if (errno != EEXIST)
        {
            const auto reason = "cannot make " + quoted (f) + ": " + systemReason (errno);
            removeIfLeftEmpty();
            return fail (reason);
        }
    }

    if (! folder.isDirectory())
        return fail ("it is not a folder");

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
    {
        // Read before the clean-up, whose rmdir calls may change errno.
        const auto reason = systemReason (errno);
        removeIfLeftEmpty();
        return fail (reason);
    }

    return juce::Result::ok();
}

void OutputFolder::removeIfLeftEmpty() const
{
    // Innermost first; rmdir leaves a folder that holds anything.
    for (int i = created.size(); --i >= 0;)
        if (::rmdir (created[i].getFullPathName().toRawUTF8()) != 0)
            return;
}

} // namespace quillfern::render
