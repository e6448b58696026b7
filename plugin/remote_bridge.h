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

#endif
