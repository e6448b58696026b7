/*
 * Asks Windows afresh on every call and keeps nothing between calls, so each answer holds only for
 * the moment it was read.
 */
#include "seen_desktop.h"

#include "../player/player_protocol.h"

#include <cstring>

bool DisplayIsHeadless()
{
    char driver[32] = "";
    DWORD size = sizeof driver;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    LONG read = RegQueryValueExA(key, "Graphics", nullptr, nullptr, reinterpret_cast<BYTE*>(driver), &size);
    RegCloseKey(key);
    // A missing value, or one too long for driver, makes read an error and counts as not headless.
    return read == ERROR_SUCCESS && std::strcmp(driver, "null") == 0;
}

FrontWindow SeenInFront()
{
    HWND focus = FindWindowA(kFocusWindowClass, nullptr);
    HWND front = GetForegroundWindow();
    if (!focus)
        return NoFocusWindow;
    if (!front)
        return NoWindowInFront;
    if (front == focus)
        return FocusWindowInFront;
    // An owned window has a handle of its own, so the equality test above misses it.
    if (GetWindow(front, GW_OWNER) == focus)
        return OwnedWindowInFront;
    if (front == FindWindowA(kKeyWindowClass, nullptr))
        return KeyWindowInFront;
    return OtherWindowInFront;
}

bool PlayerInFront()
{
    HWND front = GetForegroundWindow();
    return front && (front == FindWindowA(kKeyWindowClass, nullptr) || front == FindWindowA(kFocusWindowClass, nullptr));
}
