// busy_desktop: other programs' windows on the desktop, as a real Windows
// desktop always has them, for the checks that run selftest beside them.
//   busy_desktop [--plain N] [--topmost N] [--front] [--steal MS] [--class NAME]... [--for SECONDS]
// It shows N plain windows and N top-most ones (default one each), and one
// visible window of each class NAME (a class of the player's, say); with
// --front the last plain one takes the front, and with --steal it takes it
// back as soon as it loses it, and again every MS milliseconds, as a program
// that pops up would. It prints "ready" once they
// are shown, and ends after SECONDS (default 120). A bad option is named,
// with this usage, and exits 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[]
    = "usage: busy_desktop [--plain N] [--topmost N] [--front] [--steal MS] [--class NAME]... [--for SECONDS]";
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

HWND Show(const char* className, DWORD exStyle, int index)
{
    std::string title = std::string("busy desktop ") + std::to_string(index);
    return CreateWindowExA(exStyle, className, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20 * index,
        20 * index, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}

int main(int argc, char** argv)
{
    int plain = 1;
    int topmost = 1;
    bool front = false;
    int seconds = 120;
    int steal = 0;
    std::vector<const char*> classes;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--front") {
            front = true;
            continue;
        }
        if (option != "--plain" && option != "--topmost" && option != "--class" && option != "--for"
            && option != "--steal")
            return Usage("no option \"" + option + "\"");
        if (!value)
            return Usage(option + " needs a value");
        ++i;
        if (option == "--class") {
            classes.push_back(value);
            continue;
        }
        int limit = option == "--for" || option == "--steal" ? 3600 : 20;
        int count = Count(value, limit);
        if (count < 0 || (option == "--steal" && count == 0))
            return Usage(option + " takes a whole number up to " + std::to_string(limit) + ", not \"" + value + "\"");
        (option == "--plain" ? plain : option == "--topmost" ? topmost : option == "--steal" ? steal : seconds) = count;
    }
    if ((front || steal) && plain == 0)
        return Usage("--front and --steal need a plain window to put in front");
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
    for (int i = 0; i < plain; ++i)
        windows.push_back(Show(kBusyClass, 0, ++index));
    for (HWND window : windows) {
        if (!window) {
            std::fprintf(stderr, "busy_desktop: cannot make its windows, error %lu\n", GetLastError());
            return 1;
        }
    }
    if (front) {
        HWND last = windows.back();
        SetForegroundWindow(last);
        DWORD until = GetTickCount() + 5000;
        while (GetForegroundWindow() != last) {
            if (GetTickCount() > until) {
                std::fprintf(stderr, "busy_desktop: its window did not come to the front within 5 s\n");
                return 1;
            }
            Sleep(10);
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
        if (steal && wait > static_cast<DWORD>(steal))
            wait = steal;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT && steal)
            SetForegroundWindow(windows.back());
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            DispatchMessageA(&msg);
        }
    }
}
