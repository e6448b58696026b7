/*
 * Puts window-system calls and posted messages into words, and gives each test a loaded plug-in
 * and windows that are removed when it ends. Make records a window in two places: windows, which
 * Remove and TearDown work through, and windowNames, which Describe reads to print a handle by
 * name. The plug-in has to be loaded before Key or FlipLatch is used, and it is freed after the
 * last recorded window has gone.
 */
#include "plugin_test.h"

#include <algorithm>
#include <cstdio>
#include <map>

const char kFocusClass[] = "STUDIO";
const char kKeyClass[] = "BaseWindow_RootWnd";
const char kOtherClass[] = "OtherApplicationWindow";

namespace {

// Outlives both windows and tests: nothing erases an entry, and Make overwrites it when a handle
// value comes back.
std::map<HWND, std::string> windowNames;

std::string Hex(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

std::string NameOf(HWND window)
{
    if (!window)
        return "NULL";
    auto named = windowNames.find(window);
    return named != windowNames.end() ? named->second : "window " + Hex(reinterpret_cast<uintptr_t>(window));
}

std::string MessageName(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    }
    return "message " + Hex(message);
}

std::string KeyName(WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        return "VK_LEFT";
    case VK_UP:
        return "VK_UP";
    case VK_RIGHT:
        return "VK_RIGHT";
    case VK_DOWN:
        return "VK_DOWN";
    }
    if (key >= 'A' && key <= 'Z')
        return std::string("'") + static_cast<char>(key) + "'";
    return Hex(key);
}

std::string ShowCommandName(UINT command)
{
    switch (command) {
    case SW_HIDE:
        return "SW_HIDE";
    case SW_SHOWNORMAL:
        return "SW_SHOWNORMAL";
    case SW_SHOWMINIMIZED:
        return "SW_SHOWMINIMIZED";
    case SW_SHOWMAXIMIZED:
        return "SW_SHOWMAXIMIZED";
    case SW_RESTORE:
        return "SW_RESTORE";
    }
    return Hex(command);
}

}

std::string Describe(const PostedMessage& message)
{
    return MessageName(message.message) + ", " + KeyName(message.wParam) + ", "
        + Hex(static_cast<unsigned long long>(message.lParam));
}

std::string Describe(const WindowCall& call)
{
    switch (call.function) {
    case Api::FindWindowA:
        return "FindWindowA(\"" + call.className + "\", " + (call.titleGiven ? "a title" : "NULL") + ")";
    case Api::GetForegroundWindow:
        return "GetForegroundWindow()";
    case Api::GetWindow:
        return "GetWindow(" + NameOf(call.window) + ", " + (call.command == GW_OWNER ? "GW_OWNER" : Hex(call.command))
            + ")";
    case Api::IsIconic:
        return "IsIconic(" + NameOf(call.window) + ")";
    case Api::IsWindowVisible:
        return "IsWindowVisible(" + NameOf(call.window) + ")";
    case Api::MessageBoxA:
        return "MessageBoxA(" + NameOf(call.window) + ", type " + Hex(call.boxType) + ")";
    case Api::PostMessageA:
        return "PostMessageA(" + NameOf(call.window) + ", " + Describe(call.posted) + ")";
    case Api::SetForegroundWindow:
        return "SetForegroundWindow(" + NameOf(call.window) + ")";
    case Api::ShowWindowAsync:
        return "ShowWindowAsync(" + NameOf(call.window) + ", " + ShowCommandName(call.command) + ")";
    }
    return "an unknown call";
}

PostedMessage KeyDown(WPARAM key)
{
    return PostedMessage { WM_KEYDOWN, key, 0 };
}

PostedMessage KeyUp(WPARAM key)
{
    return PostedMessage { WM_KEYUP, key, 0 };
}

std::vector<PostedMessage> Stroke(WPARAM key)
{
    return { KeyDown(key), KeyUp(key) };
}

void PluginTest::SetUp()
{
    plugin = fixture::LoadPlugin();
}

void PluginTest::TearDown()
{
    // Remove takes the handle out of windows, which is what ends the loop. The last made goes
    // first, so an owned window is removed before its owner.
    while (!windows.empty())
        Remove(windows.back());
    fixture::FreePlugin();
}

HWND PluginTest::Make(const char* className, const char* name, HWND owner)
{
    HWND window = fixture::MakeWindow(className, owner);
    windows.push_back(window);
    windowNames[window] = name;
    return window;
}

void PluginTest::Remove(HWND window)
{
    // The handle came by value, so erasing the entry that TearDown read it from does not disturb
    // it. A handle not in the list leaves the list unchanged.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    fixture::RemoveWindow(window);
}

void PluginTest::FlipLatch()
{
    // Code 41 at state 1 is taken just when a key window exists, so one is made and removed here.
    // Each call toggles the latch.
    HWND latchKey = Make(kKeyClass, "latch key window");
    // A failure returns from FlipLatch alone; the window is still in windows, so TearDown removes
    // it.
    ASSERT_EQ(1, Key(41, 1));
    Remove(latchKey);
    fixture::TakeCalls();
}
