// The player as the plug-in reaches it: two top-level windows found by class,
// looked up afresh by every call that needs them and never kept.
#ifndef REMOTEBRIDGE_PLAYER_WINDOWS_H
#define REMOTEBRIDGE_PLAYER_WINDOWS_H

#include "window_system.h"

HWND FindFocusWindow(void);
HWND FindKeyWindow(void);

// Queues one key message; never waits for the player.
void PostKey(HWND keyWindow, UINT message, WPARAM key);
// WM_KEYDOWN then WM_KEYUP for key.
void PostKeyStroke(HWND keyWindow, WPARAM key);
// Brings the key window to the front, restoring it first when it is minimized
// and visible.
void ActivatePlayer(HWND keyWindow);

#endif
