// The desktop as the tests and the benchmarks set it up and read it back:
// one interface, implemented by the stand-in desktop itself
// (standin/desktop.cpp) and, on Windows, over the real window system
// (win32_desktop.cpp). Nothing here counts as a call of the plug-in's.
#ifndef HARNESS_DESKTOP_H
#define HARNESS_DESKTOP_H

#include "window_calls.h"

#include <vector>

namespace desktop {

// Removes every window made through MakeWindow, with its messages, and
// forgets every call, About box and pending answer. Loading the plug-in
// (plugin_module.h) does this, so each load starts on a fresh desktop.
void Reset();

// A top-level window of the class, owned by owner (or by none), hidden; it
// does not come to the front by itself.
HWND MakeWindow(const char* className, HWND owner);
void RemoveWindow(HWND window);

// Puts a window in front, as the user would; nullptr leaves none in front.
void BringToFront(HWND window);
// What GetForegroundWindow answers.
HWND FrontWindow();

// ShowWindow with one of SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED or SW_RESTORE, done at once.
void ShowNow(HWND window, int command);

struct ShowState {
    bool visible;
    bool minimized;
    bool maximized;
};
ShowState StateOf(HWND window);

// Key messages queued for the window since the last take, oldest first.
std::vector<PostedMessage> TakeMessages(HWND window);

// The plug-in's window-system calls since the last take, in order.
std::vector<WindowCall> TakeCalls();

// The next About box, and only that one, is closed with result: IDOK is the
// user pressing OK, any other value ends the box with that value. A box with
// no answer waiting is not shown: it ends at once with 0 (as a box that could
// not be made) and is taken with answered false, so a test that forgot to
// answer fails instead of hanging. Call it once before each box.
void AnswerNextAboutBox(int result);
std::vector<AboutBox> TakeAboutBoxes();

}

#endif
