// The five functions the remote's host software calls, exported undecorated
// (remotebridge.def) with the caller-cleans cdecl convention (WINAPIV).
#ifndef REMOTEBRIDGE_REMOTE_BRIDGE_H
#define REMOTEBRIDGE_REMOTE_BRIDGE_H

#include "window_system.h"

extern "C" {

DWORD WINAPIV WhatKeysDoYouWant(void);
LPCSTR WINAPIV EnumerateProgrammableFunction(WORD index);
int WINAPIV Configure(HWND owner);
BOOL WINAPIV AreYouInFocus(void);
BOOL WINAPIV HandleKey(BOOL isFunction, WORD code, WORD state);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
}

// Each export's type, for a caller that finds it by name (GetProcAddress).
typedef decltype(&WhatKeysDoYouWant) WhatKeysDoYouWantFunction;
typedef decltype(&EnumerateProgrammableFunction) EnumerateProgrammableFunctionFunction;
typedef decltype(&Configure) ConfigureFunction;
typedef decltype(&AreYouInFocus) AreYouInFocusFunction;
typedef decltype(&HandleKey) HandleKeyFunction;

// The exports by name, in the order declared above: X(name) for each.
// remotebridge.def lists the same names for the linker; the DLL tests hold
// the built export table to this list, and its import table to the list of
// USER32 calls in user32_calls.h.
#define REMOTEBRIDGE_FOR_EACH_EXPORT(X) \
    X(WhatKeysDoYouWant)                \
    X(EnumerateProgrammableFunction)    \
    X(Configure)                        \
    X(AreYouInFocus)                    \
    X(HandleKey)

#endif
