// The tests' desktop on the real window system, and the plug-in on it: the
// built DLL, loaded by file name from the program's own folder, its USER32
// imports pointed at recorders that log each call and pass it on, so the
// tests see every window-system call it makes. Every set-up call is checked:
// one that fails throws, naming the call and its error.
#include "desktop.h"
#include "player_classes.h"
#include "plugin_module.h"
#include "wait_for.h"
#include "win32/paths_and_text.h"
#include "win32/pe_tables.h"
#include "win32/player_process.h"
#include "win32/thread_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const int kMessageBoxTextId = 0xFFFF;

HMODULE module = nullptr;
std::vector<WindowCall> calls;
// The key messages the plug-in posted, by window, not yet taken: any other
// that reaches a test's window was posted by another program (one that types
// into whatever window is in front, say).
std::map<HWND, std::vector<PostedMessage>> pluginKeys;
std::set<std::string> registeredClasses;
std::vector<HWND> madeWindows;

// Set when the front is to be refused, as Windows' foreground lock does:
// the desktop's own front-taking and the plug-in's SetForegroundWindow then
// fail, and nothing else changes.
bool refuseTheFront = false;
// Set when About boxes are to stay open, as a box that EndDialog cannot end
// would: the closer finds each box and leaves it.
bool leaveBoxesOpen = false;
// Found before the tests: Windows refused a window of this program the front.
bool frontRefused = false;
void (*endRun)(const std::string& what) = nullptr;

bool answerWaiting = false;
// While the plug-in's MessageBoxA call has not returned.
std::atomic<bool> inBox { false };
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
    BOOL posted = PostMessageA(window, message, wParam, lParam);
    if (posted && message >= WM_KEYFIRST && message <= WM_KEYLAST)
        pluginKeys[window].push_back(PostedMessage { message, wParam, lParam });
    return posted;
}

BOOL WINAPI RecordSetForegroundWindow(HWND window)
{
    Record(SetForegroundWindowCall(window));
    return refuseTheFront ? FALSE : SetForegroundWindow(window);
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
    inBox = true;
    int result = MessageBoxA(owner, text, caption, type);
    inBox = false;
    return result;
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

// The shown dialog of the thread, whatever its caption: the thread is inside
// MessageBoxA, so it is the plug-in's box, and its caption is for the test to
// check.
HWND ShownBoxOf(DWORD thread)
{
    return DialogOfThread(thread, true);
}

// Has the box's own thread end it with the result: EndDialog works only
// there, and so it works whether or not the box is the active window.
std::string EndBox(HWND box, int result)
{
    // The box's procedure is known before the first message reaches ours.
    WNDPROC earlier = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_WNDPROC));
    if (!earlier)
        return Failed("GetWindowLongPtrA(GWLP_WNDPROC)");
    if (earlier != EndingBoxProcedure)
        boxProcedure = earlier;
    if (!SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndingBoxProcedure)))
        return Failed("SetWindowLongPtrA(GWLP_WNDPROC)");
    if (!PostMessageA(box, kEndBoxMessage, static_cast<WPARAM>(result), 0))
        return Failed("PostMessageA");
    return "";
}

void EndTheRun(const std::string& what)
{
    if (endRun)
        endRun(what);
    std::fflush(stdout);
    std::printf("\nFAILED: %s; the run cannot go on\n", what.c_str());
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;)
        Sleep(INFINITE);
}

