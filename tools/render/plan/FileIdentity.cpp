/*
 * Finds out which file on disk a path reaches, and looks files up by that. identify() takes the
 * device and inode where stat succeeds, and a path resolved as far as it exists; KnownFiles
 * indexes one list of entries by both.
 */
#include "render/plan/FileIdentity.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace quillfern::render
{

namespace
{
    std::optional<juce::String> realPathOf (const juce::File& file)
    {
        // Given a null buffer, realpath allocates the string itself, so it has to be released with
        // free.
        const std::unique_ptr<char, decltype (&std::free)> resolved (
            ::realpath (file.getFullPathName().toRawUTF8(), nullptr), &std::free);

        if (resolved == nullptr)
            return std::nullopt;

        return juce::String::fromUTF8 (resolved.get());
    }
} // namespace

FileIdentity identify (const juce::File& file)
{
    FileIdentity identity;
    struct stat info
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        identity.node = std::pair { info.st_dev, info.st_ino };

    // The deepest folder on the way that exists has its links resolved; the
    // names below it do not exist yet, so no link can hide among them.
    juce::StringArray missing;

    for (auto existing = file;; existing = existing.getParentDirectory())
    {
        if (const auto resolved = realPathOf (existing))
        {
            identity.resolvedPath = *resolved;

            // The names were gathered innermost first, so they are read backwards: for
            // /a/new/x.wav with /a resolving to /b, the list holds x.wav and new, and the result
            // is /b/new/x.wav. Trimming the slash keeps a resolved root from giving //new.
            for (int i = missing.size(); --i >= 0;)
                identity.resolvedPath = identity.resolvedPath.trimCharactersAtEnd ("/") + "/" + missing[i];

            break;
        }

        if (existing.isRoot() || existing.getParentDirectory() == existing)
        {
            identity.resolvedPath = file.getFullPathName();
            break;
        }

        missing.add (existing.getFileName());
    }

    return identity;
}

void KnownFiles::add (const juce::File& file, const FileIdentity& identity, const juce::String& role)
{
    const auto index = entries.size();
    entries.push_back ({ file, role });
    // emplace leaves an entry already under the same key in place, so the first file added is the
    // one find() returns.
    byPath.emplace (identity.resolvedPath, index);

    if (identity.node.has_value())
        byNode.emplace (*identity.node, index);
}

const KnownFiles::Entry* KnownFiles::find (const FileIdentity& identity) const
{
    // A node that matches nothing still falls through to the path, which catches a file that did
    // not exist when it was added.
    if (identity.node.has_value())
        if (const auto found = byNode.find (*identity.node); found != byNode.end())
            return &entries[found->second];

    const auto found = byPath.find (identity.resolvedPath);
    return found != byPath.end() ? &entries[found->second] : nullptr;
}

} // namespace quillfern::render
