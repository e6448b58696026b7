// An in-memory desktop: top-level windows in front-to-back order, each with a
// class, an owner and a queue of posted messages.
#include "desktop.h"

#include <algorithm>
#include <strings.h>

namespace standin {
namespace {

struct Window {
    HWND handle;
    std::string className;
    HWND owner;
    std::vector<Message> queue;
};

// Handles are never reused, so a removed window's handle stays invalid.
uintptr_t lastHandle = 0;
// This order and foreground are separate: a new window joins at the back without taking the
// foreground, and removing the foreground window promotes no other.
std::vector<Window> windows; // front first
HWND foreground = nullptr;
std::vector<HWND> broughtToFront;
std::vector<MessageBoxCall> messageBoxCalls;
int messageBoxResult = IDOK;
std::vector<Call> calls;

std::vector<Window>::iterator Locate(HWND handle)
{
    return std::find_if(windows.begin(), windows.end(),
        [handle](const Window& window) { return window.handle == handle; });
}

// The pointer goes into the windows vector, so it holds only until a window is added, removed or
// reordered.
Window* Find(HWND handle)
{
    auto window = Locate(handle);
    return window == windows.end() ? nullptr : &*window;
}

void Record(const char* function, HWND window = nullptr, UINT value = 0, WPARAM wParam = 0, LPARAM lParam = 0)
{
    calls.push_back(Call { function, "", false, window, value, wParam, lParam });
}

// The swap leaves records empty, so each take returns only what was added since the last one or
// since Reset.
template <class T>
std::vector<T> Take(std::vector<T>& records)
{
    std::vector<T> taken;
    taken.swap(records);
    return taken;
}

}

// lastHandle keeps counting, so a handle from before the reset cannot name a window made after it.
void Reset()
{
    windows.clear();
    foreground = nullptr;
    broughtToFront.clear();
    messageBoxCalls.clear();
    messageBoxResult = IDOK;
    calls.clear();
}

HWND MakeWindow(const char* className, HWND owner)
{
    // Incrementing first makes the first handle 1, so a null handle never matches a window.
    HWND handle = reinterpret_cast<HWND>(++lastHandle);
    windows.push_back(Window { handle, className, owner, {} });
    return handle;
}

void RemoveWindow(HWND handle)
{
    auto window = Locate(handle);
    if (window != windows.end())
        windows.erase(window);
    if (foreground == handle)
        foreground = nullptr;
}

bool IsWindow(HWND handle)
{
    return Find(handle) != nullptr;
}

// An unknown handle clears the foreground and leaves the order alone. This path adds nothing to
// broughtToFront, which only SetForegroundWindow fills.
void BringToFront(HWND handle)
{
    auto window = Locate(handle);
    foreground = window == windows.end() ? nullptr : handle;
    // Moves one window and keeps the others in order: A, B, C with C brought forward becomes C, A,
    // B.
    if (window != windows.end())
        std::rotate(windows.begin(), window, window + 1);
}

HWND FrontWindow()
{
    return foreground;
}

std::vector<Message> TakeMessages(HWND handle)
{
    Window* window = Find(handle);
    return window ? Take(window->queue) : std::vector<Message>();
}

std::vector<HWND> TakeWindowsBroughtToFront()
{
    return Take(broughtToFront);
}

void SetMessageBoxResult(int result)
{
    messageBoxResult = result;
}

std::vector<MessageBoxCall> TakeMessageBoxCalls()
{
    return Take(messageBoxCalls);
}

std::vector<Call> TakeCalls()
{
    return Take(calls);
}

}

using namespace standin;

extern "C" {

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    Record("FindWindowA");
    // Record takes no class or title, so they are filled into the entry it has just added; no
    // other call may be recorded in between.
    calls.back().className = className ? className : "";
    calls.back().titleGiven = windowName != nullptr;
    // Windows are untitled here, so only an empty title can match; class
    // names match without regard to case, as on Windows.
    if (!className || (windowName && *windowName))
        return nullptr;
    // The search runs front to back, so of several windows sharing a class the frontmost is found.
    for (const Window& window : windows) {
        if (strcasecmp(window.className.c_str(), className) == 0)
            return window.handle;
    }
    return nullptr;
}

HWND WINAPI GetForegroundWindow(void)
{
    Record("GetForegroundWindow");
    return foreground;
}

HWND WINAPI GetWindow(HWND handle, UINT command)
{
    Record("GetWindow", handle, command);
    Window* window = Find(handle);
    // Null answers an unknown handle, a window without an owner and any command other than
    // GW_OWNER alike.
    return window && command == GW_OWNER ? window->owner : nullptr;
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record("PostMessageA", handle, message, wParam, lParam);
    Window* window = Find(handle);
    if (!window)
        return FALSE;
    window->queue.push_back(Message { message, wParam, lParam });
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND handle)
{
    Record("SetForegroundWindow", handle);
    // Checked first because BringToFront would clear the foreground for an unknown handle; a
    // failed call changes nothing but the call record.
    if (!IsWindow(handle))
        return FALSE;
    BringToFront(handle);
    broughtToFront.push_back(handle);
    return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Record("MessageBoxA", owner, type);
    // Null text or caption is stored as "", since a std::string cannot be built from a null
    // pointer.
    messageBoxCalls.push_back(MessageBoxCall { owner, text ? text : "", caption ? caption : "", type });
    return messageBoxResult;
}
}
