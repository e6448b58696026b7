// A calling-convention slip the link must refuse: DllMain made cdecl, so the
// entry point the loader calls with three stdcall arguments is not there.
#include <windows.h>

extern "C" BOOL WINAPIV HandleKey(BOOL, WORD code, WORD)
{
    return code == 37;
}

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
