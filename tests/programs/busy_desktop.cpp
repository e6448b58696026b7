// busy_desktop: other programs' windows on the desktop, as a real Windows
// desktop always has them, for the checks that run selftest beside them.
// It shows N plain windows and N top-most ones (default one each), one
// visible window of each class NAME (a class of the player's, say), and one
// titled TEXT for each title; with --front the last plain one takes the
// front, and with --steal it takes it back as soon as it loses it, and again
// every MS milliseconds, as a program that pops up would; with --steal-after
// it begins only once a window of class CLASS is on the desktop (a program
// under test has begun). --shown leaves that window minimized, hidden or
// off-screen as it takes the front.
//   --hung: one more window, on a thread that stops reading its messages
//     once it is shown ("not responding"): in front, or top-most.
//   --dialog: a modal message box, owned by the last plain window, in front.
//   --typer: every MS milliseconds a key stroke (Q down, Q up) is posted to
//     whatever window is in front, as an auto-typer or a stuck key does.
// It prints "ready" once they are shown, and ends after SECONDS (default
// 120). A bad option is named, with the usage line, and exits 2. Its
// options: busy_desktop_options.cpp.
#include "busy_desktop_options.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kBusyClass[] = "RemoteBridgeBusyDesktop";
const UINT kTakeTheFront = WM_APP + 1;
bool stealing = false;

