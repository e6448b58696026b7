// A calling-convention slip the link must refuse: HandleKey made stdcall,
// so the undecorated name in the export list matches nothing.
#include <windows.h>

extern "C" BOOL WINAPI HandleKey(BOOL, WORD code, WORD)
{
    return code == 37;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
