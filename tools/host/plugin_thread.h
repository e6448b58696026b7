// The thread every call into the plug-in runs on, so that a call that ends
// its thread is seen at once (the watcher bounds a call that never returns).
// It also owns the host's own window
// (the About box's owner), and reads its messages between calls, as a host's
// user-interface thread does.
#ifndef TOOLS_HOST_PLUGIN_THREAD_H
#define TOOLS_HOST_PLUGIN_THREAD_H

#include <windows.h>

#include <functional>

class PluginThread {
public:
    // Starts the thread and makes the host's window on it; false if either
    // could not be made.
    bool Start(const char* windowClass, const char* title);

    // Runs job on the thread and waits for it: false when the thread ended
    // in it (ExitThread, FreeLibraryAndExitThread...).
    bool Run(const std::function<void()>& job);

    DWORD Id() const { return id; }
    HWND Window() const { return window; }

private:
    static DWORD WINAPI Main(LPVOID self);
    void Serve();

    HANDLE wake = nullptr;
    HANDLE done = nullptr;
    HANDLE thread = nullptr;
    DWORD id = 0;
    HDESK desktop = nullptr; // the starting thread's
    HWND window = nullptr;
    const char* className = nullptr;
    const char* windowTitle = nullptr;
    std::function<void()> job;
};

#endif
