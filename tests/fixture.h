// What the plug-in tests need of a desktop. Two implementations sit behind it:
// standin_fixture.cpp on our stand-in desktop and, on Windows, one on the real
// window system; the tests themselves talk to nothing else.
#ifndef TESTS_FIXTURE_H
#define TESTS_FIXTURE_H

#include "window_records.h"
#include "window_system.h"

#include <string>
#include <vector>

// The plug-in as the host calls it: every argument a full 32-bit slot, of
// which the plug-in must read only what its own types say.
struct PluginExports {
    DWORD(WINAPIV* WhatKeysDoYouWant)(void);
    LPCSTR(WINAPIV* EnumerateProgrammableFunction)(DWORD index);
    int(WINAPIV* Configure)(HWND owner);
    BOOL(WINAPIV* AreYouInFocus)(void);
    BOOL(WINAPIV* HandleKey)(DWORD isFunction, DWORD code, DWORD state);
};

// Fills in every export from lookup(name), which returns the export's
// address, or throws when the module lacks it.
template <class Lookup>
PluginExports ResolveExports(Lookup lookup)
{
    PluginExports exports;
    exports.WhatKeysDoYouWant = reinterpret_cast<decltype(exports.WhatKeysDoYouWant)>(lookup("WhatKeysDoYouWant"));
    exports.EnumerateProgrammableFunction = reinterpret_cast<decltype(exports.EnumerateProgrammableFunction)>(
        lookup("EnumerateProgrammableFunction"));
    exports.Configure = reinterpret_cast<decltype(exports.Configure)>(lookup("Configure"));
    exports.AreYouInFocus = reinterpret_cast<decltype(exports.AreYouInFocus)>(lookup("AreYouInFocus"));
    exports.HandleKey = reinterpret_cast<decltype(exports.HandleKey)>(lookup("HandleKey"));
    return exports;
}

namespace fixture {

// Loads the module afresh (its latch at 0) and starts a new record of the
// window-system calls it makes.
PluginExports LoadPlugin();
void FreePlugin();

// A top-level window of the class, owned by owner (or by none); it does not
// come to the front by itself.
HWND MakeWindow(const char* className, HWND owner);
void RemoveWindow(HWND window);

// nullptr leaves no window in front.
void BringToFront(HWND window);
HWND FrontWindow();

// ShowWindow with one of SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED or SW_RESTORE, done at once and not recorded.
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

// How the next About boxes are closed: IDOK is the user pressing OK; any
// other value ends the box with that result.
void AnswerAboutBox(int result);
std::vector<AboutBox> TakeAboutBoxes();

}

#endif
