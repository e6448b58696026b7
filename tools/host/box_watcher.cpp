#include "box_watcher.h"

#include "output.h"
#include "script.h"
#include "thread_dialog.h"
#include "worker_link.h"

BoxWatcher::BoxWatcher(DWORD thread, DWORD bound, bool answering, int line)
    : boxThread(thread), timeoutMs(bound), answer(answering), scriptLine(line)
{
    stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    desktop = GetThreadDesktop(GetCurrentThreadId());
    watcher = CreateThread(nullptr, 0, Main, this, 0, nullptr);
}

bool BoxWatcher::Finish(std::string* what)
{
    SetEvent(stop);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    CloseHandle(stop);
    *what = note;
    return appeared;
}

DWORD WINAPI BoxWatcher::Main(LPVOID self)
{
    // The box is on the desktop of the thread that shows it.
    BoxWatcher* watcher = static_cast<BoxWatcher*>(self);
    if (watcher->desktop)
        SetThreadDesktop(watcher->desktop);
    watcher->Watch();
    return 0;
}

BOOL CALLBACK BoxWatcher::FindText(HWND child, LPARAM found)
{
    char className[16] = "";
    char text[512] = "";
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") != 0 || GetWindowTextA(child, text, sizeof text) <= 0)
        return TRUE;
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
}

// "the box "About": "its text"", as the report shows it.
std::string BoxWatcher::Describe(HWND box)
{
    char caption[128] = "";
    char text[512] = "";
    GetWindowTextA(box, caption, sizeof caption);
    // A message box's text is its static control 0xFFFF; another box's,
    // its first static text.
    std::string body = GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0 ? text : "";
    if (body.empty())
        EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&body));
    return "the box \"" + Printable(caption, 40) + "\": \"" + Printable(body, 120) + "\"";
}

void BoxWatcher::Watch()
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND box = DialogOfThread(boxThread, false);
        if (box) {
            appeared = true;
            std::string described = Describe(box);
            if (answer) {
                Answer(box, described);
            } else {
                note = "a person closed " + described;
                Record("box");
                Say("line %d: %s is up: the host waits for it to be closed\n", scriptLine, described.c_str());
                WaitUntilClosed(box);
            }
            return;
        }
        if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0)
            return;
        if (answer && GetTickCount() - start >= timeoutMs)
            return;
    }
}

// Once the box is gone (or the call has returned), the call is bounded
// again from that moment.
void BoxWatcher::WaitUntilClosed(HWND box)
{
    while (IsWindow(box) && IsWindowVisible(box)) {
        if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0)
            return;
    }
    Record("closed");
}

void BoxWatcher::Answer(HWND box, const std::string& described)
{
    HWND ok = GetDlgItem(box, IDOK);
    DWORD_PTR result;
    if (!ok) {
        note = described + " has no OK button: the host could not answer it";
        return;
    }
    if (!SendMessageTimeoutA(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result)) {
        note = described + " did not take the press of its OK button";
        return;
    }
    note = "the host pressed OK in " + described;
}
