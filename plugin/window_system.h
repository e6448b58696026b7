// The one place that chooses the window system: the platform's own header on
// Windows, our stand-in desktop everywhere else. Nothing else in plugin/ knows
// which one it is built against.
#ifndef REMOTEBRIDGE_WINDOW_SYSTEM_H
#define REMOTEBRIDGE_WINDOW_SYSTEM_H

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <standin_user32.h>
#endif

#endif
