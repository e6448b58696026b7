// Control of the stand-in desktop behind standin_user32.h: what a test sets up
// and what it reads back. The plug-in never includes this.
#ifndef STANDIN_DESKTOP_H
#define STANDIN_DESKTOP_H

#include "standin_user32.h"
#include "window_records.h"

#include <vector>

namespace standin {

// Forgets every window, message and record, and answers boxes with IDOK.
void Reset();

// A new top-level window, hidden and behind all others; it does not come to
// the front by itself.
HWND MakeWindow(const char* className, HWND owner);
void RemoveWindow(HWND window);

// Puts a window in front, as the user would; nullptr leaves none in front.
void BringToFront(HWND window);
// What GetForegroundWindow answers, without counting as a call.
HWND FrontWindow();

// Shows, hides, minimizes, maximizes or restores a window as ShowWindow does
// (SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_RESTORE),
// without counting as a call; and reads its state back.
void Show(HWND window, int command);
bool IsShown(HWND window);
bool IsMinimized(HWND window);
bool IsMaximized(HWND window);

std::vector<PostedMessage> TakeMessages(HWND window);

void SetMessageBoxResult(int result);
std::vector<AboutBox> TakeAboutBoxes();

// Every call made through standin_user32.h since the last take, in order.
std::vector<WindowCall> TakeCalls();

}

#endif
