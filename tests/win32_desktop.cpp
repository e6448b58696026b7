// The tests' desktop on the real window system, and the plug-in on it: the
// built DLL, loaded by file name from the program's own folder, its USER32
// imports pointed at recorders that log each call and pass it on, so the
// tests see every window-system call it makes. Every set-up call is checked:
// one that fails throws, naming the call and its error.
#include "desktop.h"
#include "plugin_module.h"
#include "wait_for.h"
#include "win32/pe_tables.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const char kAboutCaption[] = "About";
const char kDialogClass[] = "#32770";
const int kMessageBoxTextId = 0xFFFF;

HMODULE module = nullptr;
std::vector<WindowCall> calls;
std::set<std::string> registeredClasses;
std::vector<HWND> madeWindows;

bool answerWaiting = false;
UINT lastMessageBoxType = 0;
std::thread aboutBoxCloser;
std::atomic<bool> closerCalledOff { false }; // the desktop is being reset
std::vector<AboutBox> aboutBoxes;
std::string closerProblem; // a set-up call of the closer's that failed

std::string Failed(const char* call)
{
    return std::string(call) + " failed, error " + std::to_string(GetLastError());
}

// Throws unless a set-up call succeeded.
void Check(bool succeeded, const char* call)
{
    if (!succeeded)
        throw std::runtime_error(Failed(call));
}

void Record(const WindowCall& call)
{
    calls.push_back(call);
}

HWND WINAPI RecordFindWindowA(LPCSTR className, LPCSTR windowName)
{
    Record(FindWindowCall(className, windowName != nullptr));
    return FindWindowA(className, windowName);
}

HWND WINAPI RecordGetForegroundWindow(void)
{
    Record(GetForegroundWindowCall());
    return GetForegroundWindow();
}

HWND WINAPI RecordGetWindow(HWND window, UINT command)
{
    Record(GetWindowCall(window, command));
    return GetWindow(window, command);
}

BOOL WINAPI RecordIsIconic(HWND window)
{
    Record(IsIconicCall(window));
    return IsIconic(window);
}

BOOL WINAPI RecordIsWindowVisible(HWND window)
{
    Record(IsWindowVisibleCall(window));
    return IsWindowVisible(window);
}

BOOL WINAPI RecordPostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(PostCall(window, PostedMessage { message, wParam, lParam }));
    return PostMessageA(window, message, wParam, lParam);
}

BOOL WINAPI RecordSetForegroundWindow(HWND window)
{
    Record(SetForegroundWindowCall(window));
    return SetForegroundWindow(window);
}

BOOL WINAPI RecordShowWindowAsync(HWND window, int command)
{
    Record(ShowWindowAsyncCall(window, command));
    return ShowWindowAsync(window, command);
}

// A box no test answers would wait for a user who is not there: it is not
// shown, and ends at once as a box that could not be made.
int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Record(MessageBoxCall(owner, type));
    if (!answerWaiting) {
        aboutBoxes.push_back(AboutBox { owner, text ? text : "", caption ? caption : "", type, false });
        return 0;
    }
    answerWaiting = false;
    lastMessageBoxType = type;
    return MessageBoxA(owner, text, caption, type);
}

struct Recorder {
    Api function;
    void* recorder;
};

const Recorder kRecorders[] = {
    { Api::FindWindowA, reinterpret_cast<void*>(RecordFindWindowA) },
    { Api::GetForegroundWindow, reinterpret_cast<void*>(RecordGetForegroundWindow) },
    { Api::GetWindow, reinterpret_cast<void*>(RecordGetWindow) },
    { Api::IsIconic, reinterpret_cast<void*>(RecordIsIconic) },
    { Api::IsWindowVisible, reinterpret_cast<void*>(RecordIsWindowVisible) },
    { Api::MessageBoxA, reinterpret_cast<void*>(RecordMessageBoxA) },
    { Api::PostMessageA, reinterpret_cast<void*>(RecordPostMessageA) },
    { Api::SetForegroundWindow, reinterpret_cast<void*>(RecordSetForegroundWindow) },
    { Api::ShowWindowAsync, reinterpret_cast<void*>(RecordShowWindowAsync) },
};

// Exactly what the plug-in may import (window_calls.h): anything else fails
// the load.
void* RecorderFor(const char* name)
{
    for (const ApiFunction& allowed : kPluginApi) {
        if (std::string(allowed.name) != name)
            continue;
        for (const Recorder& recorder : kRecorders) {
            if (recorder.function == allowed.function)
                return recorder.recorder;
        }
        throw std::runtime_error(std::string("the test desktop has no recorder for ") + name);
    }
    throw std::runtime_error(std::string("the plug-in imports ") + name + ", which it may not call");
}

// Points every slot of the module's import address table at its recorder.
void RecordImports(HMODULE dll)
{
    std::string problem = ForEachImport(dll, [](const ImportedFunction& imported) {
        void* recorder = RecorderFor(imported.name);
        DWORD protection;
        Check(VirtualProtect(imported.slot, sizeof *imported.slot, PAGE_READWRITE, &protection), "VirtualProtect");
        *imported.slot = reinterpret_cast<ULONG_PTR>(recorder);
        Check(VirtualProtect(imported.slot, sizeof *imported.slot, protection, &protection), "VirtualProtect");
    });
    if (!problem.empty())
        throw std::runtime_error("cannot read the plug-in's imports: " + problem);
}

void* Export(const char* name)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address)
        throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return reinterpret_cast<void*>(address);
}

void RegisterClassOnce(const char* className)
{
    if (registeredClasses.count(className))
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    Check(windowClass.hInstance != nullptr, "GetModuleHandleA");
    Check(RegisterClassA(&windowClass) != 0, "RegisterClassA");
    registeredClasses.insert(className);
}

