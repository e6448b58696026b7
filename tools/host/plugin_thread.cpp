#include "plugin_thread.h"

bool PluginThread::Start(const char* windowClass, const char* title)
{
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
    return WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 && window != nullptr;
}

bool PluginThread::Run(const std::function<void()>& call)
{
    job = call;
    SetEvent(wake);
    HANDLE either[] = { done, thread };
    return WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
}

DWORD WINAPI PluginThread::Main(LPVOID self)
{
    static_cast<PluginThread*>(self)->Serve();
    return 0;
}

void PluginThread::Serve()
{
    // On the host's own desktop, where the player it drives is: under Wine a
    // new thread starts on the window station's default desktop instead.
    if (desktop)
        SetThreadDesktop(desktop);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, className, windowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
        windowClass.hInstance, nullptr);
    SetEvent(done);
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            job();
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
