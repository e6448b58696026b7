// What the files of the Win32 desktop (win32_desktop.cpp and its parts) ask
// of each other: the checked set-up calls, the recorders' effects on the
// front, the received keys and the About boxes, and what Reset forgets.
#ifndef HARNESS_DESKTOP_WIN32_DESKTOP_PARTS_H
#define HARNESS_DESKTOP_WIN32_DESKTOP_PARTS_H

#include "window_calls.h"

#include <windows.h>

#include <string>

namespace win32_desktop {

// win32_desktop.cpp: "CALL failed, error N", with GetLastError's N.
std::string Failed(const char* call);
// Throws Failed(call) unless a set-up call succeeded.
void Check(bool succeeded, const char* call);

// plugin_imports.cpp: forgets every recorded call, and FindWindowA's
// remembered answers.
void ForgetCalls();

// front.cpp: SetForegroundWindow, unless the desktop refuses the front.
BOOL SetForegroundUnlessRefused(HWND window);
// What a failure says of a window: its class, and whose it is.
std::string DescribeWindow(HWND window);

// received_keys.cpp: a key message the plug-in posted to the window.
void NotePluginKey(HWND window, const PostedMessage& message);
void ForgetPluginKeys();

// about_boxes.cpp: the plug-in's MessageBoxA, shown and answered when an
// answer waits, else kept unshown and ended with 0.
int ShowAboutBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Ends a closer still waiting for a box that no call will show now.
void CallOffAboutBoxCloser();
// Forgets every box taken and the answer waiting.
void ForgetAboutBoxes();

}

#endif
