#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>
#include <utility>

namespace quillfern::render
{

// Which file a path names on disk, so that two names of one file can be told
// to be one: the path with every symbolic link resolved (as far as the path
// exists), and the device and inode when the file itself exists (a hard link
// is another path to the same inode).
struct FileIdentity
{
    juce::String resolvedPath;
    std::optional<std::pair<dev_t, ino_t>> node;

    bool isSameFileAs (const FileIdentity& other) const;
};

FileIdentity identify (const juce::File& file);

} // namespace quillfern::render
