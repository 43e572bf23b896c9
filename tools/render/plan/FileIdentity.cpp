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
        const std::unique_ptr<char, decltype (&std::free)> resolved (
            ::realpath (file.getFullPathName().toRawUTF8(), nullptr), &std::free);

        if (resolved == nullptr)
            return std::nullopt;

        return juce::String::fromUTF8 (resolved.get());
    }
} // namespace

bool FileIdentity::isSameFileAs (const FileIdentity& other) const
{
    if (node.has_value() && other.node.has_value())
        return *node == *other.node;

    return resolvedPath == other.resolvedPath;
}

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

} // namespace quillfern::render