// Waits for the About box on a thread of its own, reads it as the user sees
// it, and ends it with the result, on the box's own thread. Only the box
// shown by this program's MessageBoxA call is touched: another program's box
// (another test program on the same desktop) is theirs to answer. A step
// that fails is kept for TakeAboutBoxes to report. A box still open
// kBoxStaysOpen after the closer began ends the run, named: the test thread
// is inside MessageBoxA, and nothing else would ever end it.
void CloseAboutBox(int result)
{
    auto began = std::chrono::steady_clock::now();
    auto left = [&] {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        return spent < waits::kBoxStaysOpen ? waits::kBoxStaysOpen - spent : std::chrono::milliseconds(0);
    };
    HWND box = nullptr;
    // Read only once the box has set up its controls and is shown.
    auto appeared = [&] { return closerCalledOff || (box = ShownBoxOf(boxThread)) != nullptr; };
    if (WaitFor(appeared, waits::kBoxAppears) && box) {
        aboutBoxes.push_back(AboutBox {
            GetWindow(box, GW_OWNER), TextOf(GetDlgItem(box, kMessageBoxTextId)), TextOf(box), ShownType(box), true });
        if (!leaveBoxesOpen)
            closerProblem = EndBox(box, result);
    }
    if (!inBox || WaitFor([] { return !inBox || closerCalledOff; }, left()))
        return; // no box is open now; the test sees what came and says so
    box = ShownBoxOf(boxThread);
    EndTheRun(std::string("an About box stayed open ") + std::to_string(waits::kBoxStaysOpen.count() / 1000)
        + " s, " + (box ? "shown, and not ended by EndDialog on its own thread" : "and never found shown on the desktop")
        + (closerProblem.empty() ? "" : " (" + closerProblem + ")"));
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

// What a failure says of a window in front.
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

PluginExports LoadPlugin()
{
    desktop::Reset();
    // By its full path, so no other file of the name is loaded instead, and
    // in wide characters, so the folder may have any name.
    std::wstring path = BesideProgram(L"" PLUGIN_FILE_NAME);
    module = LoadLibraryW(Launchable(path).c_str());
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
    pluginKeys.clear();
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
    if (!window)
        throw std::logic_error("a real desktop cannot be left with nothing in front: bring another program's "
                               "window to the front instead (desktop::OtherProgramWindow)");
    // A failure of the test, not a throw: the test's own checks then say
    // what came of it.
    if (!TakeFront(window))
        ADD_FAILURE() << "the desktop, not the plug-in: Windows did not bring the test's window to the front; in front "
                         "is "
                      << DescribeWindow(GetForegroundWindow())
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
        return DescribeWindow(front);
    return DescribeWindow(stranger) + " (the desktop, not the plug-in: a program the test did not start took the "
        + "front; do not click or type while the tests run)";
}

HWND OtherProgramWindow()
{
    if (!otherProgram) {
        wchar_t self[32768] = L"";
        DWORD length = GetModuleFileNameW(nullptr, self, 32768);
        Check(length > 0 && length < 32768, "GetModuleFileNameW");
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

void LeaveAboutBoxesOpen()
{
    leaveBoxesOpen = true;
}

void OnRunEnd(void (*end)(const std::string& what))
{
    endRun = end;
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
    return PostedByThePlugin(window, messages);
}

std::vector<PostedMessage> PostedByThePlugin(HWND window, const std::vector<PostedMessage>& received)
{
    std::vector<PostedMessage>& posted = pluginKeys[window];
    std::vector<PostedMessage> own;
    std::vector<PostedMessage> strangers;
    size_t next = 0;
    for (const PostedMessage& message : received) {
        // Matched in order, each post once: one the window never got (it was
        // gone) is passed over, never taken for another's.
        auto same = [&message](const PostedMessage& post) {
            return post.message == message.message && post.wParam == message.wParam && post.lParam == message.lParam;
        };
        auto found = std::find_if(posted.begin() + next, posted.end(), same);
        if (found == posted.end()) {
            strangers.push_back(message);
            continue;
        }
        own.push_back(message);
        next = found - posted.begin() + 1;
    }
    posted.erase(posted.begin(), posted.begin() + next);
    if (!strangers.empty()) {
        char first[96];
        std::snprintf(first, sizeof first, "message 0x%04X, wParam 0x%lX, lParam 0x%08lX", strangers[0].message,
            static_cast<unsigned long>(strangers[0].wParam), static_cast<unsigned long>(strangers[0].lParam));
        ADD_FAILURE() << "the desktop, not the plug-in: " << strangers.size() << " key message"
                      << (strangers.size() == 1 ? "" : "s") << " that the plug-in never posted reached "
                      << (IsWindow(window) ? DescribeWindow(window) : "a window since closed") << " (the first: " << first
                      << "); another program is typing into the window in front (an auto-typer, a key held down, a "
                         "macro tool): close it, and run selftest again. The plug-in's own messages are checked "
                         "without them";
    }
    return own;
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