const UINT kEndBoxMessage = WM_APP + 1;
WNDPROC boxProcedure = nullptr;

LRESULT CALLBACK EndingBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kEndBoxMessage) {
        EndDialog(box, static_cast<INT_PTR>(wParam));
        return 0;
    }
    return CallWindowProcA(boxProcedure, box, message, wParam, lParam);
}

// Waits for the About box on a thread of its own, reads it as the user sees
// it, and closes it: pressing OK, or ending it with another result. A step
// that fails is kept for TakeAboutBoxes to report.
void CloseAboutBox(int result)
{
    HWND box = nullptr;
    auto appeared = [&] { return closerCalledOff || (box = FindWindowA(kDialogClass, kAboutCaption)) != nullptr; };
    if (!WaitFor(appeared, waits::kBoxAppears) || !box)
        return; // the test sees no box and says so
    char text[512] = "";
    char caption[64] = "";
    GetDlgItemTextA(box, kMessageBoxTextId, text, sizeof text);
    GetWindowTextA(box, caption, sizeof caption);
    aboutBoxes.push_back(AboutBox { GetWindow(box, GW_OWNER), text, caption, 0, true });
    if (result == IDOK) {
        HWND ok = GetDlgItem(box, IDOK);
        if (!ok)
            closerProblem = Failed("GetDlgItem(IDOK)");
        else
            SendMessageA(ok, BM_CLICK, 0, 0);
        return;
    }
    // EndDialog works only on the box's own thread: have the box call it.
    SetLastError(0);
    boxProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndingBoxProcedure)));
    if (!boxProcedure)
        closerProblem = Failed("SetWindowLongPtrA(GWLP_WNDPROC)");
    else if (!PostMessageA(box, kEndBoxMessage, static_cast<WPARAM>(result), 0))
        closerProblem = Failed("PostMessageA");
}

void JoinAboutBoxCloser()
{
    if (aboutBoxCloser.joinable())
        aboutBoxCloser.join();
}

}

PluginExports LoadPlugin()
{
    desktop::Reset();
    module = LoadLibraryA(PLUGIN_FILE_NAME);
    if (!module)
        throw std::runtime_error(std::string("cannot load " PLUGIN_FILE_NAME ", error ") + std::to_string(GetLastError()));
    static bool named = false;
    if (!named) {
        // Which file the tests ran against, once per run.
        char path[MAX_PATH] = "";
        GetModuleFileNameA(module, path, sizeof path);
        std::printf("plug-in: %s\n", path);
        named = true;
    }
    RecordImports(module);
    calls.clear();
    return ResolveExports(Export);
}

void FreePlugin()
{
    JoinAboutBoxCloser();
    if (module)
        Check(FreeLibrary(module) != FALSE, "FreeLibrary");
    module = nullptr;
}

namespace desktop {

void Reset()
{
    closerCalledOff = true;
    JoinAboutBoxCloser();
    closerCalledOff = false;
    while (!madeWindows.empty())
        RemoveWindow(madeWindows.back());
    calls.clear();
    aboutBoxes.clear();
    answerWaiting = false;
    closerProblem.clear();
}

HWND MakeWindow(const char* className, HWND owner)
{
    RegisterClassOnce(className);
    HWND window = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner, nullptr,
        GetModuleHandleA(nullptr), nullptr);
    Check(window != nullptr, "CreateWindowExA");
    madeWindows.push_back(window);
    return window;
}

void RemoveWindow(HWND window)
{
    Check(DestroyWindow(window) != FALSE, "DestroyWindow");
    // The windows it owned went with it.
    madeWindows.erase(std::remove_if(madeWindows.begin(), madeWindows.end(),
                          [window](HWND made) { return made == window || !IsWindow(made); }),
        madeWindows.end());
}

void BringToFront(HWND window)
{
    if (window) {
        Check(SetForegroundWindow(window) != FALSE, "SetForegroundWindow");
        return;
    }
    // A window of ours that leaves the front as it goes leaves nothing there.
    HWND passing = MakeWindow("PassingWindow", nullptr);
    Check(SetForegroundWindow(passing) != FALSE, "SetForegroundWindow");
    RemoveWindow(passing);
}

HWND FrontWindow()
{
    return GetForegroundWindow();
}

void ShowNow(HWND window, int command)
{
    // ShowWindow answers with the window's earlier visibility, not success:
    // a failure shows only as an error.
    SetLastError(0);
    ShowWindow(window, command);
    Check(GetLastError() == 0, "ShowWindow");
}

ShowState StateOf(HWND window)
{
    return ShowState { IsWindowVisible(window) != FALSE, IsIconic(window) != FALSE, IsZoomed(window) != FALSE };
}

std::vector<PostedMessage> TakeMessages(HWND window)
{
    std::vector<PostedMessage> messages;
    MSG msg;
    while (PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        messages.push_back(PostedMessage { msg.message, msg.wParam, msg.lParam });
    return messages;
}

std::vector<WindowCall> TakeCalls()
{
    std::vector<WindowCall> taken;
    taken.swap(calls);
    return taken;
}

void AnswerNextAboutBox(int result)
{
    JoinAboutBoxCloser();
    answerWaiting = true;
    aboutBoxCloser = std::thread(CloseAboutBox, result);
}

std::vector<AboutBox> TakeAboutBoxes()
{
    JoinAboutBoxCloser();
    if (!closerProblem.empty()) {
        std::string problem = "closing the About box: " + closerProblem;
        closerProblem.clear();
        throw std::runtime_error(problem);
    }
    for (AboutBox& box : aboutBoxes) {
        if (box.answered)
            box.type = lastMessageBoxType;
    }
    std::vector<AboutBox> taken;
    taken.swap(aboutBoxes);
    return taken;
}

}
