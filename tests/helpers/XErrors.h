#pragma once

#include <dlfcn.h>

/*  A bare virtual display has no window manager: some window properties the
    framework sets or reads name atoms nobody made, and the X library's
    default handler would end the whole test run for that (the framework
    installs a handler of its own only in a standalone application). Returns
    whether the handler was installed; call it before the first window.
*/
namespace xerrors
{
inline bool keepXErrorsHarmless()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
        {
            set ([] (void*, void*)
                 { return 0; });
            return true;
        }

    return false;
}
} // namespace xerrors
