// The tests' desktop on the real window system: the windows a test makes,
// shows and removes. The plug-in on it is in plugin_imports.cpp, the front
// in front.cpp, the keys it received in received_keys.cpp and its About
// boxes in about_boxes.cpp. Every set-up call is checked: one that fails
// throws, naming the call and its error.
#include "desktop.h"
#include "win32_desktop_parts.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::set<std::string> registeredClasses;
std::vector<HWND> madeWindows;

void RegisterClassOnce(const char* className)
{
    if (registeredClasses.count(className))
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    win32_desktop::Check(windowClass.hInstance != nullptr, "GetModuleHandleA");
    win32_desktop::Check(RegisterClassA(&windowClass) != 0, "RegisterClassA");
    registeredClasses.insert(className);
}

}

namespace win32_desktop {

std::string Failed(const char* call)
{
    return std::string(call) + " failed, error " + std::to_string(GetLastError());
}

void Check(bool succeeded, const char* call)
{
    if (!succeeded)
        throw std::runtime_error(Failed(call));
}

}

namespace desktop {

void Reset()
{
    win32_desktop::CallOffAboutBoxCloser();
    while (!madeWindows.empty())
        RemoveWindow(madeWindows.back());
    win32_desktop::ForgetCalls();
    win32_desktop::ForgetPluginKeys();
    win32_desktop::ForgetAboutBoxes();
}

HWND MakeWindow(const char* className, HWND owner)
{
    RegisterClassOnce(className);
    HWND window = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner, nullptr,
        GetModuleHandleA(nullptr), nullptr);
    win32_desktop::Check(window != nullptr, "CreateWindowExA");
    madeWindows.push_back(window);
    return window;
}

void RemoveWindow(HWND window)
{
    win32_desktop::Check(DestroyWindow(window) != FALSE, "DestroyWindow");
    // The windows it owned went with it.
    madeWindows.erase(std::remove_if(madeWindows.begin(), madeWindows.end(),
                          [window](HWND made) { return made == window || !IsWindow(made); }),
        madeWindows.end());
}

void ShowNow(HWND window, int command)
{
    // ShowWindow answers with the window's earlier visibility, not success:
    // a failure shows only as an error.
    SetLastError(0);
    ShowWindow(window, command);
    win32_desktop::Check(GetLastError() == 0, "ShowWindow");
}

ShowState StateOf(HWND window)
{
    return ShowState { IsWindowVisible(window) != FALSE, IsIconic(window) != FALSE, IsZoomed(window) != FALSE };
}

}
