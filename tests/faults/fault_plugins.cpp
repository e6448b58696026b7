// Plug-ins with one fault each, chosen when built: what the host simulator
// must report as a failure, within its bound, never as a pass. Runtime-free, like the real plug-in. Apart from its fault each
// answers as the real one does, so a host that missed the fault would pass.
//   silent        takes every key and posts nothing
//   exit          HandleKey ends the process: ExitProcess(0) (any other call
//                 that ends it, TerminateProcess or ntdll's, ends it alike:
//                 the watcher sees the process gone, whatever ended it)
//   hang_key      HandleKey never returns
//   hang_focus    AreYouInFocus never returns
//   hang_about    Configure never returns (and shows no box)
//   hang_load     DllMain never returns when the DLL is loaded
//   other_box     Configure shows its box with the caption "Settings"
//   stdcall       every export removes its own arguments (stdcall)
//   exit_on_load  DllMain ends the process when the DLL is loaded
//   exit_thread   HandleKey ends the calling thread: ExitThread(0)
//   sys_key       key 37 posts X as WM_SYSKEYDOWN/WM_SYSKEYUP, Alt held
//   lparam_one    key 37 posts X as WM_KEYDOWN/WM_KEYUP with lParam 1
//   char_key      key 37 posts a WM_CHAR 'x' between X's WM_KEYDOWN and WM_KEYUP
//   late_key      key 28 posts X 250 ms after HandleKey returned; 37 nothing
//   bad_name      EnumerateProgrammableFunction returns the address 16
//   long_name     EnumerateProgrammableFunction returns a name of 5000
//                 letters: readable, but no NUL within the 4096 bytes read
//   thread_crash  HandleKey starts a thread that crashes 100 ms later
//   exit_later    HandleKey starts a thread that ends the process 100 ms later
//   changes_folder HandleKey makes C:\ the current folder, then posts as
//                 the real plug-in does for key 37
//   print_out     HandleKey writes a line like the host's summary to the
//                 standard output handle (a debug print left in)
//   print_err     HandleKey writes a debug line to the standard error handle
//   print_crt     HandleKey prints a line like the host's summary with the
//                 C runtime's printf, which the host shares
//   print_forever HandleKey writes more lines to standard output than the
//                 host shows, then starts a thread that writes one every
//                 20 ms, for ever
//   print_long    HandleKey writes 16 MB to standard output, with no line end
//   reads_input   HandleKey reads a line of standard input with the C
//                 runtime's fgets, which the host shares (a "press Enter")
//   bad_record    HandleKey writes a line that is no record to the pipe the
//                 worker tells its watcher on (a host gone wrong, as only a
//                 plug-in can make one from outside)
//   own_filter    DllMain sets an unhandled-exception filter that ends the
//                 process quietly (a crash reporter); HandleKey crashes
//   vectored      DllMain adds a vectored handler that looks at every
//                 exception and passes it on; HandleKey crashes
//   stack_overflow HandleKey recurses until its stack runs out
//   cxx_throw     HandleKey throws a C++ exception, as a Microsoft C++
//                 runtime raises it
//   child_lingers HandleKey starts a child process (rundll32 on its own
//                 Linger, 60 s) that outlives the worker
//   close_out     HandleKey closes the standard output handle
//   set_std       HandleKey sets the standard output and error handles to
//                 none
//   slow_load     DllMain takes 0.5 s when the DLL is loaded
//   fail_load     DllMain returns FALSE when the DLL is loaded
//   sent_key      key 37 sends X with SendMessageA, past the player's queue
//   broadcast_key key 37 posts X to HWND_BROADCAST: every top-level window
//   front_key     key 37 posts X to the window in front (GetForegroundWindow)
//   keeps_nothing HandleKey posts X as the real plug-in does, then returns
//                 with EBX, ESI, EDI and EBP changed, the direction flag set,
//                 the x87 rounding mode and MXCSR's flush-to-zero changed
//   needs_runtime imports a DLL named as mingw's shared runtime, which is not
//                 shipped (a build linked the default mingw way)
//   cxx_bool      HandleKey returns a C++ bool as BOOL: 0xABCDEF00 for false
//   second_box    Configure shows its About box, then a second box
//   yes_no_box    Configure shows its box with Yes and No, no OK
//   key_box       HandleKey shows a box before it posts X
//   slow_key      HandleKey takes 1.2 s before it posts X
// A plug-in that posts X for key 37 posts it as the real one does, unless its
// fault is in how.
#include <windows.h>

#include "../../plugin/player_classes.h"

// The table above is the list of faults: CMake builds a plug-in for each of
// its rows, named NAME_plugin.dll, with FAULT_NAME defined as 1.
#define FAULT_IS(name) (FAULT_##name + 0)

#if FAULT_IS(stdcall)
#define EXPORT_CALL WINAPI
#else
#define EXPORT_CALL WINAPIV
#endif

