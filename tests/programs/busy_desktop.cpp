// busy_desktop: other programs' windows on the desktop, as a real Windows
// desktop always has them, for the checks that run selftest beside them.
//   busy_desktop [--plain N] [--topmost N] [--front] [--steal MS] [--class NAME]... [--title TEXT]...
//                [--hung front|topmost] [--dialog] [--shown minimized|hidden|offscreen] [--typer MS]
//                [--for SECONDS]
// It shows N plain windows and N top-most ones (default one each), one
// visible window of each class NAME (a class of the player's, say), and one
// titled TEXT for each title; with --front the last plain one takes the
// front, and with --steal it takes it back as soon as it loses it, and again
// every MS milliseconds, as a program that pops up would. --shown leaves that
// window minimized, hidden or off-screen as it takes the front.
//   --hung: one more window, on a thread that stops reading its messages
//     once it is shown ("not responding"): in front, or top-most.
//   --dialog: a modal message box, owned by the last plain window, in front.
//   --typer: every MS milliseconds a key stroke (Q down, Q up) is posted to
//     whatever window is in front, as an auto-typer or a stuck key does.
// It prints "ready" once they are shown, and ends after SECONDS (default
// 120). A bad option is named, with this usage, and exits 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: busy_desktop [--plain N] [--topmost N] [--front] [--steal MS] [--class NAME]... "
                      "[--title TEXT]... [--hung front|topmost] [--dialog] [--shown minimized|hidden|offscreen] "
                      "[--typer MS] [--for SECONDS]";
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

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "busy_desktop: %s\n%s\n", problem.c_str(), kUsage);
    return 2;
}

// A count from 0 to limit; -1 when the text is not one.
int Count(const char* text, int limit)
{
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 6)
        return -1;
    int value = std::atoi(text);
    return value <= limit ? value : -1;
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

// The hung window's thread: it shows its window, pumps until it is shown
// (and in front, when asked), says so, and then never reads a message again.
struct Hung {
    bool front;
    HANDLE shown;
    HWND window;
};

// Under Wine a new thread starts on the window station's default desktop,
// not on the one this program was started on: its windows join the others.
HDESK mainDesktop = nullptr;

