// The thread every call into the plug-in runs on, so that a call that ends
// its thread is seen at once (the watcher bounds a call that never returns).
// It also owns the host's own windows, and reads their messages between
// calls, as a host's user-interface thread does: its main window (the About
// box's owner, brought to the front while keys are pressed) and a hidden
// bystander. A plug-in has no reason to send either a key: what keyboard
// messages they received is kept for the host to judge.
#ifndef TOOLS_HOST_PLUGIN_THREAD_H
#define TOOLS_HOST_PLUGIN_THREAD_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A keyboard message that reached one of the host's own windows.
struct HostWindowKey {
    bool atBystander; // the hidden window, which only a broadcast reaches
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;
};

class PluginThread {
public:
    // Starts the thread and makes the host's windows on it; false if any
    // could not be made.
    bool Start(const char* windowClass, const char* title);

    // Runs job on the thread and waits for it, calling waiting every few
    // milliseconds until it has returned: false when the thread ended in it
    // (ExitThread, FreeLibraryAndExitThread...). The keyboard messages that
    // job left in the thread's queue are read before it counts as returned.
    bool Run(const std::function<void()>& job, const std::function<void()>& waiting);

    // The keyboard messages the host's windows received since the last ask.
    std::vector<HostWindowKey> TakeKeys();

    DWORD Id() const { return id; }
    HWND Window() const { return window; }

private:
    static DWORD WINAPI Main(LPVOID self);
    static LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Serve();
    void ReadKeyMessages();

    HANDLE wake = nullptr;
    HANDLE done = nullptr;
    HANDLE thread = nullptr;
    DWORD id = 0;
    HDESK desktop = nullptr; // the starting thread's
    HWND window = nullptr;
    HWND bystander = nullptr;
    const char* className = nullptr;
    const char* windowTitle = nullptr;
    std::function<void()> job;
};

#endif
