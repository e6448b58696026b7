#include "player_windows.h"
#include "player_classes.h"

HWND FindFocusWindow(void)
{
    return FindWindowA(kFocusWindowClass, NULL);
}

HWND FindKeyWindow(void)
{
    return FindWindowA(kKeyWindowClass, NULL);
}

void PostKey(HWND keyWindow, UINT message, WPARAM key)
{
    // A full or vanished queue is the player's affair: the result is ignored.
    PostMessageA(keyWindow, message, key, 0);
}

void PostKeyStroke(HWND keyWindow, WPARAM key)
{
    PostKey(keyWindow, WM_KEYDOWN, key);
    PostKey(keyWindow, WM_KEYUP, key);
}

void ActivatePlayer(HWND keyWindow)
{
    // The front is no use to a minimized player: it is restored first, as a
    // click on its taskbar button would. A hidden one (sent to the tray, say)
    // keeps that choice. The asynchronous form leaves the restoring to the
    // player's own thread, so a hung player cannot hold up the host.
    if (IsIconic(keyWindow) && IsWindowVisible(keyWindow))
        ShowWindowAsync(keyWindow, SW_RESTORE);
    SetForegroundWindow(keyWindow);
}
