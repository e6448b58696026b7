// The front on the tests' Win32 desktop: bringing a window there and seeing
// it there, another program whose window holds it when none of the test's
// does, Windows' refusal of it (found, or faked), and what a failure says of
// the window in front.
#include "desktop.h"
#include "player_classes.h"
#include "wait_for.h"
#include "win32/player_process.h"
#include "win32_desktop_parts.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Set when the front is to be refused, as Windows' foreground lock does:
// the desktop's own front-taking and the plug-in's SetForegroundWindow then
// fail, and nothing else changes.
bool refuseTheFront = false;
// Found before the tests: Windows refused a window of this program the front.
bool frontRefused = false;

const char kOtherProgramClass[] = "RemoteBridgeTestOtherProgram";
const wchar_t kOtherProgramSwitch[] = L"--as-another-program-with-a-window";
// Sent to the other program once it holds the front, with this process's id:
// on Windows only the foreground process may hand the front on, and this
// hands it back for the next test.
const UINT kHandTheFrontBack = WM_APP + 2;

LRESULT CALLBACK OtherProgramProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kHandTheFrontBack) {
        AllowSetForegroundWindow(static_cast<DWORD>(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Started with kOtherProgramSwitch, this program is "another program": it
// shows one window, and its main is never reached. Its job ends it with the
// program that started it.
struct AnotherProgram {
    AnotherProgram()
    {
        const wchar_t* command = GetCommandLineW();
        const wchar_t* found = std::wcsstr(command, kOtherProgramSwitch);
        if (!found || found[std::wcslen(kOtherProgramSwitch)] != L'\0')
            return;
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OtherProgramProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOtherProgramClass;
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, kOtherProgramClass, "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
            40, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        MSG msg;
        while (window && GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        ExitProcess(window ? 0 : 1);
    }
} anotherProgram;

std::unique_ptr<PlayerProcess> otherProgram;
HWND otherProgramWindow = nullptr;

// Puts the window in front and sees it there.
bool TakeFront(HWND window)
{
    if (refuseTheFront)
        return false;
    SetForegroundWindow(window);
    if (!WaitFor([window] { return GetForegroundWindow() == window; }, waits::kTakesFront))
        return false;
    if (window == otherProgramWindow) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(window, kHandTheFrontBack, GetCurrentProcessId(), 0, SMTO_ABORTIFHUNG, 1000, &answer);
    }
    return true;
}

}

namespace win32_desktop {

BOOL SetForegroundUnlessRefused(HWND window)
{
    return refuseTheFront ? FALSE : SetForegroundWindow(window);
}

std::string DescribeWindow(HWND window)
{
    if (!window)
        return "no window";
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::string whose = process == GetCurrentProcessId() ? "of this program"
        : window == otherProgramWindow                   ? "of the test's other program"
                                                         : "of another program (process " + std::to_string(process) + ")";
    return "a window of class \"" + std::string(className) + "\" " + whose;
}

}

namespace desktop {

void BringToFront(HWND window)
{
    if (!window)
        throw std::logic_error("a real desktop cannot be left with nothing in front: bring another program's "
                               "window to the front instead (desktop::OtherProgramWindow)");
    // A failure of the test, not a throw: the test's own checks then say
    // what came of it.
    if (!TakeFront(window))
        ADD_FAILURE() << "the desktop, not the plug-in: Windows did not bring the test's window to the front; in front "
                         "is "
                      << win32_desktop::DescribeWindow(GetForegroundWindow())
                      << ". Something else took the front: do not click or type while the tests run";
}

HWND FrontWindow()
{
    return GetForegroundWindow();
}

std::string DescribeFront()
{
    // A program that takes the front may hold it only now and then: the
    // front is watched for a moment, and one of its windows seen there is
    // named.
    auto strangers = [](HWND window) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char className[64] = "";
        GetClassNameA(window, className, sizeof className);
        bool players = lstrcmpA(className, kKeyWindowClass) == 0 || lstrcmpA(className, kFocusWindowClass) == 0;
        return window && process != GetCurrentProcessId() && window != otherProgramWindow && !players;
    };
    HWND front = GetForegroundWindow();
    HWND stranger = nullptr;
    WaitFor([&] { return strangers(stranger = GetForegroundWindow()); }, waits::kFrontWatched);
    if (!strangers(stranger))
        return win32_desktop::DescribeWindow(front);
    return win32_desktop::DescribeWindow(stranger)
        + " (the desktop, not the plug-in: a program the test did not start took the "
        + "front; do not click or type while the tests run)";
}

HWND OtherProgramWindow()
{
    if (!otherProgram) {
        wchar_t self[32768] = L"";
        DWORD length = GetModuleFileNameW(nullptr, self, 32768);
        win32_desktop::Check(length > 0 && length < 32768, "GetModuleFileNameW");
        otherProgram.reset(new PlayerProcess(self, kOtherProgramSwitch));
        otherProgramWindow = otherProgram->WaitForWindow(kOtherProgramClass);
    }
    return otherProgramWindow;
}

bool FrontRefused()
{
    return frontRefused;
}

bool FindWhetherTheFrontIsRefused()
{
    HWND window = MakeWindow("RemoteBridgeTestFrontCheck", nullptr);
    bool taken = TakeFront(window);
    RemoveWindow(window);
    frontRefused = !taken;
    return frontRefused;
}

void RefuseTheFront()
{
    refuseTheFront = true;
}

}
