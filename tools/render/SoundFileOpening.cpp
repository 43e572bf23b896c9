/*
 * Opens a sound file over the caller's callbacks and returns handle and error together.
 */
#include "render/SoundFileOpening.h"

#include <mutex>

namespace quillfern::render
{

OpenedSoundFile openSoundFile (SF_VIRTUAL_IO& io, int mode, SF_INFO& info, void* userData)
{
    static std::mutex opening;
    const std::lock_guard lock (opening);
    OpenedSoundFile opened;
    opened.file = sf_open_virtual (&io, mode, &info, userData);
    // Read while the lock is still held, or another thread's open could clear the reason.
    opened.error = opened.file == nullptr ? sf_error (nullptr) : SF_ERR_NO_ERROR;
    return opened;
}

} // namespace quillfern::render