DWORD WINAPI HungThread(void* parameter)
{
    SetThreadDesktop(mainDesktop);
    Hung* hung = static_cast<Hung*>(parameter);
    hung->window = CreateWindowExA(hung->front ? 0 : WS_EX_TOPMOST, kBusyClass, "busy desktop, not responding",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (hung->window && hung->front && !ToFront(hung->window))
        hung->window = nullptr;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    SetEvent(hung->shown);
    Sleep(INFINITE);
    return 0;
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

}

int main(int argc, char** argv)
{
    int plain = 1;
    int topmost = 1;
    bool front = false;
    int seconds = 120;
    int steal = 0;
    int typer = 0;
    bool dialog = false;
    std::string hung;
    std::string shown;
    std::vector<const char*> classes;
    std::vector<const char*> titles;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--front" || option == "--dialog") {
            (option == "--front" ? front : dialog) = true;
            continue;
        }
        if (option != "--plain" && option != "--topmost" && option != "--class" && option != "--for"
            && option != "--steal" && option != "--title" && option != "--hung" && option != "--shown"
            && option != "--typer")
            return Usage("no option \"" + option + "\"");
        if (!value)
            return Usage(option + " needs a value");
        ++i;
        if (option == "--class" || option == "--title") {
            (option == "--class" ? classes : titles).push_back(value);
            continue;
        }
        if (option == "--hung" || option == "--shown") {
            std::string word = value;
            bool known = option == "--hung" ? word == "front" || word == "topmost"
                                            : word == "minimized" || word == "hidden" || word == "offscreen";
            if (!known)
                return Usage(option + " takes " + (option == "--hung" ? "front or topmost" : "minimized, hidden or offscreen")
                    + ", not \"" + word + "\"");
            (option == "--hung" ? hung : shown) = word;
            continue;
        }
        int limit = option == "--for" || option == "--steal" || option == "--typer" ? 3600 : 20;
        int count = Count(value, limit);
        if (count < 0 || ((option == "--steal" || option == "--typer") && count == 0))
            return Usage(option + " takes a whole number up to " + std::to_string(limit) + ", not \"" + value + "\"");
        (option == "--plain" ? plain
                : option == "--topmost" ? topmost
                : option == "--steal"   ? steal
                : option == "--typer"   ? typer
                                        : seconds)
            = count;
    }
    if ((front || steal || dialog || !shown.empty()) && plain == 0)
        return Usage("--front, --steal, --dialog and --shown need a plain window to put in front");
    mainDesktop = GetThreadDesktop(GetCurrentThreadId());
    std::vector<HWND> windows;
    int index = 0;
    if (!Register(kBusyClass)) {
        std::fprintf(stderr, "busy_desktop: cannot register its window class, error %lu\n", GetLastError());
        return 1;
    }
    for (int i = 0; i < topmost; ++i)
        windows.push_back(Show(kBusyClass, WS_EX_TOPMOST, ++index));
    for (const char* className : classes) {
        if (!Register(className)) {
            std::fprintf(stderr, "busy_desktop: cannot register class \"%s\", error %lu\n", className, GetLastError());
            return 1;
        }
        windows.push_back(Show(className, 0, ++index));
    }
    for (const char* title : titles)
        windows.push_back(Show(kBusyClass, 0, ++index, title));
    for (int i = 0; i < plain; ++i)
        windows.push_back(Show(kBusyClass, 0, ++index));
    for (HWND window : windows) {
        if (!window) {
            std::fprintf(stderr, "busy_desktop: cannot make its windows, error %lu\n", GetLastError());
            return 1;
        }
    }
    HWND last = windows.back();
    if (front || dialog || !shown.empty()) {
        if (!ToFront(last)) {
            std::fprintf(stderr, "busy_desktop: its window did not come to the front within 5 s\n");
            return 1;
        }
        // Still the active window of its program, as a window a user has
        // minimized, or one a program hid or moved off the screen, stays.
        if (shown == "minimized")
            ShowWindow(last, SW_MINIMIZE);
        else if (shown == "hidden")
            ShowWindow(last, SW_HIDE);
        else if (shown == "offscreen")
            SetWindowPos(last, nullptr, -30000, -30000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (shown == "hidden" || shown == "offscreen")
            SetForegroundWindow(last);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::fprintf(stderr, "busy_desktop: %s, and in front: %s\n", shown.empty() ? "shown" : shown.c_str(),
            GetForegroundWindow() == last ? "its window" : "another");
    }
    if (dialog) {
        DWORD thread = 0;
        HANDLE asking = CreateThread(nullptr, 0, DialogThread, last, 0, &thread);
        DWORD until = GetTickCount() + 5000;
        HWND box = nullptr;
        while (asking && !(box = BoxOf(thread))) {
            if (GetTickCount() > until) {
                std::fprintf(stderr, "busy_desktop: its message box was not shown within 5 s\n");
                return 1;
            }
            // The box disables its owner, a window of this thread's: that
            // waits for this thread to read its messages.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        if (!asking || !ToFront(box)) {
            std::fprintf(stderr, "busy_desktop: its message box did not come to the front within 5 s\n");
            return 1;
        }
    }
    if (!hung.empty()) {
        Hung made = { hung == "front", CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr };
        if (!CreateThread(nullptr, 0, HungThread, &made, 0, nullptr)
            || WaitForSingleObject(made.shown, 5000) != WAIT_OBJECT_0 || !made.window) {
            std::fprintf(stderr, "busy_desktop: its window that stops answering was not shown%s within 5 s\n",
                made.front ? " in front" : "");
            return 1;
        }
    }
    stealing = steal != 0;
    std::printf("ready\n");
    std::fflush(stdout);
    // Every window is one thread's: pump its messages until the time is up.
    DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    for (;;) {
        DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0)
            return 0;
        DWORD wait = end - now;
        DWORD every = steal ? steal : typer;
        if (every && wait > every)
            wait = every;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT) {
            if (steal)
                SetForegroundWindow(last);
            if (HWND target = typer ? GetForegroundWindow() : nullptr) {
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
