// Calls a function with the given 32-bit argument slots, as a cdecl caller
// would push them, and reports how many bytes of them the callee removed from
// the stack: 0 for cdecl, 4 per slot for stdcall.
#ifndef HARNESS_MODULE_FILES_WIN32_STACK_PROBE_H
#define HARNESS_MODULE_FILES_WIN32_STACK_PROBE_H

#include <windows.h>

extern "C" DWORD CallWithSlots(const void* function, const DWORD* slots, int count, int* bytesRemoved);

#endif
