// Hosts install an X error handler of their own, as the framework does for
// its applications. Without a window manager some window properties name
// atoms that do not exist; Xlib's default handler would end the test program.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

const auto installed = XSetErrorHandler (ignoreXError);
} // namespace
