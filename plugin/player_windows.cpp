#include "player_windows.h"

namespace {

const char kFocusWindowClass[] = "STUDIO";
const char kKeyWindowClass[] = "BaseWindow_RootWnd";

}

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
    SetForegroundWindow(keyWindow);
}
