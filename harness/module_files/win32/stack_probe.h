// Calls a function with the given 32-bit argument slots, as a cdecl caller
// would push them, and reads what the callee left behind that a cdecl caller
// relies on: the stack pointer (how many bytes of its arguments it removed:
// 0 for cdecl, 4 per slot for stdcall), EBX, ESI, EDI and EBP, the
// direction flag, the x87 control word and MXCSR. Whatever the callee did
// to them, the caller gets its own back.
#ifndef HARNESS_MODULE_FILES_WIN32_STACK_PROBE_H
#define HARNESS_MODULE_FILES_WIN32_STACK_PROBE_H

#include <windows.h>

#include <string>

// What a cdecl callee must keep, as read just before and just after a call.
struct CalleeKept {
    DWORD ebx;
    DWORD esi;
    DWORD edi;
    DWORD ebp;
    DWORD eflags;
    DWORD fpuControl; // the x87 control word, in the low 16 bits
    DWORD mxcsr;
};

struct CallEffects {
    int bytesRemoved;
    DWORD stackBefore; // the probe's own: where the arguments begin
    DWORD frame;       // the probe's own: its frame, found again after the call
    CalleeKept before;
    CalleeKept after;
};

extern "C" DWORD CallWithSlots(const void* function, const DWORD* slots, int count, CallEffects* effects);

// What the callee changed of what it must keep, one phrase each, such as
// "ESI changed (0x00000010 -> 0x0BADF00D)" or "the direction flag set";
// the stack pointer is bytesRemoved's to say.
std::string KeptChanged(const CalleeKept& before, const CalleeKept& after);

#endif
