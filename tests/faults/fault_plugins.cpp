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

}

extern "C" {

DWORD EXPORT_CALL WhatKeysDoYouWant(void)
{
    return 0x339A;
}

LPCSTR EXPORT_CALL EnumerateProgrammableFunction(WORD index)
{
    return index == 0 ? "Activate Player" : NULL;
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
#elif FAULT_IS(stdcall)
    // The key a host expects, so that only the calling convention is wrong.
    HWND player = FindWindowA(kKeyWindowClass, NULL);
    if (code == 37 && player) {
        PostMessageA(player, WM_KEYDOWN, 'X', 0);
        PostMessageA(player, WM_KEYUP, 'X', 0);
    }
#endif
    return code == 37;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
#if FAULT_IS(hang_load)
    if (reason == DLL_PROCESS_ATTACH)
        NeverReturn();
#endif
    (void)reason;
    return TRUE;
}
}
