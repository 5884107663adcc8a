#pragma once
// Keeps every shared library the test process has loaded so far loaded until
// the process ends. The window system's graphics driver (Mesa's DRI driver,
// which Qt's Wayland plugin opens through EGL) is unloaded when the
// application object goes, before LeakSanitizer looks at the heap: a block
// the driver keeps for its whole life then reads as a leak, with an
// "<unknown module>" stack that no suppression can name. Kept loaded, the
// driver's own data still points to it.
#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>

inline void keepLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
inline void keepLoadedLibraries() {}
#endif
