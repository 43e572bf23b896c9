#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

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
};

FileIdentity identify (const juce::File& file);

// The files a run reads or writes, found by any name they have. This is the
// renderer's one rule for "the same file": a name is a known file's when it
// reaches the same device and inode, or else when its resolved path is the
// same (a file that does not exist yet has only its path).
class KnownFiles
{
public:
    struct Entry
    {
        juce::File file;
        juce::String role; // for a file written: "the output of 'x'", "the plot"
    };

    void add (const juce::File& file, const FileIdentity& identity, const juce::String& role = {});

    // The known file `identity` names, or nothing.
    const Entry* find (const FileIdentity& identity) const;

private:
    std::vector<Entry> entries;
    std::map<juce::String, size_t> byPath;
    std::map<std::pair<dev_t, ino_t>, size_t> byNode;
};

} // namespace quillfern::render
