// The tests' desktop on the real window system, and the plug-in on it: the
// built DLL, loaded by file name from the program's own folder, its USER32
// imports pointed at recorders that log each call and pass it on, so the
// tests see every window-system call it makes. Every set-up call is checked:
// one that fails throws, naming the call and its error.
#include "desktop.h"
#include "plugin_module.h"
#include "wait_for.h"
#include "win32/paths.h"
#include "win32/pe_tables.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const char kDialogClass[] = "#32770";
const int kMessageBoxTextId = 0xFFFF;

HMODULE module = nullptr;
std::vector<WindowCall> calls;
std::set<std::string> registeredClasses;
std::vector<HWND> madeWindows;

bool answerWaiting = false;
// The thread that showed the box the closer waits for: the closer answers a
// box of that thread's alone, never another program's.
std::atomic<DWORD> boxThread { 0 };
std::thread aboutBoxCloser;
std::atomic<bool> closerCalledOff { false }; // the plug-in is being freed, or the desktop reset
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
    boxThread = GetCurrentThreadId();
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

// The buttons a message box shows, one type for each set, in the order the
// box lays them out.
struct ButtonSet {
    std::vector<int> ids;
    UINT type;
};

const ButtonSet kButtonSets[] = {
    { { IDOK }, MB_OK },
    { { IDOK, IDCANCEL }, MB_OKCANCEL },
    { { IDABORT, IDRETRY, IDIGNORE }, MB_ABORTRETRYIGNORE },
    { { IDYES, IDNO, IDCANCEL }, MB_YESNOCANCEL },
    { { IDYES, IDNO }, MB_YESNO },
    { { IDRETRY, IDCANCEL }, MB_RETRYCANCEL },
};

// Any set of buttons not in the table.
const UINT kUnknownButtons = 0xFFFF;

struct ShownIcon {
    LPCSTR resource;
    UINT type;
};

const ShownIcon kShownIcons[] = {
    { IDI_HAND, MB_ICONHAND },
    { IDI_QUESTION, MB_ICONQUESTION },
    { IDI_EXCLAMATION, MB_ICONEXCLAMATION },
    { IDI_ASTERISK, MB_ICONASTERISK },
};

struct BoxControls {
    std::vector<int> buttons;
    HICON icon = nullptr;
};

BOOL CALLBACK NoteControl(HWND control, LPARAM found)
{
    BoxControls* controls = reinterpret_cast<BoxControls*>(found);
    if (!IsWindowVisible(control))
        return TRUE;
    char className[16] = "";
    GetClassNameA(control, className, sizeof className);
    LONG style = GetWindowLongA(control, GWL_STYLE);
    if (lstrcmpiA(className, "Button") == 0)
        controls->buttons.push_back(GetDlgCtrlID(control));
    else if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
        controls->icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    return TRUE;
}

// The box's type as its dialog shows it, not as it was asked for: its
// buttons, a Help button, its icon, and whether it stays on top.
UINT ShownType(HWND box)
{
    BoxControls controls;
    EnumChildWindows(box, NoteControl, reinterpret_cast<LPARAM>(&controls));
    UINT type = 0;
    auto help = std::find(controls.buttons.begin(), controls.buttons.end(), IDHELP);
    if (help != controls.buttons.end()) {
        controls.buttons.erase(help);
        type |= MB_HELP;
    }
    std::sort(controls.buttons.begin(), controls.buttons.end());
    UINT buttons = kUnknownButtons;
    for (const ButtonSet& set : kButtonSets) {
        std::vector<int> ids = set.ids;
        std::sort(ids.begin(), ids.end());
        if (ids == controls.buttons)
            buttons = set.type;
    }
    type |= buttons;
    if (controls.icon) {
        UINT icon = MB_USERICON;
        for (const ShownIcon& shown : kShownIcons) {
            if (LoadIconA(nullptr, shown.resource) == controls.icon)
                icon = shown.type;
        }
        type |= icon;
    }
    if (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST)
        type |= MB_TOPMOST;
    return type;
}

