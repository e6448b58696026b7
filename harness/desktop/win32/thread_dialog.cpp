/*
 * Walks a thread's top-level windows with EnumThreadWindows, whose callbacks test the class name
 * and write through lParam into the calling function's local result.
 */
#include "thread_dialog.h"

namespace {

bool IsDialog(HWND window)
{
    // Room for the six-character name: a longer class name is cut to 15 characters and still
    // differs.
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpA(className, "#32770") == 0;
}

BOOL CALLBACK AddDialog(HWND window, LPARAM lParam)
{
    if (IsDialog(window))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

struct Search {
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK NoteDialog(HWND window, LPARAM lParam)
{
    Search* search = reinterpret_cast<Search*>(lParam);
    if (!IsDialog(window) || (search->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    // Returning FALSE after this ends the enumeration, so no later dialog replaces the first
    // match.
    search->found = window;
    return FALSE;
}

}

HWND DialogOfThread(DWORD thread, bool visibleOnly)
{
    Search search = { visibleOnly, nullptr };
    if (thread)
        EnumThreadWindows(thread, NoteDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> DialogsOfThread(DWORD thread)
{
    std::vector<HWND> dialogs;
    if (thread)
        EnumThreadWindows(thread, AddDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}
