// Plug-ins with one fault each, chosen by PLUGIN_FAULT when built: what the
// host simulator must report as a failure, within its bound, never as a
// pass. Runtime-free, like the real plug-in. Apart from its fault each
// answers as the real one does, so a host that missed the fault would pass.
//   silent        takes every key and posts nothing
//   exit          HandleKey ends the process: ExitProcess(0)
//   terminate     HandleKey ends the process: TerminateProcess(itself, 0)
//   exit_by_name  HandleKey ends the process by an ExitProcess it looked up
//   hang_key      HandleKey never returns
//   hang_focus    AreYouInFocus never returns
//   hang_about    Configure never returns (and shows no box)
//   hang_load     DllMain never returns when the DLL is loaded
//   other_box     Configure shows its box with the caption "Settings"
//   stdcall       every export removes its own arguments (stdcall)
//   exit_on_load  DllMain ends the process when the DLL is loaded
//   nt_terminate  HandleKey ends the process: ntdll's NtTerminateProcess(-1, 0)
//   rtl_exit      HandleKey ends the process: ntdll's RtlExitUserProcess(0)
//   exit_thread   HandleKey ends the calling thread: ExitThread(0)
//   free_and_exit HandleKey unloads itself and ends the thread:
//                 FreeLibraryAndExitThread
//   sys_key       key 37 posts X as WM_SYSKEYDOWN/WM_SYSKEYUP, Alt held
//   lparam_one    key 37 posts X as WM_KEYDOWN/WM_KEYUP with lParam 1
//   char_key      key 37 posts a WM_CHAR 'x' between X's WM_KEYDOWN and WM_KEYUP
//   late_key      key 28 posts X 100 ms after HandleKey returned; 37 nothing
//   bad_name      EnumerateProgrammableFunction returns the address 16
//   thread_crash  HandleKey starts a thread that crashes 100 ms later
//   exit_later    HandleKey starts a thread that ends the process 100 ms later
//   changes_folder HandleKey makes C:\ the current folder, then posts as
//                 the real plug-in does for key 37
// A plug-in that posts X for key 37 posts it as the real one does, unless its
// fault is in how.
#include <windows.h>

#include "../../plugin/player_classes.h"

#define FAULT_silent 1
#define FAULT_exit 2
#define FAULT_terminate 3
#define FAULT_hang_key 4
#define FAULT_hang_focus 5
#define FAULT_hang_about 6
#define FAULT_hang_load 7
#define FAULT_other_box 8
#define FAULT_stdcall 9
#define FAULT_exit_by_name 10
#define FAULT_exit_on_load 11
#define FAULT_nt_terminate 12
#define FAULT_rtl_exit 13
#define FAULT_exit_thread 14
#define FAULT_free_and_exit 15
#define FAULT_sys_key 16
#define FAULT_lparam_one 17
#define FAULT_late_key 18
#define FAULT_bad_name 19
#define FAULT_thread_crash 20
#define FAULT_changes_folder 21
#define FAULT_exit_later 22
#define FAULT_char_key 23
#define FAULT_IS(name) (PLUGIN_FAULT == FAULT_##name)

#if FAULT_IS(stdcall)
#define EXPORT_CALL WINAPI
#else
#define EXPORT_CALL WINAPIV
#endif

namespace {

[[maybe_unused]] void NeverReturn()
{
    for (;;)
        Sleep(INFINITE);
}

[[maybe_unused]] HINSTANCE self = NULL;

[[maybe_unused]] void PostX(UINT down, UINT up, LPARAM lParam)
{
    HWND player = FindWindowA(kKeyWindowClass, NULL);
    if (player) {
        PostMessageA(player, down, 'X', lParam);
        PostMessageA(player, up, 'X', lParam);
    }
}

[[maybe_unused]] FARPROC FromNtdll(const char* name)
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), name);
}

[[maybe_unused]] DWORD WINAPI PostXLater(LPVOID)
{
    Sleep(100);
    PostX(WM_KEYDOWN, WM_KEYUP, 0);
    return 0;
}