LRESULT CALLBACK BusyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATEAPP && !wParam && stealing)
        PostMessageA(window, kTakeTheFront, 0, 0);
    if (message == kTakeTheFront) {
        SetForegroundWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Register(const char* className)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BusyProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND Show(const char* className, DWORD exStyle, int index, const char* title = nullptr)
{
    std::string named = title ? title : std::string("busy desktop ") + std::to_string(index);
    return CreateWindowExA(exStyle, className, named.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20 * index,
        20 * index, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void PumpWaiting()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Brings the window to the front and sees it there, up to 5 s.
bool ToFront(HWND window)
{
    SetForegroundWindow(window);
    DWORD until = GetTickCount() + 5000;
    while (GetForegroundWindow() != window) {
        if (GetTickCount() > until)
            return false;
        Sleep(10);
    }
    return true;
}

// The top-most windows, one of each class, one of each title, then the plain
// ones; the last of them, or null when one could not be made.
HWND ShowWindows(const Options& options)
{
    std::vector<HWND> windows;
    int index = 0;
    if (!Register(kBusyClass)) {
        std::fprintf(stderr, "busy_desktop: cannot register its window class, error %lu\n", GetLastError());
        return nullptr;
    }
    for (int i = 0; i < options.topmost; ++i)
        windows.push_back(Show(kBusyClass, WS_EX_TOPMOST, ++index));
    for (const char* className : options.classes) {
        if (!Register(className)) {
            std::fprintf(stderr, "busy_desktop: cannot register class \"%s\", error %lu\n", className, GetLastError());
            return nullptr;
        }
        windows.push_back(Show(className, 0, ++index));
    }
    for (const char* title : options.titles)
        windows.push_back(Show(kBusyClass, 0, ++index, title));
    for (int i = 0; i < options.plain; ++i)
        windows.push_back(Show(kBusyClass, 0, ++index));
    for (HWND window : windows) {
        if (!window) {
            std::fprintf(stderr, "busy_desktop: cannot make its windows, error %lu\n", GetLastError());
            return nullptr;
        }
    }
    if (windows.empty())
        std::fprintf(stderr, "busy_desktop: asked for no window at all\n");
    return windows.empty() ? nullptr : windows.back();
}

// Puts the window in front and then shows it as asked: still the active
// window of its program, as a window a user has minimized, or one a program
// hid or moved off the screen, stays.
bool PutInFront(HWND window, const std::string& shown)
{
    if (!ToFront(window)) {
        std::fprintf(stderr, "busy_desktop: its window did not come to the front within 5 s\n");
        return false;
    }
    if (shown == "minimized")
        ShowWindow(window, SW_MINIMIZE);
    else if (shown == "hidden")
        ShowWindow(window, SW_HIDE);
    else if (shown == "offscreen")
        SetWindowPos(window, nullptr, -30000, -30000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (shown == "hidden" || shown == "offscreen")
        SetForegroundWindow(window);
    PumpWaiting();
    std::fprintf(stderr, "busy_desktop: %s, and in front: %s\n", shown.empty() ? "shown" : shown.c_str(),
        GetForegroundWindow() == window ? "its window" : "another");
    return true;
}

// Under Wine a new thread starts on the window station's default desktop,
// not on the one this program was started on: its windows join the others.
HDESK mainDesktop = nullptr;

// The hung window's thread: it shows its window, pumps until it is shown
// (and in front, when asked), says so, and then never reads a message again.
struct Hung {
    bool front;
    HANDLE shown;
    HWND window;
};

DWORD WINAPI HungThread(void* parameter)
{
    SetThreadDesktop(mainDesktop);
    Hung* hung = static_cast<Hung*>(parameter);
    hung->window = CreateWindowExA(hung->front ? 0 : WS_EX_TOPMOST, kBusyClass, "busy desktop, not responding",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (hung->window && hung->front && !ToFront(hung->window))
        hung->window = nullptr;
    PumpWaiting();
    SetEvent(hung->shown);
    Sleep(INFINITE);
    return 0;
}

bool ShowHung(bool front)
{
    // Static: the thread keeps it for as long as the program runs.
    static Hung made = { front, CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr };
    if (!CreateThread(nullptr, 0, HungThread, &made, 0, nullptr)
        || WaitForSingleObject(made.shown, 5000) != WAIT_OBJECT_0 || !made.window) {
        std::fprintf(stderr, "busy_desktop: its window that stops answering was not shown%s within 5 s\n",
            made.front ? " in front" : "");
        return false;
    }
    return true;
}

// The dialog's thread: a box owned by the window, as a program asking its
// user something shows it.
DWORD WINAPI DialogThread(void* owner)
{
    SetThreadDesktop(mainDesktop);
    MessageBoxA(static_cast<HWND>(owner), "A question no one answers.", "busy desktop's question",
        MB_OKCANCEL | MB_ICONQUESTION);
    return 0;
}

BOOL CALLBACK NoteBox(HWND window, LPARAM found)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The thread's shown message box, or null.
HWND BoxOf(DWORD thread)
{
    HWND box = nullptr;
    EnumThreadWindows(thread, NoteBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

// A modal box owned by the window, shown on a thread of its own and brought
// to the front.
bool AskInFront(HWND owner)
{
    DWORD thread = 0;
    HANDLE asking = CreateThread(nullptr, 0, DialogThread, owner, 0, &thread);
    DWORD until = GetTickCount() + 5000;
    HWND box = nullptr;
    while (asking && !(box = BoxOf(thread))) {
        if (GetTickCount() > until) {
            std::fprintf(stderr, "busy_desktop: its message box was not shown within 5 s\n");
            return false;
        }
        // The box disables its owner, a window of this thread's: that waits
        // for this thread to read its messages.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpWaiting();
    }
    if (!asking || !ToFront(box)) {
        std::fprintf(stderr, "busy_desktop: its message box did not come to the front within 5 s\n");
        return false;
    }
    return true;
}

bool AnyWindowOf(const std::vector<const char*>& classes)
{
    for (const char* className : classes) {
        if (FindWindowA(className, nullptr))
            return true;
    }
    return false;
}

// Every window is one thread's: pumps its messages until the time is up,
// taking the front back and typing as asked.
int RunFor(const Options& options, HWND last)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(options.seconds) * 1000;
    for (;;) {
        DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0)
            return 0;
        DWORD wait = end - now;
        DWORD every = options.steal ? options.steal : options.typer;
        if (every && wait > every)
            wait = every;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT) {
            if (options.steal && !stealing && AnyWindowOf(options.stealAfter))
                stealing = true;
            if (stealing)
                SetForegroundWindow(last);
            if (HWND target = options.typer ? GetForegroundWindow() : nullptr) {
                PostMessageA(target, WM_KEYDOWN, 'Q', 0x00100001);
                PostMessageA(target, WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0100001u));
            }
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            DispatchMessageA(&msg);
        }
    }
}

}

int main(int argc, char** argv)
{
    Options options;
    std::string problem = ReadOptions(argc, argv, &options);
    if (!problem.empty()) {
        std::fprintf(stderr, "busy_desktop: %s\n%s\n", problem.c_str(), UsageLine().c_str());
        return 2;
    }
    mainDesktop = GetThreadDesktop(GetCurrentThreadId());
    HWND last = ShowWindows(options);
    if (!last)
        return 1;
    if ((options.front || options.dialog || !options.shown.empty()) && !PutInFront(last, options.shown))
        return 1;
    if (options.dialog && !AskInFront(last))
        return 1;
    if (!options.hung.empty() && !ShowHung(options.hung == "front"))
        return 1;
    stealing = options.steal != 0 && options.stealAfter.empty();
    std::printf("ready\n");
    std::fflush(stdout);
    return RunFor(options, last);
}
