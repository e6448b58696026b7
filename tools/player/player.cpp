// A stand-in player: the two windows the plug-in looks for, and a log of
// every key message that reaches either and of each window that
// comes to the front. Its command line is kPlayerUsage (player_usage.h),
// printed by Usage().
//
// Each log line, on standard output and in the --log file, is written by
// player_log_format.h: "ready" once both windows exist, each key message
// (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP: each its kind; the other
// keyboard messages, WM_CHAR and the like, as "message"; at either window,
// posted or sent), each
// window that comes to the front, "mark RUN.N" for each mark
// (player_protocol.h) that reaches the key window, and "closed" at the end.
// It exits when either window is closed or a line "quit" arrives on standard
// input. With --hang its thread never reads its message queue, as a player
// that has stopped responding; with --minimized its key window starts
// minimized.
#include "player_log_format.h"
#include "player_protocol.h"
#include "player_usage.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

FILE* logFile = nullptr;
HWND focusWindow = nullptr;
HWND keyWindow = nullptr;
UINT markMessage = 0;

// What the key window shows on a real desktop: the last few key lines.
const int kShownLines = 8;
std::string shownLines[kShownLines];
int nextShownLine = 0;

void Log(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (logFile) {
        std::fprintf(logFile, "%s\n", line.c_str());
        std::fflush(logFile);
    }
}

// How the message being handled came to window.
Arrival ArrivalAt(HWND window)
{
    return Arrival { InSendMessage() != FALSE, window == keyWindow };
}

void LogKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::string line = KeyLogLine(KindOfKeyboardMessage(message), KeyName(static_cast<unsigned long>(wParam)),
        static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam), ArrivalAt(window));
    Log(line);
    shownLines[nextShownLine] = line;
    nextShownLine = (nextShownLine + 1) % kShownLines;
    InvalidateRect(keyWindow, nullptr, TRUE);
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    std::string text = "Last keys received:\n";
    for (int i = 0; i < kShownLines; ++i)
        text += shownLines[(nextShownLine + i) % kShownLines] + "\n";
    RECT area;
    GetClientRect(window, &area);
    DrawTextA(dc, text.c_str(), -1, &area, DT_LEFT | DT_TOP);
    EndPaint(window, &paint);
}

// The keyboard messages besides the four key messages, by name.
std::string NameOfMessage(UINT message)
{
    switch (message) {
    case WM_CHAR: return "WM_CHAR";
    case WM_DEADCHAR: return "WM_DEADCHAR";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case WM_SYSDEADCHAR: return "WM_SYSDEADCHAR";
    case WM_UNICHAR: return "WM_UNICHAR";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", message);
        return hex;
    }
    }
}

bool IsKeyWindow(HWND window)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, kKeyWindowClass) == 0;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // At either window: a key meant for the key window that reached
        // the focus window is told apart, not lost.
        LogKey(window, message, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        // Told by class: a window comes to the front while it is being made,
        // before its handle is known here.
        if (LOWORD(wParam) != WA_INACTIVE)
            Log(FrontLogLine(IsKeyWindow(window)));
        break;
    case WM_PAINT:
        if (window == keyWindow) {
            Paint(window);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Either window closed closes the player.
        DestroyWindow(focusWindow);
        DestroyWindow(keyWindow);
        return 0;
    case WM_DESTROY:
        if (window == keyWindow)
            PostQuitMessage(0);
        return 0;
    default:
        if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
            Log(MessageLogLine(NameOfMessage(message), static_cast<unsigned long>(wParam),
                static_cast<unsigned long>(lParam), ArrivalAt(window)));
            return 0;
        }
        if (message == markMessage && markMessage != 0) {
            Log(MarkLogLine(static_cast<unsigned long>(lParam), static_cast<unsigned long>(wParam)));
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(const char* className, const char* title, int top, int show)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 40, top, 420, 220, nullptr, nullptr,
        windowClass.hInstance, nullptr);
    if (window)
        ShowWindow(window, show);
    return window;
}

// Standard input, read on a thread of its own: "quit" closes the player.
DWORD WINAPI ReadCommands(LPVOID hang)
{
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "quit", 4) == 0) {
            if (hang)
                ExitProcess(0); // nobody reads the queue, so a close would wait forever
            PostMessageA(keyWindow, WM_CLOSE, 0, 0);
            return 0;
        }
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: %s\n", kPlayerUsage);
    return 2;
}

}

// Its arguments in wide characters: a log file's path may hold any letters.
int wmain(int argc, wchar_t** argv)
{
    bool hang = false;
    int keyWindowShow = SW_SHOWNORMAL;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--hang") == 0) {
            hang = true;
        } else if (std::wcscmp(argv[i], L"--minimized") == 0) {
            keyWindowShow = SW_SHOWMINIMIZED;
        } else if (std::wcscmp(argv[i], L"--log") == 0 && i + 1 < argc) {
            logFile = _wfopen(argv[++i], L"w");
            if (!logFile) {
                std::fwprintf(stderr, L"player: cannot write the log file %ls\n", argv[i]);
                return 1;
            }
        } else {
            return Usage();
        }
    }

    markMessage = RegisterWindowMessageA(kPlayerMarkMessage);
    focusWindow = MakeWindow(kFocusWindowClass, "Stand-in player", 40, SW_SHOWNORMAL);
    keyWindow = MakeWindow(kKeyWindowClass, "Stand-in player: keys", 280, keyWindowShow);
    if (!focusWindow || !keyWindow) {
        std::fprintf(stderr, "player: cannot create its windows\n");
        return 1;
    }
    Log(ReadyLogLine());
    CreateThread(nullptr, 0, ReadCommands, hang ? &hang : nullptr, 0, nullptr);

    if (hang) {
        for (;;)
            Sleep(INFINITE);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    Log(ClosedLogLine());
    if (logFile)
        std::fclose(logFile);
    return 0;
}
