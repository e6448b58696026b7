// Control of the stand-in desktop behind standin_user32.h: what a test sets up
// and what it reads back. The plug-in never includes this.
#ifndef STANDIN_DESKTOP_H
#define STANDIN_DESKTOP_H

#include "standin_user32.h"

#include <string>
#include <vector>

namespace standin {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// One call made through standin_user32.h, with its arguments.
struct Call {
    std::string function;
    std::string className; // FindWindowA
    bool titleGiven;       // FindWindowA: a title other than null
    HWND window;           // GetWindow, PostMessageA, SetForegroundWindow, MessageBoxA
    UINT value;            // GetWindow's command, PostMessageA's message, MessageBoxA's type
    WPARAM wParam;         // PostMessageA
    LPARAM lParam;         // PostMessageA
};

// Forgets every window, message and record, and answers boxes with IDOK.
void Reset();

// A new top-level window, behind all others; it does not come to the front.
HWND MakeWindow(const char* className, HWND owner);
void RemoveWindow(HWND window);
bool IsWindow(HWND window);

// Puts a window in front, as the user would; nullptr leaves none in front.
void BringToFront(HWND window);
// What GetForegroundWindow answers, without counting as a call.
HWND FrontWindow();

std::vector<Message> TakeMessages(HWND window);
std::vector<HWND> TakeWindowsBroughtToFront();

void SetMessageBoxResult(int result);
std::vector<MessageBoxCall> TakeMessageBoxCalls();

// Every call made through standin_user32.h since the last take, in order.
std::vector<Call> TakeCalls();

}

#endif
