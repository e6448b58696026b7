// A plug-in with the five exports whose HandleKey reads address 0: what the
// host simulator must report, not hang on.
#include <windows.h>

extern "C" {

DWORD WINAPIV WhatKeysDoYouWant(void)
{
    return 0x339A;
}

LPCSTR WINAPIV EnumerateProgrammableFunction(WORD index)
{
    return index == 0 ? "Activate Player" : NULL;
}

int WINAPIV Configure(HWND)
{
    return IDOK;
}

BOOL WINAPIV AreYouInFocus(void)
{
    return FALSE;
}

BOOL WINAPIV HandleKey(BOOL, WORD code, WORD)
{
    volatile int* nowhere = NULL;
    return *nowhere + code;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
}
