// An in-memory desktop: top-level windows in front-to-back order, each with a
// class, an owner, a show state and a queue of posted messages. It is both
// the stand-in USER32 (standin/standin_user32.h) and the tests' desktop
// (desktop.h).
#include "standin_user32.h"
#include "desktop.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <strings.h>

namespace {

struct Window {
    HWND handle;
    std::string className;
    HWND owner;
    bool shown;
    bool minimized;
    bool maximized;
    bool restoresToMaximized; // minimized from the maximized state
    std::vector<PostedMessage> queue;
};

// Handles are never reused, so a removed window's handle stays invalid.
uintptr_t lastHandle = 0;
std::vector<Window> windows; // front first
HWND foreground = nullptr;
std::vector<AboutBox> aboutBoxes;
// The answer for the next About box alone, once a test has given one.
bool answerWaiting = false;
int nextBoxAnswer = 0;
std::vector<WindowCall> calls;

std::vector<Window>::iterator Locate(HWND handle)
{
    return std::find_if(windows.begin(), windows.end(),
        [handle](const Window& window) { return window.handle == handle; });
}

Window* Find(HWND handle)
{
    auto window = Locate(handle);
    return window == windows.end() ? nullptr : &*window;
}

void Record(const WindowCall& call)
{
    calls.push_back(call);
}

template <class T>
std::vector<T> Take(std::vector<T>& records)
{
    std::vector<T> taken;
    taken.swap(records);
    return taken;
}

// ShowWindow's effect on the state, for the commands the tests use.
void ApplyShowCommand(Window* window, int command)
{
    switch (command) {
    case SW_HIDE:
        window->shown = false;
        return;
    case SW_SHOWNORMAL:
        window->shown = true;
        window->minimized = window->maximized = false;
        return;
    case SW_SHOWMINIMIZED:
        window->shown = true;
        if (!window->minimized)
            window->restoresToMaximized = window->maximized;
        window->minimized = true;
        window->maximized = false;
        return;
    case SW_SHOWMAXIMIZED:
        window->shown = true;
        window->minimized = false;
        window->maximized = true;
        return;
    case SW_RESTORE:
        // A minimized window returns to the state it was minimized from.
        window->shown = true;
        window->maximized = window->minimized && window->restoresToMaximized;
        window->minimized = false;
        return;
    }
}

}

namespace desktop {

void Reset()
{
    windows.clear();
    foreground = nullptr;
    aboutBoxes.clear();
    answerWaiting = false;
    calls.clear();
}

HWND MakeWindow(const char* className, HWND owner)
{
    HWND handle = reinterpret_cast<HWND>(++lastHandle);
    windows.push_back(Window { handle, className, owner, false, false, false, false, {} });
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

void BringToFront(HWND handle)
{
    auto window = Locate(handle);
    foreground = window == windows.end() ? nullptr : handle;
    if (window != windows.end())
        std::rotate(windows.begin(), window, window + 1);
}

HWND FrontWindow()
{
    return foreground;
}

std::string DescribeFront()
{
    return foreground ? "window " + std::to_string(reinterpret_cast<uintptr_t>(foreground)) : "no window";
}

HWND OtherProgramWindow()
{
    // The stand-in has no processes: a window of a class no test makes, made
    // again after each reset.
    static HWND other = nullptr;
    if (!other || Locate(other) == windows.end())
        other = MakeWindow("StandInOtherProgram", nullptr);
    return other;
}

bool FrontRefused()
{
    return false;
}

void ShowNow(HWND handle, int command)
{
    if (Window* window = Find(handle))
        ApplyShowCommand(window, command);
}

ShowState StateOf(HWND handle)
{
    Window* window = Find(handle);
    if (!window)
        return ShowState { false, false, false };
    return ShowState { window->shown, window->minimized, window->maximized };
}

std::vector<PostedMessage> TakeMessages(HWND handle)
{
    Window* window = Find(handle);
    return window ? Take(window->queue) : std::vector<PostedMessage>();
}

void AnswerNextAboutBox(int result)
{
    answerWaiting = true;
    nextBoxAnswer = result;
}

std::vector<AboutBox> TakeAboutBoxes()
{
    return Take(aboutBoxes);
}

std::vector<WindowCall> TakeCalls()
{
    return Take(calls);
}

}

extern "C" {

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    Record(FindWindowCall(className, windowName != nullptr));
    // Windows are untitled here, so only an empty title can match; class
    // names match without regard to case, as on Windows.
    if (!className || (windowName && *windowName))
        return nullptr;
    for (const Window& window : windows) {
        if (strcasecmp(window.className.c_str(), className) == 0)
            return window.handle;
    }
    return nullptr;
}

HWND WINAPI GetForegroundWindow(void)
{
    Record(GetForegroundWindowCall());
    return foreground;
}

HWND WINAPI GetWindow(HWND handle, UINT command)
{
    Record(GetWindowCall(handle, command));
    Window* window = Find(handle);
    return window && command == GW_OWNER ? window->owner : nullptr;
}

BOOL WINAPI IsIconic(HWND handle)
{
    Record(IsIconicCall(handle));
    Window* window = Find(handle);
    return window && window->minimized ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND handle)
{
    Record(IsWindowVisibleCall(handle));
    Window* window = Find(handle);
    return window && window->shown ? TRUE : FALSE;
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostedMessage posted { message, wParam, lParam };
    Record(PostCall(handle, posted));
    Window* window = Find(handle);
    if (!window)
        return FALSE;
    window->queue.push_back(posted);
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND handle)
{
    Record(SetForegroundWindowCall(handle));
    if (!Find(handle))
        return FALSE;
    desktop::BringToFront(handle);
    return TRUE;
}

BOOL WINAPI ShowWindowAsync(HWND handle, int command)
{
    Record(ShowWindowAsyncCall(handle, command));
    Window* window = Find(handle);
    if (!window)
        return FALSE;
    ApplyShowCommand(window, command);
    return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Record(MessageBoxCall(owner, type));
    bool answered = answerWaiting;
    answerWaiting = false;
    aboutBoxes.push_back(AboutBox { owner, text ? text : "", caption ? caption : "", type, answered });
    return answered ? nextBoxAnswer : 0;
}
}
