// The test fixture on the real window system. The plug-in is the built DLL,
// loaded by name; its USER32 imports are pointed at recorders that log each
// call and pass it on, so the tests see every window-system call it makes.
#include "fixture.h"
#include "wait_for.h"
#include "win32/pe_tables.h"

#include <set>
#include <stdexcept>
#include <thread>

namespace fixture {
namespace {

const char kPluginFile[] = "remotebridge.dll";
const char kAboutCaption[] = "About";
// The system's own dialog class, which MessageBoxA uses for its boxes, so a search by class and
// caption finds the About box.
const char kDialogClass[] = "#32770";
const int kMessageBoxTextId = 0xFFFF;

HMODULE module = nullptr;
std::vector<WindowCall> calls;
std::set<std::string> registeredClasses;

UINT lastMessageBoxType = 0;
std::thread aboutBoxCloser;
std::vector<AboutBox> aboutBoxes;

void Record(const WindowCall& call)
{
    calls.push_back(call);
}

// Calls the real function by its plain name without coming back here, because only the plug-in's
// import table is redirected, not this program's. For the same reason the fixture's own
// FindWindowA and SetForegroundWindow calls leave no record.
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

int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // MessageBoxA returns only once the box is closed, so the call and its type are stored first.
    Record(MessageBoxCall(owner, type));
    lastMessageBoxType = type;
    return MessageBoxA(owner, text, caption, type);
}

struct Recorder {
    const char* name;
    void* function;
};

// Exactly what the plug-in may import; anything else fails the load.
const Recorder kRecorders[] = {
    { "FindWindowA", reinterpret_cast<void*>(RecordFindWindowA) },
    { "GetForegroundWindow", reinterpret_cast<void*>(RecordGetForegroundWindow) },
    { "GetWindow", reinterpret_cast<void*>(RecordGetWindow) },
    { "IsIconic", reinterpret_cast<void*>(RecordIsIconic) },
    { "IsWindowVisible", reinterpret_cast<void*>(RecordIsWindowVisible) },
    { "MessageBoxA", reinterpret_cast<void*>(RecordMessageBoxA) },
    { "PostMessageA", reinterpret_cast<void*>(RecordPostMessageA) },
    { "SetForegroundWindow", reinterpret_cast<void*>(RecordSetForegroundWindow) },
    { "ShowWindowAsync", reinterpret_cast<void*>(RecordShowWindowAsync) },
};

void* RecorderFor(const char* name)
{
    for (const Recorder& recorder : kRecorders) {
        if (std::string(recorder.name) == name)
            return recorder.function;
    }
    throw std::runtime_error(std::string("the plug-in imports ") + name + ", which no test expects");
}

// Points every slot of the module's import address table at its recorder.
void RecordImports(HMODULE dll)
{
    std::string problem = ForEachImport(dll, [](const ImportedFunction& imported) {
        void* recorder = RecorderFor(imported.name);
        DWORD protection;
        // The page holding the slot may be read-only once the loader is done, so it is made
        // writable for the write. VirtualProtect needs somewhere to put the old protection, hence
        // the second call reuses the variable.
        VirtualProtect(imported.slot, sizeof *imported.slot, PAGE_READWRITE, &protection);
        *imported.slot = reinterpret_cast<ULONG_PTR>(recorder);
        VirtualProtect(imported.slot, sizeof *imported.slot, protection, &protection);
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
    // insert gives false in second for a name already in the set; registering the same class twice
    // in one process would fail.
    if (!registeredClasses.insert(className).second)
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    if (!RegisterClassA(&windowClass))
        throw std::runtime_error(std::string("cannot register window class ") + className);
}

const UINT kEndBoxMessage = WM_APP + 1;
WNDPROC boxProcedure = nullptr;

// Stands in for the box's procedure once CloseAboutBox has installed it. It runs on the box's
// thread, where EndDialog makes the waiting MessageBoxA return wParam; other messages go to the
// procedure the box had before.
LRESULT CALLBACK EndingBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kEndBoxMessage) {
        EndDialog(box, static_cast<INT_PTR>(wParam));
        return 0;
    }
    return CallWindowProcA(boxProcedure, box, message, wParam, lParam);
}

// Waits for the About box on a thread of its own, reads it as the user sees
// it, and closes it: pressing OK, or ending it with another result.
void CloseAboutBox(int result)
{
    HWND box = nullptr;
    // The search is repeated until it finds a box or the time is up, and the lambda leaves the
    // handle in box for the code below.
    if (!WaitFor([&] { return (box = FindWindowA(kDialogClass, kAboutCaption)) != nullptr; }, waits::kBoxAppears))
        return; // the test sees no box and says so
    char text[512] = "";
    char caption[64] = "";
    GetDlgItemTextA(box, kMessageBoxTextId, text, sizeof text);
    GetWindowTextA(box, caption, sizeof caption);
    // The type cannot be read from the box, so 0 holds its place until TakeAboutBoxes. The entry
    // is made before the box is closed, while its owner and texts can still be read.
    aboutBoxes.push_back(AboutBox { GetWindow(box, GW_OWNER), text, caption, 0 });
    if (result == IDOK) {
        // The button belongs to another thread, so SendMessageA waits until that thread, inside
        // MessageBoxA's message loop, has handled the click.
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    } else {
        // EndDialog works only on the box's own thread: have the box call it.
        boxProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndingBoxProcedure)));
        PostMessageA(box, kEndBoxMessage, static_cast<WPARAM>(result), 0);
    }
}

