#include "plugin_thread.h"

namespace {

const char kBystanderClass[] = "HostSimulatorBystander";
// How often a waiting Run calls its waiting.
const DWORD kLookMs = 5;

// Written on the plug-in's thread, read by the host's main thread once a
// call has returned (or between calls, once Run has handed over).
CRITICAL_SECTION keysLock;
std::vector<HostWindowKey> keys;
HWND bystanderWindow = nullptr;

}

LRESULT CALLBACK PluginThread::HostWindowProcedure(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        EnterCriticalSection(&keysLock);
        keys.push_back(HostWindowKey { target == bystanderWindow, message, wParam, lParam, InSendMessage() != FALSE });
        LeaveCriticalSection(&keysLock);
        return 0;
    }
    return DefWindowProcA(target, message, wParam, lParam);
}

bool PluginThread::Start(const char* windowClass, const char* title)
{
    InitializeCriticalSection(&keysLock);
    className = windowClass;
    windowTitle = title;
    desktop = GetThreadDesktop(GetCurrentThreadId());
    wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake || !done)
        return false;
    thread = CreateThread(nullptr, 0, Main, this, 0, &id);
    if (!thread)
        return false;
    HANDLE either[] = { done, thread };
    return WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 && window != nullptr
        && bystander != nullptr;
}

bool PluginThread::Run(const std::function<void()>& call, const std::function<void()>& waiting)
{
    job = call;
    SetEvent(wake);
    HANDLE either[] = { done, thread };
    for (;;) {
        DWORD woken = WaitForMultipleObjects(2, either, FALSE, kLookMs);
        if (woken != WAIT_TIMEOUT)
            return woken == WAIT_OBJECT_0;
        waiting();
    }
}

std::vector<HostWindowKey> PluginThread::TakeKeys()
{
    EnterCriticalSection(&keysLock);
    std::vector<HostWindowKey> taken;
    taken.swap(keys);
    LeaveCriticalSection(&keysLock);
    return taken;
}

DWORD WINAPI PluginThread::Main(LPVOID self)
{
    static_cast<PluginThread*>(self)->Serve();
    return 0;
}

// What a call posted to the host's windows is in the queue when it returns.
void PluginThread::ReadKeyMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        DispatchMessageA(&message);
}

void PluginThread::Serve()
{
    // On the host's own desktop, where the player it drives is: under Wine a
    // new thread starts on the window station's default desktop instead.
    if (desktop)
        SetThreadDesktop(desktop);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    windowClass.lpszClassName = kBystanderClass;
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, className, windowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
        instance, nullptr);
    // Never shown, never in front: a top-level window that only a broadcast
    // reaches.
    bystander = CreateWindowExA(0, kBystanderClass, "Host simulator: bystander", WS_OVERLAPPED, 0, 0, 100, 50,
        nullptr, nullptr, instance, nullptr);
    bystanderWindow = bystander;
    SetEvent(done);
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            job();
            ReadKeyMessages();
            SetEvent(done);
            continue;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
