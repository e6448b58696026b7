// The desktop as the tests and the benchmarks set it up and read it back:
// one interface, implemented by the stand-in desktop itself
// (standin/desktop.cpp) and, on Windows, over the real window system
// (win32/win32_desktop.cpp and its parts). Nothing here counts as a call of
// the plug-in's.
#ifndef HARNESS_DESKTOP_DESKTOP_H
#define HARNESS_DESKTOP_DESKTOP_H

#include "window_calls.h"

#include <string>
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

// Puts a window in front, as the user would. On the stand-in, nullptr
// leaves none in front; a real desktop always has a window in front, and
// there a failure to take the front throws, blaming the desktop.
void BringToFront(HWND window);
// What GetForegroundWindow answers.
HWND FrontWindow();

// What is in front, for a failure's message: on a real desktop, a window of
// a program the test did not start is named as the desktop's doing, not
// the plug-in's.
std::string DescribeFront();

// A visible window of another program (another process, on Windows),
// made once and kept: what is in front on a real desktop when none of the
// test's windows is.
HWND OtherProgramWindow();

// Whether Windows refused the front to a window of the tests' own, found
// once before the tests (FindWhetherTheFrontIsRefused). The tests that
// need the front are then skipped, each counted, never failed. Always false
// on the stand-in.
bool FrontRefused();

// For a test that needs only the player out of the front: other in front,
// or, where Windows refused the front, whatever window holds it (never one
// of the test's player windows, which then never come to the front).
inline void KeepThePlayerOutOfFront(HWND other)
{
    if (!FrontRefused())
        BringToFront(other);
}

// ShowWindow with one of SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED or SW_RESTORE, done at once.
void ShowNow(HWND window, int command);

struct ShowState {
    bool visible;
    bool minimized;
    bool maximized;
};
ShowState StateOf(HWND window);

// Key messages queued for the window since the last take, oldest first (on
// Windows, those the plug-in posted: see PostedByThePlugin).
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

#ifdef _WIN32
// Tries to bring a window of this program's to the front; true when Windows
// refused. FrontRefused answers it from then on.
bool FindWhetherTheFrontIsRefused();
// From now on the desktop refuses the front as Windows' foreground lock
// would: its own front-taking and the plug-in's SetForegroundWindow fail.
// For a check of the skipping path on a desktop that never refuses.
void RefuseTheFront();
// From now on every About box stays open, found but never ended, as a box
// that EndDialog cannot end would: for a check that such a box ends the run.
void LeaveAboutBoxesOpen();
// The messages of received (what reached the window, in order) that the
// plug-in posted to it since they were last taken, in order. Any other came
// from another program, a desktop's doing: it fails the test, saying so, and
// is left out.
std::vector<PostedMessage> PostedByThePlugin(HWND window, const std::vector<PostedMessage>& received);
// Until the next Reset, the plug-in's FindWindowA by class alone asks the
// window system once a class and gets that answer from then on; each call
// is still recorded. For the sweep: hundreds of thousands of events on a
// desktop that does not change, each real FindWindowA a round trip to the
// window server that proves nothing of the plug-in.
void RememberFoundWindows();
// What ends the run when a test can never go on (an About box that stays
// open): it prints and ends the process; the default ends it with status 1.
void OnRunEnd(void (*end)(const std::string& what));
#endif

}

#endif