void JoinAboutBoxCloser()
{
    // joinable is false before the first thread starts and after a join, so repeated calls do
    // nothing.
    if (aboutBoxCloser.joinable())
        aboutBoxCloser.join();
}

}

PluginExports LoadPlugin()
{
    module = LoadLibraryA(kPluginFile);
    if (!module)
        throw std::runtime_error(std::string("cannot load ") + kPluginFile + ", error " + std::to_string(GetLastError()));
    // LoadLibraryA has already run the DLL's DllMain, so calls made from there are not recorded.
    RecordImports(module);
    calls.clear();
    return ResolveExports(Export);
}

void FreePlugin()
{
    // If no box ever appears, this takes as long as the closer's wait for one.
    JoinAboutBoxCloser();
    if (module)
        FreeLibrary(module);
    module = nullptr;
}

HWND MakeWindow(const char* className, HWND owner)
{
    RegisterClassOnce(className);
    // WS_VISIBLE is not among the styles, so the window starts hidden until something shows it,
    // such as ShowNow.
    HWND window = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner, nullptr,
        GetModuleHandleA(nullptr), nullptr);
    if (!window)
        throw std::runtime_error(std::string("cannot create a window of class ") + className);
    return window;
}

void RemoveWindow(HWND window)
{
    // DestroyWindow works only on the thread that created the window, so call this from the thread
    // that called MakeWindow.
    DestroyWindow(window);
}

void BringToFront(HWND window)
{
    if (window) {
        SetForegroundWindow(window);
        return;
    }
    // A window of ours that leaves the front as it goes leaves nothing there.
    HWND passing = MakeWindow("PassingWindow", nullptr);
    SetForegroundWindow(passing);
    DestroyWindow(passing);
}

HWND FrontWindow()
{
    return GetForegroundWindow();
}

void ShowNow(HWND window, int command)
{
    ShowWindow(window, command);
}

ShowState StateOf(HWND window)
{
    return ShowState { IsWindowVisible(window) != FALSE, IsIconic(window) != FALSE, IsZoomed(window) != FALSE };
}

std::vector<PostedMessage> TakeMessages(HWND window)
{
    std::vector<PostedMessage> messages;
    MSG msg;
    // Takes keyboard messages from the calling thread's queue; other messages posted to the window
    // stay queued.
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

// Call this before the plug-in call that shows the box, since MessageBoxA holds the calling thread
// until the box is closed. The earlier closer is joined first because assigning over a joinable
// std::thread ends the program.
void AnswerAboutBox(int result)
{
    JoinAboutBoxCloser();
    aboutBoxCloser = std::thread(CloseAboutBox, result);
}

std::vector<AboutBox> TakeAboutBoxes()
{
    // Once the closer has ended, its entry is complete and it no longer writes to aboutBoxes.
    JoinAboutBoxCloser();
    for (AboutBox& box : aboutBoxes)
        box.type = lastMessageBoxType;
    std::vector<AboutBox> taken;
    taken.swap(aboutBoxes);
    return taken;
}

}
