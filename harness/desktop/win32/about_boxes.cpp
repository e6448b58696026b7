// The About boxes on the tests' Win32 desktop: the plug-in's MessageBoxA,
// shown only when a test waits to answer it, and the closer that waits for
// the box on a thread of its own, reads it as the user sees it and ends it.
#include "desktop.h"
#include "wait_for.h"
#include "win32/thread_dialog.h"
#include "win32_desktop_parts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using win32_desktop::Failed;

const int kMessageBoxTextId = 0xFFFF;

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

// Set when About boxes are to stay open, as a box that EndDialog cannot end
// would: the closer finds each box and leaves it.
bool leaveBoxesOpen = false;
void (*endRun)(const std::string& what) = nullptr;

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

}

namespace win32_desktop {

// A box no test answers would wait for a user who is not there: it is not
// shown, and ends at once as a box that could not be made.
int ShowAboutBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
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

void CallOffAboutBoxCloser()
{
    closerCalledOff = true;
    JoinAboutBoxCloser();
    closerCalledOff = false;
}

void ForgetAboutBoxes()
{
    aboutBoxes.clear();
    answerWaiting = false;
    closerProblem.clear();
}

}

namespace desktop {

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

void LeaveAboutBoxesOpen()
{
    leaveBoxesOpen = true;
}

void OnRunEnd(void (*end)(const std::string& what))
{
    endRun = end;
}

}
