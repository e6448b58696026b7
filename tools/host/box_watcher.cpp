/*
 * Finds the dialogs of one thread, describes them and either presses a button in each or leaves
 * one to a person. Look is the step to call repeatedly: it passes over windows already in the seen
 * set, so a box is described and pressed once however often Look runs. For a new box it takes the
 * description first, then presses, then sets the note or counts a fault from both results. While a
 * person has a box up, Look returns early and does nothing else until that window is gone or
 * hidden.
 */
#include "box_watcher.h"

#include "output.h"
#include "script.h"
#include "thread_dialog.h"
#include "worker_link.h"

#include <vector>

namespace {

// A message box's text is its static control 0xFFFF.
const int kMessageBoxTextId = 0xFFFF;

struct Button {
    HWND window;
    int id;
    std::string text;
};

BOOL CALLBACK AddButton(HWND child, LPARAM found)
{
    char className[16] = "";
    char text[64] = "";
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Button") != 0 || !IsWindowVisible(child))
        return TRUE;
    GetWindowTextA(child, text, sizeof text);
    // Drops the mark of the access key, so "&No" reads "No" and the text can be compared with "OK"
    // in Look.
    std::string shown;
    for (const char* c = text; *c; ++c) {
        if (*c != '&')
            shown += *c;
    }
    reinterpret_cast<std::vector<Button>*>(found)->push_back(Button { child, GetDlgCtrlID(child), shown });
    return TRUE;
}

std::vector<Button> ButtonsOf(HWND box)
{
    std::vector<Button> buttons;
    EnumChildWindows(box, AddButton, reinterpret_cast<LPARAM>(&buttons));
    return buttons;
}

// Returning FALSE ends the enumeration, so the first static control with text wins; one without
// text, such as an icon's, is passed over.
BOOL CALLBACK FindText(HWND child, LPARAM found)
{
    char className[16] = "";
    char text[512] = "";
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") != 0 || GetWindowTextA(child, text, sizeof text) <= 0)
        return TRUE;
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
}

bool HasOk(HWND box)
{
    for (const Button& button : ButtonsOf(box)) {
        if (button.id == IDOK)
            return true;
    }
    return false;
}

}

BoxWatcher::BoxWatcher(DWORD thread, int line, const std::string& call, bool aboutBox, bool person, DWORD bound)
    : boxThread(thread), scriptLine(line), callName(call), about(aboutBox), byPerson(person), timeoutMs(bound)
{
}

// "the box "About": "its text" [OK]", as the report shows it.
std::string BoxWatcher::Describe(HWND box)
{
    char caption[128] = "";
    char text[512] = "";
    GetWindowTextA(box, caption, sizeof caption);
    std::string body = GetDlgItemTextA(box, kMessageBoxTextId, text, sizeof text) > 0 ? text : "";
    if (body.empty())
        EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&body));
    std::string buttons;
    for (const Button& button : ButtonsOf(box))
        buttons += " [" + Printable(button.text, 20) + "]";
    return "the box \"" + Printable(caption, 40) + "\": \"" + Printable(body, 120) + "\""
        + (buttons.empty() ? " with no button" : buttons);
}

std::string BoxWatcher::Press(HWND box, std::string* problem)
{
    // chosen points into this vector, so the vector must stay unchanged until the text is
    // returned.
    std::vector<Button> buttons = ButtonsOf(box);
    const Button* chosen = nullptr;
    // The order of ids decides, not that of the buttons: with No before Cancel in the box, Cancel
    // is pressed.
    for (int id : { IDOK, IDCANCEL, IDNO }) {
        for (const Button& button : buttons) {
            if (!chosen && button.id == id)
                chosen = &button;
        }
    }
    if (!chosen && !buttons.empty())
        chosen = &buttons.front();
    if (!chosen) {
        *problem = "it has no button the host could press";
        return "";
    }
    DWORD_PTR result;
    // The click runs on the box's own thread, so the wait is bounded; zero means a timeout or a
    // hung thread.
    if (!SendMessageTimeoutA(chosen->window, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result)) {
        *problem = "it did not take the press of its " + chosen->text + " button";
        return "";
    }
    return chosen->text;
}

void BoxWatcher::Fault(const std::string& what)
{
    ++faults;
    std::string where = scriptLine ? "line " + std::to_string(scriptLine) : "host";
    Say("%s: %s\n", where.c_str(), what.c_str());
}

void BoxWatcher::Look()
{
    if (personBox) {
        if (IsWindow(personBox) && IsWindowVisible(personBox))
            return;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The time is added only here, once the box is seen gone.
        personMs += GetTickCount() - personSince;
        personBox = nullptr;
        Record("closed");
    }
    for (HWND box : DialogsOfThread(boxThread)) {
        if (!seen.insert(box).second)
            continue;
        std::string described = Describe(box);
        // Read before appeared is set on the next line; a later box of the same call then counts
        // as a second one.
        bool first = about && !appeared;
        appeared = appeared || about;
        if (first && byPerson) {
            note = "a person closed " + described;
            if (!HasOk(box))
                Fault(callName + "'s box has no OK button: the About box has OK alone: " + described);
            Record("box");
            Say("line %d: %s is up: the host waits for it to be closed\n", scriptLine, described.c_str());
            personBox = box;
            personSince = GetTickCount();
            // Boxes after this one are not yet in seen, so they are handled once the person's box
            // has closed.
            return;
        }
        // Asked before the press, which may destroy the box and its buttons.
        bool hasOk = HasOk(box);
        std::string problem;
        std::string pressed = Press(box, &problem);
        std::string action = pressed.empty() ? "the host could not close it: " + problem
                                             : "the host pressed " + pressed;
        if (first && hasOk && pressed == "OK") {
            note = "the host pressed OK in " + described;
        } else if (first) {
            note = described + ", which has no OK button: " + action;
            Fault(callName + "'s box has no OK button: the About box has OK alone: " + described + "; " + action);
        } else if (about) {
            Fault(callName + " showed a second box: the About box is one box: " + described + "; " + action);
        } else {
            Fault(callName + " showed a box: only Configure shows one, the About box: " + described + "; " + action);
        }
    }
}
