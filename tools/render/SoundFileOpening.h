#pragma once

#include <sndfile.h>

namespace quillfern::render
{

// What opening a file through libsndfile gave: the handle, or the reason it
// has none (SF_ERR_*).
struct OpenedSoundFile
{
    SNDFILE* file = nullptr;
    int error = SF_ERR_NO_ERROR;
};

// libsndfile tells why an open failed through one process-wide value, which
// every open, for reading or for writing, first clears. So every open in the
// renderer goes through here, one at a time, and takes its reason with it.
OpenedSoundFile openSoundFile (SF_VIRTUAL_IO& io, int mode, SF_INFO& info, void* userData);

} // namespace quillfern::render