// The whole text of a control, however long.
std::string TextOf(HWND control)
{
    std::string text(GetWindowTextLengthA(control) + 1, '\0');
    text.resize(GetWindowTextA(control, &text[0], static_cast<int>(text.size())));
    return text;
}

BOOL CALLBACK NoteShownDialog(HWND window, LPARAM found)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, kDialogClass) != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The shown dialog of the thread, whatever its caption: the thread is inside
// MessageBoxA, so it is the plug-in's box, and its caption is for the test to
// check.
HWND ShownBoxOf(DWORD thread)
{
    HWND box = nullptr;
    if (thread)
        EnumThreadWindows(thread, NoteShownDialog, reinterpret_cast<LPARAM>(&box));
    return box;
}

// Waits for the About box on a thread of its own, reads it as the user sees
// it, and closes it: pressing OK, or ending it with another result. Only the
// box shown by this program's MessageBoxA call is touched: another program's
// box (another test program on the same desktop) is theirs to answer. A step
// that fails is kept for TakeAboutBoxes to report.
void CloseAboutBox(int result)
{
    HWND box = nullptr;
    // Read only once the box has set up its controls and is shown.
    auto appeared = [&] { return closerCalledOff || (box = ShownBoxOf(boxThread)) != nullptr; };
    if (!WaitFor(appeared, waits::kBoxAppears) || !box)
        return; // the test sees no box and says so
    aboutBoxes.push_back(AboutBox {
        GetWindow(box, GW_OWNER), TextOf(GetDlgItem(box, kMessageBoxTextId)), TextOf(box), ShownType(box), true });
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

// Ends a closer still waiting for a box that no call will show now.
void CallOffAboutBoxCloser()
{
    closerCalledOff = true;
    JoinAboutBoxCloser();
    closerCalledOff = false;
}

}

PluginExports LoadPlugin()
{
    desktop::Reset();
    // By its full path, so no other file of the name is loaded instead, and
    // in wide characters, so the folder may have any name.
    std::wstring path = BesideProgram(L"" PLUGIN_FILE_NAME);
    module = LoadLibraryW(path.c_str());
    if (!module)
        throw std::runtime_error("cannot load " + Utf8(path) + ": " + WindowsErrorText(GetLastError()));
    static bool named = false;
    if (!named) {
        // Which file the tests ran against, once per run.
        std::wstring loaded(32768, L'\0');
        loaded.resize(GetModuleFileNameW(module, &loaded[0], static_cast<DWORD>(loaded.size())));
        PrintLine("plug-in: " + Utf8(loaded));
        named = true;
    }
    RecordImports(module);
    calls.clear();
    return ResolveExports(Export);
}

void FreePlugin()
{
    // A box comes only from a call into the loaded plug-in.
    CallOffAboutBoxCloser();
    if (module)
        Check(FreeLibrary(module) != FALSE, "FreeLibrary");
    module = nullptr;
}

namespace desktop {

void Reset()
{
    CallOffAboutBoxCloser();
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
    boxThread = 0;
    // Under Wine a new thread starts on the window station's default desktop:
    // the closer joins the test's, where the box will be.
    HDESK testDesktop = GetThreadDesktop(GetCurrentThreadId());
    aboutBoxCloser = std::thread([result, testDesktop] {
        SetThreadDesktop(testDesktop);
        CloseAboutBox(result);
    });
}

std::vector<AboutBox> TakeAboutBoxes()
{
    JoinAboutBoxCloser();
    if (!closerProblem.empty()) {
        std::string problem = "closing the About box: " + closerProblem;
        closerProblem.clear();
        throw std::runtime_error(problem);
    }
    std::vector<AboutBox> taken;
    taken.swap(aboutBoxes);
    return taken;
}

}
