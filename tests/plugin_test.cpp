#include "plugin_test.h"

#include <algorithm>
#include <cstdio>
#include <map>

const char kFocusClass[] = "STUDIO";
const char kKeyClass[] = "BaseWindow_RootWnd";
const char kOtherClass[] = "OtherApplicationWindow";

namespace {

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

std::string MessageArguments(UINT message, WPARAM wParam, LPARAM lParam)
{
    return MessageName(message) + ", " + KeyName(wParam) + ", " + Hex(static_cast<unsigned long long>(lParam));
}

}

std::string Describe(const PostedMessage& message)
{
    return MessageArguments(message.message, message.wParam, message.lParam);
}

std::string Describe(const WindowCall& call)
{
    std::string arguments;
    if (call.function == "FindWindowA")
        arguments = '"' + call.className + "\", " + (call.titleGiven ? "a title" : "NULL");
    else if (call.function == "GetWindow")
        arguments = NameOf(call.window) + ", " + (call.value == GW_OWNER ? "GW_OWNER" : Hex(call.value));
    else if (call.function == "PostMessageA")
        arguments = NameOf(call.window) + ", " + MessageArguments(call.value, call.wParam, call.lParam);
    else if (call.function == "SetForegroundWindow")
        arguments = NameOf(call.window);
    else if (call.function == "MessageBoxA")
        arguments = NameOf(call.window) + ", type " + Hex(call.value);
    return call.function + "(" + arguments + ")";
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

WindowCall FindWindowCall(const char* className)
{
    return WindowCall { "FindWindowA", className, false, nullptr, 0, 0, 0 };
}

WindowCall GetForegroundWindowCall()
{
    return WindowCall { "GetForegroundWindow", "", false, nullptr, 0, 0, 0 };
}

WindowCall GetOwnerCall(HWND window)
{
    return WindowCall { "GetWindow", "", false, window, GW_OWNER, 0, 0 };
}

WindowCall PostCall(HWND window, const PostedMessage& message)
{
    return WindowCall { "PostMessageA", "", false, window, message.message, message.wParam, message.lParam };
}

WindowCall SetForegroundWindowCall(HWND window)
{
    return WindowCall { "SetForegroundWindow", "", false, window, 0, 0, 0 };
}

WindowCall MessageBoxCall(HWND owner, UINT type)
{
    return WindowCall { "MessageBoxA", "", false, owner, type, 0, 0 };
}

void PluginTest::SetUp()
{
    plugin = fixture::LoadPlugin();
}

void PluginTest::TearDown()
{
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
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    fixture::RemoveWindow(window);
}

void PluginTest::FlipLatch()
{
    HWND latchKey = Make(kKeyClass, "latch key window");
    ASSERT_EQ(1, Key(41, 1));
    Remove(latchKey);
    fixture::TakeCalls();
}
