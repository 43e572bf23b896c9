/* Preloaded into the renderer by its tests: every read of a file whose name
 * ends in "-stalls.wav" waits forever, as a read from a stalled network share
 * does, so that the tests can show that a signal still ends the run. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static volatile int stalledDescriptor = -1;

static int endsInStallName (const char* path)
{
    static const char suffix[] = "-stalls.wav";
    const size_t length = strlen (path), suffixLength = sizeof (suffix) - 1;
    return length >= suffixLength && strcmp (path + length - suffixLength, suffix) == 0;
}

static int noteOpened (const char* path, int fd)
{
    if (fd >= 0 && endsInStallName (path))
        stalledDescriptor = fd;

    return fd;
}

/* The mode is passed only when a file may be made. */
static mode_t modeOf (int flags, va_list* arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (*arguments, int) : 0;
}

static int openThrough (const char* symbol, const char* path, int flags, mode_t mode)
{
    int (*next) (const char*, int, ...) = (int (*) (const char*, int, ...)) dlsym (RTLD_NEXT, symbol);
    return noteOpened (path, next (path, flags, mode));
}

int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, &arguments);
    va_end (arguments);
    return openThrough ("open", path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, &arguments);
    va_end (arguments);
    return openThrough ("open64", path, flags, mode);
}

ssize_t read (int fd, void* buffer, size_t count)
{
    if (fd >= 0 && fd == stalledDescriptor)
        for (;;)
            pause();

    ssize_t (*next) (int, void*, size_t) = (ssize_t (*) (int, void*, size_t)) dlsym (RTLD_NEXT, "read");
    return next (fd, buffer, count);
}
