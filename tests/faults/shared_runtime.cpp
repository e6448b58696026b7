// A stand-in for mingw's shared runtime DLL, for the plug-in that imports
// it: only its name matters, and that it is not where the plug-in is.
#include <windows.h>

extern "C" __declspec(dllexport) int RuntimeHelper(int value)
{
    return value;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
