// The events the benchmarks time, each beside the bare window-system calls
// that it cannot avoid making, on whichever window system is built against.
#ifndef BENCH_BENCH_CASES_H
#define BENCH_BENCH_CASES_H

#include "player_classes.h"
#include "remote_bridge.h"

struct PluginCalls {
    HandleKeyFunction HandleKey;
    AreYouInFocusFunction AreYouInFocus;
};

const char kBenchOtherClass[] = "BenchOtherWindow";

inline void PostStroke(HWND key, WPARAM vk)
{
    PostMessageA(key, WM_KEYDOWN, vk, 0);
    PostMessageA(key, WM_KEYUP, vk, 0);
}

inline void PluginKey37(const PluginCalls& plugin) { plugin.HandleKey(FALSE, 37, 1); }
inline void BareKey37()
{
    PostStroke(FindWindowA(kKeyWindowClass, NULL), 'X');
}

inline void PluginKey27(const PluginCalls& plugin) { plugin.HandleKey(FALSE, 27, 1); }
inline void BareKey27()
{
    HWND key = FindWindowA(kKeyWindowClass, NULL);
    for (int i = 0; i < 25; ++i)
        PostMessageA(key, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(key, WM_KEYUP, VK_DOWN, 0);
}

inline void PluginKey28(const PluginCalls& plugin) { plugin.HandleKey(FALSE, 28, 1); }
inline void BareKey28() { FindWindowA(kKeyWindowClass, NULL); }

inline void PluginFunction0(const PluginCalls& plugin) { plugin.HandleKey(TRUE, 0, 1); }
// The key window is not minimized here: only asked whether it is.
inline void BareFunction0()
{
    HWND key = FindWindowA(kKeyWindowClass, NULL);
    IsIconic(key);
    SetForegroundWindow(key);
}

// Another application in front: every step of the focus test runs.
inline void PluginFocus(const PluginCalls& plugin) { plugin.AreYouInFocus(); }
inline void BareFocus()
{
    FindWindowA(kFocusWindowClass, NULL);
    GetWindow(GetForegroundWindow(), GW_OWNER);
}

struct BenchCase {
    const char* name;
    void (*plugin)(const PluginCalls&);
    void (*bare)();
    bool otherInFront;  // the window in front while the case runs
    int eventsPerBatch; // a batch of each takes a similar time
};

const BenchCase kBenchCases[] = {
    { "key 37 (X)", PluginKey37, BareKey37, true, 250 },
    { "key 27 (burst)", PluginKey27, BareKey27, true, 25 },
    { "key 28 (silent)", PluginKey28, BareKey28, true, 1000 },
    { "function 0", PluginFunction0, BareFunction0, false, 500 },
    { "focus test", PluginFocus, BareFocus, true, 500 },
};

#endif
