// The dialog box a thread shows: the box of a MessageBoxA call that thread
// is inside, whatever its caption.
#ifndef HARNESS_DESKTOP_WIN32_THREAD_DIALOG_H
#define HARNESS_DESKTOP_WIN32_THREAD_DIALOG_H

#include <windows.h>

#include <vector>

// The thread's first top-level window of the dialog class ("#32770"), or
// nullptr; with visibleOnly, the first one that is visible.
HWND DialogOfThread(DWORD thread, bool visibleOnly);

// Every top-level window of the dialog class the thread has, shown or not.
std::vector<HWND> DialogsOfThread(DWORD thread);

#endif