[[maybe_unused]] DWORD WINAPI ExitLater(LPVOID)
{
    Sleep(100);
    ExitProcess(3);
}

[[maybe_unused]] DWORD WINAPI CrashLater(LPVOID)
{
    Sleep(100);
    *static_cast<volatile int*>(NULL) = 1;
    return 0;
}

}

extern "C" {

DWORD EXPORT_CALL WhatKeysDoYouWant(void)
{
    return 0x339A;
}

LPCSTR EXPORT_CALL EnumerateProgrammableFunction(WORD index)
{
#if FAULT_IS(bad_name)
    return index == 0 ? reinterpret_cast<LPCSTR>(16) : NULL;
#else
    return index == 0 ? "Activate Player" : NULL;
#endif
}

int EXPORT_CALL Configure(HWND owner)
{
#if FAULT_IS(hang_about)
    NeverReturn();
#endif
#if FAULT_IS(other_box)
    return MessageBoxA(owner, "A box whose caption is not About.", "Settings", MB_OK);
#else
    (void)owner;
    return IDOK;
#endif
}

BOOL EXPORT_CALL AreYouInFocus(void)
{
#if FAULT_IS(hang_focus)
    NeverReturn();
#endif
    return FALSE;
}

BOOL EXPORT_CALL HandleKey(BOOL, WORD code, WORD)
{
#if FAULT_IS(exit)
    ExitProcess(0);
#elif FAULT_IS(exit_by_name)
    typedef void(WINAPI * ExitFunction)(UINT);
    FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess");
    reinterpret_cast<ExitFunction>(reinterpret_cast<void*>(found))(0);
#elif FAULT_IS(terminate)
    TerminateProcess(GetCurrentProcess(), 0);
#elif FAULT_IS(hang_key)
    NeverReturn();
#elif FAULT_IS(nt_terminate)
    typedef LONG(WINAPI * Terminate)(HANDLE, LONG);
    reinterpret_cast<Terminate>(reinterpret_cast<void*>(FromNtdll("NtTerminateProcess")))(
        reinterpret_cast<HANDLE>(-1), 0);
#elif FAULT_IS(rtl_exit)
    typedef void(WINAPI * Exit)(UINT);
    reinterpret_cast<Exit>(reinterpret_cast<void*>(FromNtdll("RtlExitUserProcess")))(0);
#elif FAULT_IS(exit_thread)
    ExitThread(0);
#elif FAULT_IS(free_and_exit)
    FreeLibraryAndExitThread(self, 0);
#elif FAULT_IS(sys_key)
    if (code == 37)
        PostX(WM_SYSKEYDOWN, WM_SYSKEYUP, 0x20000000);
#elif FAULT_IS(lparam_one)
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 1);
#elif FAULT_IS(char_key)
    HWND player = FindWindowA(kKeyWindowClass, NULL);
    if (code == 37 && player) {
        PostMessageA(player, WM_KEYDOWN, 'X', 0);
        PostMessageA(player, WM_CHAR, 'x', 0);
        PostMessageA(player, WM_KEYUP, 'X', 0);
    }
#elif FAULT_IS(late_key)
    if (code == 28)
        CloseHandle(CreateThread(NULL, 0, PostXLater, NULL, 0, NULL));
#elif FAULT_IS(thread_crash)
    CloseHandle(CreateThread(NULL, 0, CrashLater, NULL, 0, NULL));
#elif FAULT_IS(exit_later)
    CloseHandle(CreateThread(NULL, 0, ExitLater, NULL, 0, NULL));
#elif FAULT_IS(changes_folder)
    SetCurrentDirectoryA("C:\\");
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(stdcall)
    // The key a host expects, so that only the calling convention is wrong.
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#endif
    return code == 37 || (FAULT_IS(late_key) && code == 28);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    self = instance;
#if FAULT_IS(hang_load)
    if (reason == DLL_PROCESS_ATTACH)
        NeverReturn();
#elif FAULT_IS(exit_on_load)
    if (reason == DLL_PROCESS_ATTACH)
        ExitProcess(0);
#endif
    (void)reason;
    return TRUE;
}
}