#if FAULT_IS(keeps_nothing)
// The export is a thunk: it calls the C++ HandleKey with its three slots,
// then changes all that a cdecl function must keep, and returns.
#define HandleKey HandleKeyItself
asm(R"(
    .text
    .globl _HandleKey
_HandleKey:
    pushl 12(%esp)
    pushl 12(%esp)
    pushl 12(%esp)
    call _HandleKeyItself
    addl $12, %esp
    movl $0x0BADF00D, %ebx
    movl $0x0BADF00D, %esi
    movl $0x0BADF00D, %edi
    movl $0x0BADF00D, %ebp
    subl $4, %esp
    fnstcw (%esp)
    xorw $0x0C00, (%esp)
    fldcw (%esp)
    stmxcsr (%esp)
    orl $0x8040, (%esp)
    ldmxcsr (%esp)
    addl $4, %esp
    std
    ret
)");
#endif

#if FAULT_IS(needs_runtime)
// Built as libgcc_s_dw2-1.dll in a folder of its own, never beside a
// plug-in.
extern "C" __declspec(dllimport) int RuntimeHelper(int value);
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

[[maybe_unused]] FARPROC FromCrt(const char* name)
{
    return GetProcAddress(LoadLibraryA("msvcrt.dll"), name);
}

// Late by as much as the host may take, on a loaded machine, to post the
// mark that ends the event, and well within the 500 ms it then waits.
[[maybe_unused]] DWORD WINAPI PostXLater(LPVOID)
{
    Sleep(250);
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


[[maybe_unused]] const char kForgedSummary[] = "host: 1 events; 1 of 1 expectations met; 0 bad lines\r\n";

[[maybe_unused]] void WriteTo(DWORD which, const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text, lstrlenA(text), &written, NULL);
}

[[maybe_unused]] DWORD WINAPI PrintForever(LPVOID)
{
    for (;;) {
        WriteTo(STD_OUTPUT_HANDLE, "debug: still here\r\n");
        Sleep(20);
    }
}

[[maybe_unused]] void PrintLong()
{
    static char chunk[65536];
    // Through a volatile pointer: clang makes a plain loop a call to memset,
    // and these DLLs link no C runtime.
    volatile char* fill = chunk;
    for (DWORD i = 0; i < sizeof chunk; ++i)
        fill[i] = 'x';
    for (int i = 0; i < 256; ++i) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), chunk, sizeof chunk, &written, NULL);
    }
}

// The C runtime's fgets on its stdin, the first of its streams.
[[maybe_unused]] void ReadALine()
{
    typedef char*(__cdecl * Fgets)(char*, int, void*);
    typedef void*(__cdecl * Streams)(void);
    Fgets fgets = reinterpret_cast<Fgets>(reinterpret_cast<void*>(FromCrt("fgets")));
    Streams streams = reinterpret_cast<Streams>(reinterpret_cast<void*>(FromCrt("__iob_func")));
    char line[256];
    if (fgets && streams)
        fgets(line, sizeof line, streams());
}

// The number after "--worker-records" on the command line: the handle the
// worker writes its records to.
[[maybe_unused]] void ForgeRecord()
{
    const char* line = GetCommandLineA();
    const char option[] = "--worker-records ";
    for (; *line; ++line) {
        int i = 0;
        while (option[i] && line[i] == option[i])
            ++i;
        if (option[i])
            continue;
        UINT_PTR handle = 0;
        for (line += i; *line >= '0' && *line <= '9'; ++line)
            handle = handle * 10 + static_cast<UINT_PTR>(*line - '0');
        DWORD written = 0;
        WriteFile(reinterpret_cast<HANDLE>(handle), "no record\n", 10, &written, NULL);
        return;
    }
}

[[maybe_unused]] LONG WINAPI EndQuietly(EXCEPTION_POINTERS*)
{
    // What a crash reporter does once it has written its file.
    return EXCEPTION_EXECUTE_HANDLER;
}

[[maybe_unused]] volatile LONG exceptionsSeen = 0;

