// Our own declarations of the window-system vocabulary the plug-in uses, for
// builds off Windows: the types, constants and USER32 functions, with the
// meanings and values Windows gives them. The stand-in desktop behind them,
// harness/desktop/standin/desktop.cpp, implements them.
#ifndef STANDIN_USER32_H
#define STANDIN_USER32_H

#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef struct StandinWindow* HWND;
typedef struct StandinModule* HINSTANCE;

// Calling conventions only mean something on 32-bit x86 Windows.
#define WINAPI
#define WINAPIV

#define TRUE 1
#define FALSE 0

#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101

#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

#define GW_OWNER 4

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_RESTORE 9

#define MB_OK 0x00000000
#define IDOK 1

extern "C" {

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
HWND WINAPI GetForegroundWindow(void);
HWND WINAPI GetWindow(HWND window, UINT command);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SetForegroundWindow(HWND window);
BOOL WINAPI ShowWindowAsync(HWND window, int command);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
}

#endif