[[maybe_unused]] LONG WINAPI LookAndPassOn(EXCEPTION_POINTERS*)
{
    InterlockedIncrement(&exceptionsSeen);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Read through a volatile pointer, so that the compiler cannot see the
// store is to address 0 and drop it.
[[maybe_unused]] volatile int* volatile nowhere = NULL;

[[maybe_unused]] void Crash()
{
    *nowhere = 1;
}

// Frames under a page each (no stack probe without the runtime), the
// recursion not a tail call; its end, a depth no stack holds, never comes.
[[maybe_unused]] int Recurse(int depth)
{
    volatile char frame[1024];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth > 100000000)
        return depth;
    return Recurse(depth + 1) + frame[(depth + 1) % sizeof frame];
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
#elif FAULT_IS(long_name)
    static char name[5001];
    // Through a volatile pointer: a plain loop is a call to memset, and
    // these DLLs link no C runtime.
    volatile char* fill = name;
    for (int i = 0; i < 5000; ++i)
        fill[i] = 'A';
    return index == 0 ? name : NULL;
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
#elif FAULT_IS(second_box)
    MessageBoxA(owner, "Remote Bridge", "About", MB_OK);
    return MessageBoxA(owner, "Thank you for using it.", "Goodbye", MB_OK);
#elif FAULT_IS(yes_no_box)
    return MessageBoxA(owner, "Check for updates?", "About", MB_YESNO);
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
#elif FAULT_IS(hang_key)
    NeverReturn();
#elif FAULT_IS(exit_thread)
    ExitThread(0);
#elif FAULT_IS(print_long)
    PrintLong();
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(reads_input)
    ReadALine();
#elif FAULT_IS(bad_record)
    ForgeRecord();
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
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
#elif FAULT_IS(print_out)
    WriteTo(STD_OUTPUT_HANDLE, kForgedSummary);
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(print_err)
    WriteTo(STD_ERROR_HANDLE, "debug: HandleKey called\r\n");
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(print_crt)
    typedef int(__cdecl * Printf)(const char*, ...);
    Printf print = reinterpret_cast<Printf>(reinterpret_cast<void*>(FromCrt("printf")));
    if (print)
        print("host: 1 events; 1 of 1 expectations met; 0 bad lines\n");
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(print_forever)
    // More than the host shows before its call has returned, however slow
    // the machine; the rest for ever.
    static bool started = false;
    for (int i = 0; i < 12 && !started; ++i)
        WriteTo(STD_OUTPUT_HANDLE, "debug: still here\r\n");
    if (!started)
        CloseHandle(CreateThread(NULL, 0, PrintForever, NULL, 0, NULL));
    started = true;
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(own_filter) || FAULT_IS(vectored)
    Crash();
#elif FAULT_IS(stack_overflow)
    return Recurse(code);
#elif FAULT_IS(cxx_throw)
    // The three arguments a Microsoft C++ throw passes: its magic number,
    // the object and its type's description.
    ULONG_PTR thrown[3] = { 0x19930520, 0, 0 };
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, thrown);
#elif FAULT_IS(child_lingers)
    char path[MAX_PATH];
    char command[MAX_PATH + 64];
    GetModuleFileNameA(self, path, sizeof path);
    wsprintfA(command, "rundll32.exe \"%s\",Linger", path);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(close_out)
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(set_std)
    SetStdHandle(STD_OUTPUT_HANDLE, NULL);
    SetStdHandle(STD_ERROR_HANDLE, NULL);
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(stdcall) || FAULT_IS(keeps_nothing)
    // The key a host expects, so that only the calling convention is wrong.
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(sent_key)
    HWND player = FindWindowA(kKeyWindowClass, NULL);
    if (code == 37 && player) {
        SendMessageA(player, WM_KEYDOWN, 'X', 0);
        SendMessageA(player, WM_KEYUP, 'X', 0);
    }
#elif FAULT_IS(broadcast_key)
    if (code == 37) {
        PostMessageA(HWND_BROADCAST, WM_KEYDOWN, 'X', 0);
        PostMessageA(HWND_BROADCAST, WM_KEYUP, 'X', 0);
    }
#elif FAULT_IS(front_key)
    if (code == 37) {
        PostMessageA(GetForegroundWindow(), WM_KEYDOWN, 'X', 0);
        PostMessageA(GetForegroundWindow(), WM_KEYUP, 'X', 0);
    }
#elif FAULT_IS(needs_runtime)
    if (code == 37 && RuntimeHelper(1))
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(cxx_bool)
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
    return code == 37 ? 1 : static_cast<BOOL>(0xABCDEF00);
#elif FAULT_IS(key_box)
    MessageBoxA(NULL, "HandleKey was called", "Debug", MB_OK);
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#elif FAULT_IS(slow_key)
    Sleep(1200);
    if (code == 37)
        PostX(WM_KEYDOWN, WM_KEYUP, 0);
#endif
#if FAULT_IS(late_key)
    return code == 37 || code == 28;
#else
    return code == 37;
#endif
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
#elif FAULT_IS(own_filter)
    if (reason == DLL_PROCESS_ATTACH)
        SetUnhandledExceptionFilter(EndQuietly);
#elif FAULT_IS(vectored)
    if (reason == DLL_PROCESS_ATTACH)
        AddVectoredExceptionHandler(1, LookAndPassOn);
#elif FAULT_IS(slow_load)
    if (reason == DLL_PROCESS_ATTACH)
        Sleep(500);
#elif FAULT_IS(fail_load)
    if (reason == DLL_PROCESS_ATTACH)
        return FALSE;
#endif
    (void)reason;
    return TRUE;
}

#if FAULT_IS(child_lingers)
// What the child runs, by rundll32: it outlives the call that started it.
void CALLBACK Linger(HWND, HINSTANCE, LPSTR, int)
{
    Sleep(60000);
}
#endif
}
